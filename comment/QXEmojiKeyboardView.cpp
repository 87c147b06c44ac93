/*
 * Shows the emoji table as pages of buttons above a page indicator, with delete and send buttons
 * at the bottom. The grid is computed once from the visible size and then used to build the views.
 * Taps edit a text view that is held weakly, and its delegate is then called by hand so that the
 * screen reacts as it does to typing. Scrolling and the page indicator update each other. Delete
 * and send are enabled while the text view has text.
 */
#include "comment/QXEmojiKeyboardView.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "platform/base/TextEncoding.h"
#include "platform/gfx/Font.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/EmojiTable.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/TextViewDelegate.h"

#include <cmath>

using namespace qx;

namespace {

Font emojiFont()
{
    // Falls back to the system font of the same size where the emoji font is not installed.
    return Font::fontWithName("AppleColorEmoji", QXEmojiKeyboardView::emojiFontSize).value_or(Font::systemFontOfSize(QXEmojiKeyboardView::emojiFontSize));
}

} // namespace

QXEmojiKeyboardView::QXEmojiKeyboardView(const Rect& frame)
    : View(frame)
{
    setBackgroundColor(Color::clearColor());
}

QXEmojiKeyboardView::~QXEmojiKeyboardView() = default;

// The order matters: build divides by the counts from countLayoutConfigs, reads m_textView to set
// the buttons' first state, and registers the view as scroll delegate, which needs a shared_ptr to
// exist already.
std::shared_ptr<QXEmojiKeyboardView> QXEmojiKeyboardView::initWithFrame(const Rect& frame, const std::shared_ptr<TextView>& textView)
{
    auto view = std::make_shared<QXEmojiKeyboardView>(frame);
    view->m_textView = textView;
    view->countLayoutConfigs();
    view->build();
    return view;
}

void QXEmojiKeyboardView::countLayoutConfigs()
{
    Size size = visibleSize();
    m_allEmotions = EmojiTable::allEmoji();
    // Whole cells that fit, cut down to an integer; a frame smaller than the unused part would
    // give a negative number, which becomes 0.
    m_columnCount = std::max(0L, static_cast<long>((size.width - unusedWidth) / cellWidth));
    m_lineCount = std::max(0L, static_cast<long>((size.height - unusedHeight) / cellHeight));
    long perPage = m_columnCount * m_lineCount;
    // Rounds up, so a partly filled last page counts. With 100 emoji and 7 columns by 3 rows, (100
    // + 20) / 21 gives 5 pages, the last holding 16. With no room for a cell there are no pages,
    // which also avoids dividing by zero.
    m_pageCount = perPage > 0 ? static_cast<long>((m_allEmotions.size() + perPage - 1) / perPage) : 0;
    // The width left over by whole cells is split evenly between the two sides of each page.
    m_horizontalMargins = (size.width - m_columnCount * cellWidth) * 0.5;
    m_verticalMargins = (size.height - unusedHeight - m_lineCount * cellHeight) * 0.5;
}

void QXEmojiKeyboardView::build()
{
    Size size = visibleSize();
    double W = size.width;
    double H = size.height;

    m_scrollView = std::make_shared<ScrollView>(Rect(0, 5, W, H - 50));
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setShowsVerticalScrollIndicator(false);
    m_scrollView->setPagingEnabled(true);
    m_scrollView->setContentSize({ W * m_pageCount, m_lineCount * cellHeight });
    m_scrollView->setDelegate(qx::sharedFrom(this));
    long perPage = m_columnCount * m_lineCount;
    // Fills each page row by row. With 7 columns and 3 rows, emoji 40 is on page 1 at place 19, so
    // row 2, column 5, and its x is one page width plus the margin plus five cells. The perPage
    // test in the condition protects the divisions.
    for (size_t k = 0; perPage > 0 && k < m_allEmotions.size(); ++k) {
        long page = static_cast<long>(k) / perPage;
        long within = static_cast<long>(k) % perPage;
        long row = within / m_columnCount;
        long column = within % m_columnCount;
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setBackgroundColor(Color::clearColor());
        button->setFrame({ page * W + m_horizontalMargins + column * cellWidth, row * cellHeight + m_verticalMargins, cellWidth, cellHeight });
        button->titleLabel()->setFont(emojiFont());
        button->setTitle(m_allEmotions[k]);
        // The tag is the index into m_allEmotions, which inputEmoji uses to find the text to
        // insert.
        button->setTag(static_cast<int>(k));
        button->addAction(ControlEventTouchUpInside, weakLambda(this, [](QXEmojiKeyboardView& self, Control& sender) { self.inputEmoji(static_cast<Button&>(sender)); }));
        m_scrollView->addSubview(button);
    }
    addSubview(m_scrollView);

    m_pageControl = std::make_shared<PageControl>(Rect(0, H - 45, W, 5));
    m_pageControl->setCurrentPage(0);
    m_pageControl->setNumberOfPages(m_pageCount);
    m_pageControl->setPageIndicatorTintColor(Color::fromRGB255(195, 179, 163));
    m_pageControl->setCurrentPageIndicatorTintColor(Color::fromRGB255(132, 104, 77));
    m_pageControl->setBackgroundColor(Color::clearColor());
    m_pageControl->addAction(ControlEventValueChanged, weakLambda(this, [](QXEmojiKeyboardView& self, Control&) { self.changePage(); }));
    addSubview(m_pageControl);

    Color border = QXColorMaker::grayD9D9D9WithAlpha(1);
    m_deleteButton = Button::buttonWithType(ButtonType::Custom);
    // Starts half a point outside the view on the left and ends half a point below it, which
    // pushes those borders out of the bounds.
    m_deleteButton->setFrame({ -0.5, H - 30, W * 0.5 + 0.5, 30.5 });
    m_deleteButton->setBorderWidth(0.5);
    m_deleteButton->setBorderColor(border);
    m_deleteButton->setBackgroundImage(QXCommonUtil::imageWithColor(QXColorMaker::redFF3B30WithAlpha(1), { W * 0.5, 30 }), ControlStateHighlighted);
    m_deleteButton->setBackgroundImage(QXCommonUtil::imageWithColor(Color::whiteColor(), { W * 0.5, 30 }), ControlStateDisabled);
    m_deleteButton->setTitle("删除", ControlStateNormal);
    m_deleteButton->setTitle("删除", ControlStateDisabled);
    m_deleteButton->setTitleColor(QXColorMaker::gray171717WithAlpha(1), ControlStateNormal);
    m_deleteButton->setTitleColor(Color::whiteColor(), ControlStateHighlighted);
    m_deleteButton->setTitleColor(QXColorMaker::gray999999WithAlpha(1), ControlStateDisabled);
    m_deleteButton->addAction(ControlEventTouchUpInside, weakLambda(this, [](QXEmojiKeyboardView& self, Control&) { self.deleteEmoji(); }));
    addSubview(m_deleteButton);

    m_sendButton = Button::buttonWithType(ButtonType::Custom);
    // Overlaps the delete button by 0.5, the border's width, so that the two borders form one line
    // between them; the right border falls outside the view.
    m_sendButton->setFrame({ W * 0.5 - 0.5, H - 30, W * 0.5 + 1, 30 });
    m_sendButton->setBorderWidth(0.5);
    m_sendButton->setBorderColor(border);
    m_sendButton->setBackgroundImage(QXCommonUtil::imageWithColor(QXColorMaker::blue596FD7WithAlpha(1), { W * 0.5, 30.5 }), ControlStateNormal);
    m_sendButton->setBackgroundImage(QXCommonUtil::imageWithColor(Color::whiteColor(), { W * 0.5, 30 }), ControlStateDisabled);
    m_sendButton->setTitle("发送", ControlStateNormal);
    m_sendButton->setTitle("发送", ControlStateDisabled);
    m_sendButton->setTitleColor(Color::whiteColor(), ControlStateNormal);
    m_sendButton->setTitleColor(QXColorMaker::gray999999WithAlpha(1), ControlStateDisabled);
    m_sendButton->addAction(ControlEventTouchUpInside, weakLambda(this, [](QXEmojiKeyboardView& self, Control&) { self.sendMessage(); }));
    addSubview(m_sendButton);
    updateButtons();
}

void QXEmojiKeyboardView::setFrame(const Rect& frame)
{
    // The grid is not recomputed for a new frame; the cells stay where build placed them.
    View::setFrame(frame);
    updateButtons();
}

void QXEmojiKeyboardView::updateButtons()
{
    auto textView = m_textView.lock();
    bool hasText = textView && !textView->text().empty();
    // The buttons are still null if the frame is set before build has run.
    if (m_deleteButton)
        m_deleteButton->setEnabled(hasText);
    if (m_sendButton)
        m_sendButton->setEnabled(hasText);
}

void QXEmojiKeyboardView::inputEmoji(Button& button)
{
    button.setUserInteractionEnabled(false);
    auto textView = m_textView.lock();
    size_t index = static_cast<size_t>(button.tag());
    if (textView && index < m_allEmotions.size()) {
        // Always at the end, wherever the cursor stands; the screen sizes the bar and keeps the
        // length limit on every change of the text.
        textView->setText(textView->text() + m_allEmotions[index]);
        // Called after the text is set, as the delegate may shorten it; updateButtons comes later
        // still, to judge the final text.
        if (auto delegate = textView->textDelegate())
            delegate->textViewDidChange(*textView);
    }
    updateButtons();
    button.setUserInteractionEnabled(true);
}

// Deletes one character as the user sees it, working in UTF-16 units: "ab" loses one unit, while
// an emoji stored as a surrogate pair loses two. Empty text is returned as it is.
std::string QXEmojiKeyboardView::textByDeletingLast(const std::string& text, const std::vector<std::string>& emoji)
{
    std::u16string units = TextEncoding::utf8ToUTF16(text);
    if (units.empty())
        return text;
    size_t remove = 1;
    // The table lookup catches two-unit entries that are not surrogate pairs, such as a heart
    // followed by a variation selector (2764 FE0F), which the range test below would not
    // recognise.
    if (units.size() >= 2) {
        std::string lastTwo = TextEncoding::utf16ToUTF8(std::u16string_view(units).substr(units.size() - 2));
        if (std::find(emoji.begin(), emoji.end(), lastTwo) != emoji.end())
            remove = 2;
    }
    // A character outside the basic plane goes whole, even one the table does not hold: half of
    // it would leave a broken text.
    char16_t last = units.back();
    // Both halves are checked, a low surrogate preceded by a high one; a low surrogate standing
    // alone is removed as a single unit.
    if (remove == 1 && last >= 0xDC00 && last <= 0xDFFF && units.size() >= 2 && units[units.size() - 2] >= 0xD800 && units[units.size() - 2] <= 0xDBFF)
        remove = 2;
    units.resize(units.size() - remove);
    return TextEncoding::utf16ToUTF8(units);
}

void QXEmojiKeyboardView::deleteEmoji()
{
    auto textView = m_textView.lock();
    if (textView) {
        textView->setText(textByDeletingLast(textView->text(), m_allEmotions));
        if (auto delegate = textView->textDelegate())
            delegate->textViewDidChange(*textView);
    }
    updateButtons();
}

void QXEmojiKeyboardView::sendMessage()
{
    m_sendButton->setUserInteractionEnabled(false);
    // The action may release the last outside reference to this view, and the lines after it still
    // use its members.
    auto protect = shared_from_this();
    if (m_action)
        m_action(*this);
    m_sendButton->setUserInteractionEnabled(true);
    // The action may have emptied the text, in which case both buttons are disabled now.
    updateButtons();
}

void QXEmojiKeyboardView::changePage()
{
    // Page 2 of a 375 wide view scrolls to x 750.
    m_scrollView->setContentOffset({ m_pageControl->currentPage() * visibleSize().width, 0 }, true);
}

void QXEmojiKeyboardView::scrollViewDidScroll(ScrollView& scrollView)
{
    double width = visibleSize().width;
    // The fraction is cut off, so going forward the indicator moves when the new page has fully
    // arrived: at width 320, x 600 is still page 1 and x 640 is page 2. The null test covers
    // scrolling reported while build has not yet made the indicator.
    if (width > 0 && m_pageControl)
        m_pageControl->setCurrentPage(static_cast<long>(scrollView.contentOffset().x / width));
}
