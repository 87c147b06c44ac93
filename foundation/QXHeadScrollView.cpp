/*
 * Links a row of tab buttons to a horizontally paged scroll view, keeping both and a sliding mark
 * on one selected index. The constructor only makes the views; the first layout or draw asks the
 * data source for the tabs, so the source and the insets have to be set before then. Taps,
 * didSelectedAtIndex, a style change and the end of a swipe meet in selectTab, which scrolls the
 * pages, tells the delegate and animates the mark. During a swipe scrollViewDidScroll moves the
 * mark instead, measuring from m_lastOffset while m_dragging is set.
 */
#include "foundation/QXHeadScrollView.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXHeadScrollViewDataSource.h"
#include "foundation/QXHeadScrollViewDelegate.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

QXHeadScrollView::QXHeadScrollView()
    : QXHeadScrollView(qx::Rect())
{
}

// The frames made here use the default strip height of 50 and stand only until buildTabs sets them
// from the bounds and the data source's height.
QXHeadScrollView::QXHeadScrollView(const qx::Rect& frame)
    : qx::View(frame)
{
    setBackgroundColor(qx::Color::clearColor());
    m_headView = std::make_shared<qx::View>(qx::Rect(0, 0, frame.width(), m_headHeight));
    m_headView->setBackgroundColor(qx::Color::clearColor());
    m_headView->setClipsToBounds(true);
    m_headScrollView = std::make_shared<qx::ScrollView>(qx::Rect(0, 0, frame.width(), m_headHeight));
    m_headScrollView->setBackgroundColor(qx::Color::clearColor());
    m_headScrollView->setShowsHorizontalScrollIndicator(false);
    m_headScrollView->setShowsVerticalScrollIndicator(false);
    m_selectedMarkView = std::make_shared<qx::View>();
    m_selectedMarkView->setClipsToBounds(true);
    m_selectedMarkView->setBackgroundColor(qx::Color::redColor());
    m_selectedMarkView->setUserInteractionEnabled(false);

    // The default constructor passes an empty frame, where 0 - 50 would give a negative height;
    // the clamp makes it 0.
    double contentHeight = std::max(0.0, frame.height() - m_headHeight);
    m_contentView = std::make_shared<qx::View>(qx::Rect(0, m_headHeight, frame.width(), contentHeight));
    m_contentView->setBackgroundColor(qx::Color::clearColor());
    m_contentScrollView = std::make_shared<qx::ScrollView>(qx::Rect(0, 0, frame.width(), contentHeight));
    m_contentScrollView->setBackgroundColor(qx::Color::clearColor());
    m_contentScrollView->setShowsHorizontalScrollIndicator(false);
    m_contentScrollView->setShowsVerticalScrollIndicator(false);
    // Paging brings the pages to rest on multiples of the view's width, which
    // scrollViewDidEndDecelerating turns back into an index.
    m_contentScrollView->setPagingEnabled(true);
}

QXHeadScrollView::~QXHeadScrollView() = default;

// Runs at the start of layout, draw and the background setters; the head view's parent serves as
// the mark that the work is done.
void QXHeadScrollView::installSubviews()
{
    // The tree and the scroll delegate need this view's shared owner, which the constructor does
    // not have yet.
    if (m_headView->superview())
        return;
    m_headView->addSubview(m_headScrollView);
    m_headScrollView->addSubview(m_selectedMarkView);
    m_contentView->addSubview(m_contentScrollView);
    addSubview(m_headView);
    addSubview(m_contentView);
    m_contentScrollView->setDelegate(qx::sharedFrom(this));
}

// Before the tabs exist the style is only stored, and buildTabs picks it up. Afterwards the
// current tab is selected again so that the mark takes its new shape, which also tells the
// delegate once more.
void QXHeadScrollView::setSelectedStyle(int64_t style)
{
    m_selectedStyle = style;
    if (m_loaded)
        selectTab(m_selectedIndex);
    applyMarkColor();
}

void QXHeadScrollView::setSelectedMarkViewColor(const qx::Color& color)
{
    m_markColor = color;
    applyMarkColor();
}

void QXHeadScrollView::applyMarkColor()
{
    // A colour set by the owner wins over the style's own and stays through later style changes.
    if (m_markColor)
        m_selectedMarkView->setBackgroundColor(*m_markColor);
    else if (m_selectedStyle == QXHeadSelectedStyleUnderline)
        m_selectedMarkView->setBackgroundColor(qx::Color::redColor());
    else
        m_selectedMarkView->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1.0));
}

void QXHeadScrollView::setHeadBckgroundColor(const qx::Color& color)
{
    m_headView->setBackgroundColor(color);
}

void QXHeadScrollView::setContentBackgroundColor(const qx::Color& color)
{
    m_contentView->setBackgroundColor(color);
}

void QXHeadScrollView::putBehind(qx::View& holder, std::shared_ptr<qx::View> view)
{
    installSubviews();
    view->setFrame(holder.bounds());
    // buildTabs gives the holder its final frame later, so the background has to stretch along
    // with it.
    view->setAutoresizingMask(qx::AutoresizingFlexibleWidth | qx::AutoresizingFlexibleHeight);
    holder.insertSubviewAt(std::move(view), 0);
}

void QXHeadScrollView::setHeadBackgroundImage(const qx::Image& image)
{
    auto imageView = std::make_shared<qx::ImageView>(image);
    imageView->setBackgroundColor(qx::Color::clearColor());
    putBehind(*m_headView, imageView);
}

void QXHeadScrollView::setContentBackgroundImage(const qx::Image& image)
{
    auto imageView = std::make_shared<qx::ImageView>(image);
    imageView->setBackgroundColor(qx::Color::clearColor());
    putBehind(*m_contentView, imageView);
}

void QXHeadScrollView::setHeadBackgroundView(std::shared_ptr<qx::View> view)
{
    if (view)
        putBehind(*m_headView, std::move(view));
}

std::shared_ptr<qx::View> QXHeadScrollView::tabCellViewAtIndex(int64_t index) const
{
    if (index < 0 || index >= static_cast<int64_t>(m_tabViews.size()))
        return nullptr;
    return m_tabViews[static_cast<size_t>(index)];
}

std::shared_ptr<qx::View> QXHeadScrollView::contentCellViewAtIndex(int64_t index) const
{
    if (index < 0 || index >= static_cast<int64_t>(m_contentViews.size()))
        return nullptr;
    return m_contentViews[static_cast<size_t>(index)];
}

std::shared_ptr<qx::Button> QXHeadScrollView::tabButtonAtIndex(int64_t index) const
{
    if (index < 0 || index >= numberOfTabs())
        return nullptr;
    return m_tabButtons[static_cast<size_t>(index)];
}

void QXHeadScrollView::didSelectedAtIndex(int64_t index)
{
    selectTab(index);
}

// Layout and draw both lead to buildTabs, and whichever comes first does the work with the bounds
// of that moment.
void QXHeadScrollView::layoutSubviews()
{
    installSubviews();
    if (m_isFirstShow)
        buildTabs();
}

void QXHeadScrollView::draw(qx::GraphicsContext&, const qx::Rect&)
{
    installSubviews();
    if (m_isFirstShow)
        buildTabs();
}

// The result is in the row's coordinates, like the button's frame. For the dot, a button at x 80
// that is 50 wide and 50 high gives x = 80 + (50 - 50 + 10) / 2 = 85 and a 40 by 40 square,
// centred with 5 left above and below. A style outside the enum gets the underline's shape.
qx::Rect QXHeadScrollView::markFrameForButton(const qx::Rect& button) const
{
    double x = button.x();
    double w = button.width();
    double h = button.height();
    switch (m_selectedStyle) {
    case QXHeadSelectedStyleDot:
        return { x + (w - h + 10) / 2, 5, h - 10, h - 10 };
    case QXHeadSelectedStyleBlock:
        return { x, 0, w, h };
    default:
        return { x, h - 3, w, 3 };
    }
}

void QXHeadScrollView::buildTabs()
{
    // Cleared before anything else so that a layout or draw arriving during the build does not
    // start a second one. It is not set again, so a data source given later is not asked.
    m_isFirstShow = false;
    auto source = m_dataSource.lock();
    double viewWidth = bounds().width();
    double viewHeight = bounds().height();
    int64_t count = 0;
    // Without a source the count stays 0, which is what keeps the loop below from using the null
    // pointer.
    if (source) {
        if (auto height = source->headHeightForHeadScrollView(*this))
            m_headHeight = *height;
        count = std::max<int64_t>(0, source->numberOfTabsForHeadScrollView(*this));
    }
    m_contentHeight = viewHeight - m_headHeight;

    m_headView->setFrame({ 0, 0, viewWidth, m_headHeight });
    m_contentView->setFrame({ 0, m_headHeight, viewWidth, m_contentHeight });
    m_contentScrollView->setFrame({ 0, 0, viewWidth, m_contentHeight });

    if (m_showSeparatorLine) {
        m_separatorView = std::make_shared<qx::View>(qx::Rect(0, m_headHeight - 0.5, viewWidth, 0.5));
        m_separatorView->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1.0));
        m_separatorView->setAutoresizingMask(qx::AutoresizingFlexibleWidth | qx::AutoresizingFlexibleTopMargin);
        m_headView->addSubview(m_separatorView);
    }

    const qx::EdgeInsets& insets = m_headInsets;
    double availableWidth = viewWidth - insets.left - insets.right;
    // From here on m_headHeight is the height of the tabs inside the insets, no longer that of the
    // strip: 50 with 5 above and 5 below becomes 40. The head view, the pages and the separator
    // need the full height, so they are placed before this.
    m_headHeight = m_headHeight - insets.top - insets.bottom;
    double h = m_headHeight;
    m_headScrollView->setFrame({ insets.left, insets.top, availableWidth, h });

    double x = rowMargin;
    for (int64_t i = 0; i < count; ++i) {
        double w = defaultTabWidth;
        if (auto width = source->headScrollViewWidthForHeadCellAtIndex(*this, i))
            w = *width;
        auto tabView = source->headScrollViewHeadCellViewForHeadAtIndex(*this, i);
        auto page = source->headScrollViewContentCellViewForContentAtIndex(*this, i);
        // A null view is stored too, so that position i means tab i in all three lists; the
        // lookups by index can therefore return null for an existing tab.
        m_tabViews.push_back(tabView);
        m_contentViews.push_back(page);

        auto button = std::make_shared<qx::Button>(qx::Rect(x, 0, w, h));
        button->setBackgroundColor(qx::Color::clearColor());
        // The tag carries the tab's index to the tap action, which passes it to selectTab.
        button->setTag(static_cast<int>(i));
        button->addAction(qx::ControlEventTouchUpInside, qx::weakLambda(this, [](QXHeadScrollView& self, qx::Control& sender) {
            // A second tap while this one is handled must not start another selection.
            sender.setUserInteractionEnabled(false);
            self.selectTab(sender.tag());
            sender.setUserInteractionEnabled(true);
        }));
        m_headScrollView->addSubview(button);
        m_tabButtons.push_back(button);

        if (tabView) {
            qx::Size size = tabView->frame().size;
            double tabWidth = std::min(w, size.width);
            double tabHeight = std::min(h, size.height);
            tabView->setFrame({ (w - tabWidth) / 2, (h - tabHeight) / 2, tabWidth, tabHeight });
            button->addSubview(tabView);
        }
        if (page) {
            // Page i starts at i times the view's width. selectTab scrolls to that same offset, so
            // the two have to change together.
            page->setFrame({ static_cast<double>(i) * viewWidth, 0, viewWidth, m_contentHeight });
            m_contentScrollView->addSubview(page);
        }
        if (i == 0) {
            // Only a starting place for the mark: selectTab(0) at the end of the build animates it
            // to the frame from markFrameForButton. The underline and the block start at x 0 and
            // slide to the first tab at 30.
            switch (m_selectedStyle) {
            case QXHeadSelectedStyleUnderline:
                m_selectedMarkView->setFrame({ 0, h - 3, w, 3 });
                break;
            case QXHeadSelectedStyleDot:
                m_selectedMarkView->setFrame({ button->center().x - (h - 10) / 2, button->center().y - (h - 10) / 2, h - 10, h - 10 });
                m_selectedMarkView->setCornerRadius((h - 10) / 2);
                break;
            case QXHeadSelectedStyleBlock:
                m_selectedMarkView->setFrame({ 0, 0, w, h });
                break;
            default:
                break;
            }
        }
        x += w;
    }
    // The mark stays under the tab views.
    m_headScrollView->sendSubviewToBack(m_selectedMarkView.get());

    // x already includes the margin before the first tab. Three tabs of 50 end at 30 + 150 = 180,
    // so the row is 210 wide; in a strip of 400 without insets it then starts at (400 - 210) / 2 =
    // 95.
    double rowWidth = x + rowMargin;
    m_headScrollView->setContentSize({ rowWidth, h });
    m_headScrollView->setContentInset({});
    m_contentScrollView->setContentSize({ viewWidth * static_cast<double>(count), m_contentHeight });
    // The row is centred in the strip; a row wider than the strip overflows both sides and the
    // strip cuts it off.
    m_headScrollView->setFrame({ insets.left + (availableWidth - rowWidth) / 2, insets.top, rowWidth, h });

    // selectTab returns at once while this is false, so it has to be set before the first
    // selection. With no tabs that call still returns early and the delegate hears nothing.
    m_loaded = true;
    selectTab(0);
}

void QXHeadScrollView::selectTab(int64_t index)
{
    if (!m_loaded || index < 0 || index >= numberOfTabs())
        return;
    double viewWidth = bounds().width();
    m_contentScrollView->setContentOffset({ static_cast<double>(index) * viewWidth, 0 }, true);
    // The delegate is told before m_selectedIndex changes, so selectedIndex() still gives the
    // previous tab during this call.
    if (auto delegate = m_delegate.lock())
        delegate->headScrollView(*this, index);

    qx::Rect target = markFrameForButton(m_tabButtons[static_cast<size_t>(index)]->frame());
    // Set for every style, so that a mark that was a dot loses its round corners when the style
    // changes.
    m_selectedMarkView->setCornerRadius(m_selectedStyle == QXHeadSelectedStyleDot ? target.height() / 2 : 0);
    // The animation block holds the mark itself and does not refer to this view.
    auto mark = m_selectedMarkView;
    qx::View::animate(markDuration, [mark, target] { mark->setFrame(target); });

    // Bring the mark's centre to the middle of the view where the row allows.
    double offset = m_headScrollView->contentOffset().x;
    // The mark's centre is moved from the row's coordinates into those of the strip. With three
    // tabs of 50 and the row at 95 in a view of 400, the last tab's centre is 95 + 155 - 0 = 250,
    // so t is 50.
    double markCentre = m_headScrollView->frame().x() + target.midX() - offset;
    double t = markCentre - viewWidth / 2;
    std::optional<double> move;
    if (t > 0) {
        // The distance the row can still scroll to the right. A longer move is cut to it, and a
        // move to the left stops at offset 0; when neither side has room, move stays empty and the
        // row is left alone.
        double room = m_headScrollView->contentSize().width - m_headScrollView->frame().width() - offset;
        if (t <= room)
            move = offset + t;
        else if (room > 0)
            move = offset + room;
    } else {
        if (offset >= -t)
            move = offset + t;
        else if (offset > 0)
            move = 0;
    }
    if (move)
        m_headScrollView->setContentOffset({ *move, 0 }, true);

    m_selectedIndex = index;
    // Ends the swipe, so the scrolling started above does not pull at the mark while it is being
    // animated.
    m_dragging = false;
    // The offset where the pages will rest, from which the next swipe is measured.
    m_lastOffset = static_cast<double>(index) * viewWidth;
}

// Tells a scroll by the finger from one started by selectTab. The flag stays set while the pages
// slow down, so the mark follows them until the next selection.
void QXHeadScrollView::scrollViewWillBeginDragging(qx::ScrollView&)
{
    m_dragging = true;
}

void QXHeadScrollView::scrollViewDidScroll(qx::ScrollView& scrollView)
{
    // With no tabs m_selectedIndex is still 0, which would reach past the end of the empty button
    // list.
    if (m_dragging && m_loaded && numberOfTabs() > 0) {
        size_t selected = static_cast<size_t>(m_selectedIndex);
        qx::Rect button = m_tabButtons[selected]->frame();
        qx::Rect mark = markFrameForButton(button);
        double viewWidth = bounds().width();
        double d = scrollView.contentOffset().x - m_lastOffset;
        // At either end of the row the tab is its own neighbour: the widths are then equal, and
        // the mark slides without stretching.
        size_t neighbour = selected;
        if (d > 0 && selected + 1 < m_tabButtons.size())
            neighbour = selected + 1;
        else if (d <= 0 && selected > 0)
            neighbour = selected - 1;
        double w = button.width();
        double neighbourWidth = m_tabButtons[neighbour]->frame().width();
        // Tabs touch each other, so half of each width is the distance between their centres; a
        // swipe over one full page moves the mark by exactly that much.
        double m = w / 2 + neighbourWidth / 2;
        double s = viewWidth > 0 ? d * m / viewWidth : 0;
        mark.origin.x += s;
        if (m_selectedStyle != QXHeadSelectedStyleDot && m > 0) {
            // The width changes in step with the slide. Going from a tab of 50 to one of 80 in a
            // view of 400, d = 200 gives m = 65, s = 32.5 and v = 15: the mark is 65 wide and has
            // moved by 32.5 - 7.5 = 25, halfway to the next tab's frame. For a move to the left s
            // and v change sign, hence the mirrored branch.
            double v = s * (neighbourWidth - w) / m;
            if (s > 0) {
                mark.size.width += v;
                mark.origin.x -= v / 2;
            } else {
                mark.size.width -= v;
                mark.origin.x += v / 2;
            }
        }
        m_selectedMarkView->setFrame(mark);
    }
    // Told for scrolls started by selectTab as well as for swipes.
    if (auto delegate = m_delegate.lock())
        delegate->headScrollViewScrolling(*this);
}

void QXHeadScrollView::scrollViewDidEndDecelerating(qx::ScrollView& scrollView)
{
    double viewWidth = bounds().width();
    double offset = scrollView.contentOffset().x;
    // Offset 800 in a view of 400 selects tab 2. An index outside the tabs is ignored by
    // selectTab, and a view without width selects nothing.
    if (viewWidth > 0)
        selectTab(static_cast<int64_t>(std::trunc(offset / viewWidth)));
    // Replaces the value selectTab stored with the offset the pages really stopped at.
    m_lastOffset = offset;
}
