/*
 * Lays columns side by side in a scroll view and keeps pages only for a run of them. A load asks
 * the data source for the widths, then for pages from the first column until the screen is passed.
 * Then each scroll callback compares the visible rectangle with the ends of the run, giving up a
 * page at one end and asking for one at the other. The page list and the visible range describe
 * the same run, so they must change together. Cells given up wait in a pool for later columns.
 */
#include "attachments/QXPhotoAlbumView.h"

#include "attachments/QXPhotoAlbumViewCell.h"
#include "attachments/QXPhotoAlbumViewDataSource.h"
#include "attachments/QXPhotoAlbumViewDelegate.h"
#include "attachments/QXScrollView.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cmath>

using namespace qx;

namespace {

double screenWidth()
{
    return Screen::mainScreen().bounds().width();
}

} // namespace

QXPhotoAlbumView::QXPhotoAlbumView()
{
    m_scrollView = std::make_shared<QXScrollView>(Rect());
    m_scrollView->setContentOffset(Point(0, 0));
    m_scrollView->setPagingEnabled(true);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setShowsVerticalScrollIndicator(false);
    m_scrollView->setBounces(true);
    m_scrollView->setBackgroundColor(Color::clearColor());

    m_prosessLabel = std::make_shared<Label>(Rect());
    m_prosessLabel->setFont(Font::systemFontOfSize(20));
    m_prosessLabel->setTextColor(Color::whiteColor());
    m_prosessLabel->setTextAlignment(TextAlignment::Center);
    m_prosessLabel->setAlpha(0);
    m_prosessLabel->setBackgroundColor(Color::clearColor());
    m_prosessLabel->setShadowColor(Color::blackColor());
    m_prosessLabel->setShadowOffset(Size(1, 1));
    m_prosessLabel->setShadowOpacity(0.5);

    setBackgroundColor(Color::blackColor());
    setClipsToBounds(true);
}

QXPhotoAlbumView::~QXPhotoAlbumView() = default;

// The guards leave a strip that is already joined as it is. The label is added after the scroll
// view so that it lies above the pages.
void QXPhotoAlbumView::takeScrollViewAsDelegate()
{
    // A view takes subviews only once something owns it, so the parts join on first use.
    if (!m_scrollView->superview()) {
        addSubview(m_scrollView);
        if (m_prosessLabel)
            addSubview(m_prosessLabel);
    }
    if (!m_scrollView->delegate())
        m_scrollView->setDelegate(qx::sharedFrom(this));
}

void QXPhotoAlbumView::setFrame(const Rect& frame)
{
    View::setFrame(frame);
    takeScrollViewAsDelegate();
    m_scrollView->setFrame(Rect(0, 0, frame.width(), frame.height()));
    if (m_prosessLabel)
        m_prosessLabel->setFrame(Rect((frame.width() - 80) / 2, frame.height() - 80, 80, 40));
    m_height = frame.height();
}

// Switching progress off is lasting: it drops the label and ends paging, and a later true sets
// only the flag. The drag handlers therefore test the label as well.
void QXPhotoAlbumView::setIsShowProgress(bool show)
{
    m_isShowProgress = show;
    takeScrollViewAsDelegate();
    if (show)
        return;
    if (m_prosessLabel) {
        m_prosessLabel->removeFromSuperview();
        m_prosessLabel = nullptr;
    }
    m_scrollView->setShowsHorizontalScrollIndicator(true);
    m_scrollView->setPagingEnabled(false);
    m_scrollView->setBounces(true);
}

void QXPhotoAlbumView::setDataSource(std::weak_ptr<QXPhotoAlbumViewDataSource> source)
{
    m_dataSource = std::move(source);
    if (auto listener = m_delegate.lock())
        listener->photoAlbumViewDidShowCellAtIndex(*this, 0);
    loadDataAtIndex(0);
}

Rect QXPhotoAlbumView::columnRect(int64_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_columnRects.size())
        return Rect();
    return m_columnRects[static_cast<size_t>(index)];
}

void QXPhotoAlbumView::loadDataAtIndex(long first)
{
    takeScrollViewAsDelegate();
    auto source = m_dataSource.lock();
    if (!source)
        return;
    m_columnRects.clear();
    m_columns = source->numberOfColumnsInPhotoAlbumView(*this);
    if (m_columns < 1)
        return;
    // Indexes outside the columns start at the nearest column.
    first = std::clamp<long>(first, 0, static_cast<long>(m_columns - 1));
    m_visibleRange = QXRange {};
    double x = 0;
    for (int64_t i = 0; i < m_columns; ++i) {
        double width = source->widthForColumnAtIndex(static_cast<long>(i));
        m_columnRects.emplace_back(x, 0, width, m_height);
        x += width;
    }
    m_scrollView->setContentSize(Size(x, m_height));

    m_visibleRange.start = first;
    double screen = screenWidth();
    // With 320-wide columns on a 320-wide screen and first 0, page 0 brings position to 320, which
    // is not past the limit, so page 1 is loaded too and the loop stops at 640. Columns 100 wide
    // give pages 0 to 3, as the fourth brings position to 400.
    double position = first * screen;
    double limit = (first + 1) * screen;
    int64_t i = first;
    while (i < m_columns) {
        requestCellWithIndex(i, 0);
        position += columnRect(i).width();
        if (position > limit)
            break;
        ++i;
    }
    m_currentView = m_visibleListCells.empty() ? nullptr : m_visibleListCells.front();
    m_visibleRange.end = i < m_columns ? i : m_columns - 1;
    // Comes last so that a scroll callback it sets off finds the rectangles, pages and range
    // already in place.
    m_scrollView->setContentOffset(Point(first * screen, 0));
}

std::shared_ptr<View> QXPhotoAlbumView::requestCellWithIndex(int64_t index, int direction)
{
    auto source = m_dataSource.lock();
    if (!source)
        return nullptr;
    auto page = source->photoAlbumViewViewForColumnAtIndex(*this, static_cast<long>(index));
    if (!page)
        return nullptr;
    page->setFrame(columnRect(index));
    // The tag is the column index that tap reports, the current-page search and deletion read
    // back. A recycled page still carries its former one.
    page->setTag(static_cast<int>(index));
    m_scrollView->addSubview(page);
    // A page for the left end goes to the front, which keeps the list in column order; the layout
    // step relies on that.
    if (direction == 1)
        m_visibleListCells.insert(m_visibleListCells.begin(), page);
    else
        m_visibleListCells.push_back(page);
    return page;
}

void QXPhotoAlbumView::inqueueReusableWithView(const std::shared_ptr<View>& page)
{
    auto keep = page;
    if (auto cell = std::dynamic_pointer_cast<QXPhotoAlbumViewCell>(page)) {
        m_reusableListCells[cell->reuseIdentifier()].push_back(cell);
        cell->reFreshUI();
    }
    std::erase(m_visibleListCells, page);
    page->removeFromSuperview();
}

void QXPhotoAlbumView::recycleVisiblePages()
{
    // Works through a copy, since each call erases from the member list.
    auto pages = m_visibleListCells;
    for (auto& page : pages)
        inqueueReusableWithView(page);
}

// Hands out the cell that has waited longest and takes it out of the pool, so no two columns share
// it. Null means that none waits under the identifier.
std::shared_ptr<QXPhotoAlbumViewCell> QXPhotoAlbumView::dequeueReusableCellWithIdentifier(const std::string& identifier)
{
    auto found = m_reusableListCells.find(identifier);
    if (found == m_reusableListCells.end() || found->second.empty())
        return nullptr;
    auto page = found->second.front();
    found->second.erase(found->second.begin());
    return page;
}

void QXPhotoAlbumView::reloadDataAtIndex(long index)
{
    recycleVisiblePages();
    if (auto listener = m_delegate.lock())
        listener->photoAlbumViewDidShowCellAtIndex(*this, index);
    loadDataAtIndex(index);
}

void QXPhotoAlbumView::deleteCurrentView()
{
    int64_t current = m_currentView ? m_currentView->tag() : 0;
    // The count still dates from the load before the removal. Of 4 columns, deleting column 1
    // shows the new column 1 and deleting column 3 shows column 2; deleting a sole column gives
    // -1, which the next line raises to 0.
    int64_t next = current == m_columns - 1 ? m_columns - 2 : current;
    next = std::max<int64_t>(next, 0);
    recycleVisiblePages();
    if (auto listener = m_delegate.lock())
        listener->photoAlbumViewDidShowCellAtIndex(*this, static_cast<long>(next));
    loadDataAtIndex(static_cast<long>(next));
}

void QXPhotoAlbumView::photoAlbumViewCellDidSelected(View& page)
{
    if (auto listener = m_delegate.lock())
        listener->photoAlbumViewDidSelectedCellAtIndex(*this, page.tag());
}

void QXPhotoAlbumView::touchesEnded(const TouchList& touches)
{
    if (auto around = superview())
        around->touchesEnded(touches);
}

void QXPhotoAlbumView::scrollViewDidScroll(ScrollView& scrollView)
{
    Rect visible(scrollView.contentOffset(), scrollView.bounds().size);
    double dx = visible.x() - m_visibleRect.x();
    m_visibleRect = visible;
    double screen = screenWidth();
    if (screen > 0) {
        // Truncation goes towards zero, so a bounce to -50 still means column 0. If no page has
        // the resulting tag, the current page stays as it was.
        int64_t shown = static_cast<int64_t>(std::trunc(visible.x() / screen));
        for (auto& page : m_visibleListCells) {
            if (page->tag() == shown) {
                m_currentView = page;
                break;
            }
        }
    }
    reLayoutSubViewsWithOffset(dx);
}

void QXPhotoAlbumView::reLayoutSubViewsWithOffset(double dx)
{
    if (m_visibleListCells.empty() || m_columns < 1)
        return;
    Rect first = columnRect(m_visibleRange.start);
    Rect last = columnRect(m_visibleRange.end);
    // One call moves each end by at most one column. With 320-wide pages and range 0 to 1,
    // arriving at x 320 gives up page 0 and, as the right edge 640 meets the end of page 1, asks
    // for page 2 if there is one, so the range becomes 1 to 2.
    if (dx > 0) {
        if (m_visibleRect.x() >= first.x() + first.width() && m_visibleListCells.size() > 1) {
            inqueueReusableWithView(m_visibleListCells.front());
            ++m_visibleRange.start;
        }
        if (m_visibleRect.x() + m_visibleRect.width() >= last.x() + last.width() && m_visibleRange.end + 1 < m_columns) {
            requestCellWithIndex(m_visibleRange.end + 1, 0);
            ++m_visibleRange.end;
        }
    } else {
        // Going back mirrors this: from range 1 to 2, moving to x 319 gives up page 2, which
        // starts at 640, beyond the right edge 639, and asks for page 0. The size tests keep at
        // least one page in the list.
        if (last.x() >= m_visibleRect.x() + m_visibleRect.width() && m_visibleListCells.size() > 1) {
            inqueueReusableWithView(m_visibleListCells.back());
            --m_visibleRange.end;
        }
        if (first.x() >= m_visibleRect.x() && m_visibleRange.start >= 1) {
            requestCellWithIndex(m_visibleRange.start - 1, 1);
            --m_visibleRange.start;
        }
    }
}

// Needs the label, which both callers test for first. Offset 640 on a 320-wide screen with 5
// columns reads 3/5.
void QXPhotoAlbumView::showPositionText()
{
    long screen = static_cast<long>(std::trunc(screenWidth()));
    long offset = static_cast<long>(std::trunc(m_scrollView->contentOffset().x));
    long shown = screen > 0 ? offset / screen + 1 : 1;
    m_prosessLabel->setText(std::to_string(shown) + "/" + std::to_string(m_columns));
}

void QXPhotoAlbumView::scrollViewWillBeginDragging(ScrollView&)
{
    if (!m_isShowProgress || !m_prosessLabel)
        return;
    showPositionText();
    bringSubviewToFront(m_prosessLabel.get());
    // The animation holds its own pointer, as the member may be dropped before it ends.
    auto label = m_prosessLabel;
    View::animate(0.4, [label] { label->setAlpha(1); });
}

void QXPhotoAlbumView::scrollViewDidEndDecelerating(ScrollView&)
{
    if (!m_isShowProgress || !m_prosessLabel)
        return;
    showPositionText();
    long screen = static_cast<long>(std::trunc(screenWidth()));
    long offset = static_cast<long>(std::trunc(m_scrollView->contentOffset().x));
    if (auto listener = m_delegate.lock())
        listener->photoAlbumViewDidShowCellAtIndex(*this, screen > 0 ? offset / screen : 0);
    auto label = m_prosessLabel;
    View::animate(1.0, [label] { label->setAlpha(0); });
}
