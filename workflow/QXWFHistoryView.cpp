/*
 * Draws the approval steps of a workflow instance as a vertical timeline inside a scroll view. The
 * first appearance asks the processor for the run history; its callback then either shows a notice
 * about the failure or passes the entries to the drawing method, which replaces whatever the
 * scroll view held. One flag decides whether an appearance starts a load, and a failed load raises
 * it again. The progress display put up before the request has to be taken down on each path that
 * ends in a drawing or a notice.
 */
#include "workflow/QXWFHistoryView.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXLabel.h"
#include "foundation/QXProgressHUD.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "workflow/QXRotundityView.h"
#include "workflow/QXTriangleView.h"
#include "workflow/QXWFDataProcessor.h"
#include "workflow/QXWFRunHistoryEntry.h"
#include "workflow/WorkflowActionCode.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

using namespace qx;

namespace {

// How the outcome of one step looks. An unset colour and a null picture name go with an empty text
// and stand for a step without an outcome to show, so users of this struct must test both before
// using them.
struct ResultLook {
    std::string text;
    std::optional<Color> colour;
    const char* bubble;
};

// "icomoon" glyphs: a passed step, a step not passed, the time icon.
constexpr const char* passedGlyph = "\xEE\x98\x80";
constexpr const char* notPassedGlyph = "\xEE\x98\x81";
constexpr const char* timeGlyph = "\xEE\x98\x84";

// An absent code and a code without a case here give the same empty look. The step still gets its
// row in the timeline, but its bubble has no picture and its result text is blank.
ResultLook lookOfResult(std::optional<WorkflowActionCode> code)
{
    Color green = QXColorMaker::green009c63WithAlpha(1);
    Color red = QXColorMaker::redFF3B30WithAlpha(1);
    if (!code)
        return { std::string(), std::nullopt, nullptr };
    switch (*code) {
    case WorkflowActionCode::Approve:
        return { std::string("已通过/已确认 ") + passedGlyph, green, "icon_wf_memo_pass" };
    case WorkflowActionCode::Reject:
        return { std::string("已驳回 ") + notPassedGlyph, red, "icon_wf_memo_error" };
    case WorkflowActionCode::Veto:
        return { std::string("已否决 ") + notPassedGlyph, red, "icon_wf_memo_error" };
    case WorkflowActionCode::Recall:
        return { std::string("已撤回 ") + notPassedGlyph, red, "icon_wf_memo_error" };
    case WorkflowActionCode::Resume:
        return { std::string("继续运行 ") + passedGlyph, green, "icon_wf_memo_pass" };
    case WorkflowActionCode::Suspend:
        return { std::string("已挂起 ") + notPassedGlyph, red, "icon_wf_memo_error" };
    case WorkflowActionCode::Terminate:
        return { std::string("已终止 ") + notPassedGlyph, red, "icon_wf_memo_error" };
    default:
        return { std::string(), std::nullopt, nullptr };
    }
}

// The result texts and the time icon contain glyphs of this icon font. The system font is a
// fallback that keeps the ordinary text readable when the icon font cannot be loaded.
Font bubbleFont()
{
    return Font::fontWithName("icomoon", 14).value_or(Font::systemFontOfSize(14));
}

std::shared_ptr<QXLabel> bubbleLabel(const Rect& frame, const std::string& text, TextAlignment alignment)
{
    auto label = std::make_shared<QXLabel>(frame);
    label->setBackgroundColor(Color::clearColor());
    label->setTextAlignment(alignment);
    label->setVerticalAlignment(1);
    label->setFont(bubbleFont());
    label->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    label->setText(text);
    return label;
}

} // namespace

// The scroll view is attached here, not in its lazy getter, so a view made without this factory
// would build a scroll view that never joins the view tree.
std::shared_ptr<QXWFHistoryView> QXWFHistoryView::create()
{
    auto view = std::make_shared<QXWFHistoryView>();
    view->addSubview(view->contentScrollView());
    return view;
}

std::shared_ptr<ScrollView> QXWFHistoryView::contentScrollView()
{
    if (!m_contentScrollView) {
        m_contentScrollView = std::make_shared<ScrollView>(bounds());
        m_contentScrollView->setBackgroundColor(Color::clearColor());
        m_contentScrollView->setContentInset(EdgeInsets { 0, 0, 60, 0 });
        m_contentScrollView->setScrollIndicatorInsets(EdgeInsets { 0, 0, 0, -3 });
    }
    return m_contentScrollView;
}

void QXWFHistoryView::layoutSubviews()
{
    View::layoutSubviews();
    // The scroll view keeps the view's centre and size.
    contentScrollView()->setFrame(bounds());
}

void QXWFHistoryView::clearContent()
{
    auto scroll = contentScrollView();
    // Iterates over a copy, because each removal changes the scroll view's own list of children.
    auto subviews = scroll->subviews();
    for (auto& subview : subviews)
        subview->removeFromSuperview();
}

void QXWFHistoryView::viewDidAppear()
{
    if (!m_isFirstShow)
        return;
    // Lowered before the request goes out, so that a second appearance while the answer is pending
    // does not start another load.
    m_isFirstShow = false;
    auto processor = m_dataProcessor.lock();
    if (!processor) {
        drawHistoryWithData(Value());
        return;
    }
    QXProgressHUD::showProgressOnParent(*this, 1);
    auto weakSelf = qx::weakFrom(this);
    // Both references are weak, so a pending request keeps neither the tab nor the processor
    // alive. The callback receives null for whichever has gone and checks each.
    std::weak_ptr<QXWFDataProcessor> weakProcessor = processor;
    // A null or empty id means the instance has not been started. Its history cannot exist yet, so
    // a failed read is then drawn as an empty history instead of an error.
    bool hasInstance = !processor->wfInstanceId().isNoneOrNull() && !(processor->wfInstanceId().isString() && processor->wfInstanceId().stringValue().empty());
    processor->getWFRunResultWithFinishedBlock(qx::weakOrNull(weakSelf, weakProcessor,
        [hasInstance](const std::shared_ptr<QXWFHistoryView>& self, const std::shared_ptr<QXWFDataProcessor>& processor, const QXOutcome& outcome) {
            if (!self)
                return;
            if (!outcome.success() && hasInstance) {
                // An error is not an empty history: say so, and ask again when the tab shows again.
                self->m_isFirstShow = true;
                self->drawNotice(outcome.message().isString() && !outcome.message().stringValue().empty() ? "审批历史加载失败：" + outcome.message().stringValue() : "审批历史加载失败");
                QXProgressHUD::hideProgress();
                return;
            }
            self->drawHistoryWithData(processor ? processor->wfRunHistory() : Value());
        }));
}

void QXWFHistoryView::drawNotice(const std::string& text)
{
    // Clearing first lets a notice replace a timeline or an earlier notice. The progress display
    // is left alone here; the callers hide it themselves.
    clearContent();
    double width = bounds().width();
    auto bar = std::make_shared<View>(Rect(0, 0, width, 40));
    bar->setBackgroundColor(QXColorMaker::yellowFFFBDEWithAlpha(1));
    auto label = std::make_shared<QXLabel>(Rect(20, 0, width - 40, 40));
    label->setBackgroundColor(Color::clearColor());
    label->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    label->setFont(Font::systemFontOfSize(14));
    label->setText(text);
    bar->addSubview(label);
    contentScrollView()->addSubview(bar);
}

void QXWFHistoryView::drawHistoryWithData(const Value& entries)
{
    if (!entries.isArray() || entries.count() == 0) {
        drawNotice("暂无审批历史");
        QXProgressHUD::hideProgress();
        return;
    }
    clearContent();
    double W = Screen::mainScreen().size().width;
    // Sizes are given for a screen 320 points wide and scaled by this factor, while the font sizes
    // and the small gaps stay fixed.
    double u = W / 320;
    double X0 = 115 * u;
    double lw = 2 * u;
    double D = 20 * u;
    double r = 10 * u;
    double C = 56 * u;
    // The bubble starts at the right edge of the dots and ends at the right margin, which counts
    // as at least 10. On a 320 point screen that is 320 - 125 - 10 = 185. The value column V gets
    // 185 - 15 - 56 = 114; a margin of 50 leaves a bubble of 145 and a column of 74.
    double B = W - (X0 + r) - std::max(10.0, m_bubbleRightMargin);
    double V = B - 15 - C;
    Image passBubble = ImageCatalog::named("icon_wf_memo_pass");
    double Himg = passBubble.size().height;
    // The caps keep the upper part of the picture unstretched, so a tall bubble grows near its
    // lower edge. A picture 50 points high gets a cap of 30. The height of the pass picture serves
    // for both kinds of bubble.
    int topCap = static_cast<int>(std::floor(Himg - 20));
    Font font = bubbleFont();
    Color grey = QXColorMaker::grayA3A3A3WithAlpha(1);

    auto container = std::make_shared<View>();
    container->setBackgroundColor(Color::clearColor());
    container->setClipsToBounds(true);
    container->addSubview(std::make_shared<QXTriangleView>(Rect(X0 - lw / 2, 8, lw, 5), 0.1, grey, grey));
    auto axis = std::make_shared<View>();
    axis->setBackgroundColor(grey);
    container->addSubview(axis);

    // Y is the bottom of the rows drawn so far, including the gap after them; A is the centre of
    // the latest dot, where the axis will end.
    double Y = 0;
    double A = 15;
    // Must use the same font and width as the value labels, otherwise the computed row heights
    // would not fit the wrapped text.
    auto measure = [&](const std::string& text) {
        return QXCommonUtil::countSizeWithText(Value(text), Size(V, std::numeric_limits<double>::max()), font).height;
    };
    for (auto& element : entries.items()) {
        QXWFRunHistoryEntry entry(element);
        double T = Y + 15;
        // On a 320 point screen the time runs from 10 to 85, its icon from 85 to 100, and the dot
        // from 105 to 125, so the three never overlap.
        auto time = std::make_shared<QXLabel>(Rect(10, T, X0 - r - 30, Himg));
        time->setBackgroundColor(Color::clearColor());
        time->setTextColor(QXColorMaker::gray171717WithAlpha(1));
        time->setFont(Font::systemFontOfSize(13));
        time->setTextAlignment(TextAlignment::Right);
        time->setNumberOfLines(0);
        time->setText(entry.timeLabelText());
        container->addSubview(time);

        auto icon = std::make_shared<QXLabel>(Rect(X0 - r - 20, T, 15, Himg));
        icon->setBackgroundColor(Color::clearColor());
        icon->setTextAlignment(TextAlignment::Right);
        icon->setFont(font);
        icon->setTextColor(QXColorMaker::gray171717WithAlpha(1));
        icon->setText(timeGlyph);
        container->addSubview(icon);

        ResultLook look = lookOfResult(entry.actionCode());
        // Starting r left of X0 with a width of 2r centres the dot on the axis. Vertically it sits
        // at half the picture's height, not half the bubble's, so it stays near the top of a tall
        // bubble.
        auto dot = std::make_shared<QXRotundityView>(Rect(X0 - r, T + Himg / 2 - r, D, D), Color::whiteColor(), look.colour);
        container->addSubview(dot);

        auto bubble = std::make_shared<ImageView>();
        bubble->setBackgroundColor(Color::clearColor());
        if (look.bubble)
            bubble->setImage(ImageCatalog::named(look.bubble).stretchableImage(30, topCap));
        // Each row is as high as the text it shows: the node's name without its braced marks (their
        // height would leave a blank line under a name that fits), and the result, which keeps its
        // fixed height while it fits on one line and takes the height of all its lines when a
        // narrow bubble wraps it.
        double resultLines = measure(look.text);
        double resultHeight = resultLines > measure(std::string()) ? std::max(15 * u, resultLines) : 15 * u;
        struct Row {
            const char* caption;
            std::string value;
            double height;
        };
        Row rows[] = {
            { "环节：", entry.nodeName(), measure(entry.nodeName()) },
            { "执行人：", entry.actorName(), measure(entry.actorName()) },
            { "意见：", entry.actionMemo(), measure(entry.actionMemo()) },
            { "结果：", look.text, resultHeight },
        };
        // After the loop y is the top of the result row, not its bottom, since a row's height is
        // added only when the next one begins.
        double y = 10;
        for (size_t index = 0; index < 4; ++index) {
            if (index > 0)
                y += rows[index - 1].height + 5;
            bubble->addSubview(bubbleLabel(Rect(10, y, C, rows[index].height), rows[index].caption, TextAlignment::Right));
            auto value = bubbleLabel(Rect(C + 10, y, V, rows[index].height), rows[index].value, TextAlignment::Left);
            if (index == 3 && look.colour)
                value->setTextColor(*look.colour);
            bubble->addSubview(value);
        }
        // Adds the result row and the bottom padding. With three rows of 17 and a result of 15, y
        // ends at 10 + 3 * 22 = 76 and the bubble is 106 high. Y then becomes 121 and the next
        // bubble starts at 136, 15 points below this one.
        double BH = y + resultHeight + 15;
        bubble->setFrame(Rect(X0 + r, T, B, BH));
        container->addSubview(bubble);
        Y += BH + 15;
        A = T + Himg / 2;
    }
    // The axis gets its frame only now, because its end, the centre of the last dot, depends on
    // the heights of all the bubbles before it.
    axis->setFrame(Rect(X0 - lw / 2, 15, lw, A - 15));
    // The dots lie over the line.
    container->sendSubviewToBack(axis.get());
    container->setFrame(Rect(0, 0, W, Y + 20));
    contentScrollView()->addSubview(container);
    // The content height must match the container's, or the last entries could not be scrolled
    // into view.
    contentScrollView()->setContentSize(Size(bounds().width(), Y + 20));
    QXProgressHUD::hideProgress();
}
