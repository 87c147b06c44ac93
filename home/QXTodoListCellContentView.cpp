/*
 * Draws one workflow instance as a row, its status deciding which step picture, node names, marks
 * and comment count appear. refreshWithWFListCellModel is the way in: it holds the item, fills
 * portrait and title, takes the optional parts out, puts back those that apply, and ends with
 * layoutNodeNameLabels, which sizes and places the names. Subviews are made on first use and kept,
 * so a reused row gets new contents rather than new views. The item is held weakly, so its owner
 * must keep it alive for taps and late portraits to have an effect.
 */
#include "home/QXTodoListCellContentView.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXImageView.h"
#include "home/QXHomeScreenParts.h"
#include "platform/base/Regex.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/gfx/TextLayout.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "workflow/QXWFListCellModel.h"

#include <algorithm>
#include <cmath>

using namespace qx;

namespace {

// The node names under the step picture: 12 points where they fit on one line, smaller down to
// 9 points, then two lines of 9 points each.
constexpr double nodeNameFontSize = 12;
constexpr double smallestNodeNameFontSize = 9;
constexpr double nodeNameFontStep = 0.5;
constexpr double nodeNamesTop = 55;
constexpr double nodeNameLineHeight = 16;
// Between the two names, and between the names and the comment count.
constexpr double nodeNameGap = 8;
// The title (creator, 发起的, template) shrinks down to this before it is cut.
constexpr double titleFontSize = 14;
constexpr double smallestTitleFontSize = 11;

// The width of a text on one line in the system font, in whole points.
double oneLineWidth(const std::string& text, double fontSize)
{
    // Rounded up so that a frame of this width is never narrower than the text: 61.2 becomes 62.
    // An empty text takes no room at all.
    return text.empty() ? 0 : std::ceil(TextLayout::measure(text, Font::systemFontOfSize(fontSize), { TextLayout::unbounded, TextLayout::unbounded }, LineBreakMode::Clip).width);
}

std::shared_ptr<Label> makeLabel(const Rect& frame, double fontSize)
{
    auto label = std::make_shared<Label>(frame);
    label->setBackgroundColor(Color::clearColor());
    label->setFont(Font::systemFontOfSize(fontSize));
    return label;
}

// A node's name may carry groups in braces (the approval level of "部门经理审批{一级}") that
// are the server's own marks; the row shows the name without them, as the approval history does.
std::string nodeName(const Value& name)
{
    // The lazy match ends at the nearest closing brace: "a{1}b{2}" becomes "ab", where a greedy
    // one would also swallow the b.
    static const Regex braces("\\{(.*?)\\}");
    // A null name becomes an empty text, which the layout counts as zero wide.
    return QXCommonUtil::checkNotNull(name) ? braces.replaceAll(name.stringValue(), "") : std::string();
}

} // namespace

QXTodoListCellContentView::QXTodoListCellContentView(const Rect& frame)
    : View(frame)
{
    setBackgroundColor(Color::clearColor());
    m_style.setColor("body", QXColorMaker::gray171717WithAlpha(1.0));
    // This key is the tag put round 发起的 in the title's markup, so the two spellings must stay the
    // same.
    m_style.setColor("Gray", QXColorMaker::gray999999WithAlpha(1.0));
}

QXTodoListCellContentView::~QXTodoListCellContentView() = default;

std::shared_ptr<QXImageView> QXTodoListCellContentView::userPortraitImageView()
{
    if (!m_userPortraitImageView) {
        // Centred in the height the view has at this moment: in a row 80 high the portrait starts
        // at 20.
        m_userPortraitImageView = std::make_shared<QXImageView>(Rect(10, (visibleSize().height - 40) / 2, 40, 40));
        m_userPortraitImageView->setClipsToBounds(true);
        // Half the side of 40, which with the clipping turns the square into a circle.
        m_userPortraitImageView->setCornerRadius(20);
        m_userPortraitImageView->addActionForTouchUpInside(qx::weakLambda(this, [](QXTodoListCellContentView& self, QXImageView&) { self.showUserInfo(); }));
        addSubview(m_userPortraitImageView);
    }
    return m_userPortraitImageView;
}

std::shared_ptr<Label> QXTodoListCellContentView::titleLabel()
{
    if (!m_titleLabel) {
        // Runs from 60 to 30 points short of the right edge: 285 wide in a view of 375. The title
        // is shrunk to fit this width.
        m_titleLabel = makeLabel(Rect(60, 10, visibleSize().width - 90, 20), 14);
        addSubview(m_titleLabel);
    }
    return m_titleLabel;
}

std::shared_ptr<ImageView> QXTodoListCellContentView::statusImageView()
{
    if (!m_statusImageView) {
        // The 130 taken off here is taken off again in layoutNodeNameLabels, which finds the
        // picture's middle from it; change both together. In a view of 375 the picture runs from
        // 60 to 305.
        m_statusImageView = std::make_shared<ImageView>(Rect(60, 35, visibleSize().width - 130, 15));
        m_statusImageView->setContentMode(ContentMode::ScaleToFill);
        addSubview(m_statusImageView);
    }
    return m_statusImageView;
}

std::shared_ptr<Label> QXTodoListCellContentView::perNodeNameLabel()
{
    if (!m_perNodeNameLabel) {
        // Only a starting frame: layoutNodeNameLabels sets a new one at the end of a refresh. The
        // label is not added here, since being in the row is what marks it as shown.
        m_perNodeNameLabel = makeLabel(Rect(60, 55, (visibleSize().width - 130) / 4, 16), 12);
        m_perNodeNameLabel->setTextColor(QXColorMaker::green009c63WithAlpha(1.0));
    }
    return m_perNodeNameLabel;
}

std::shared_ptr<Label> QXTodoListCellContentView::currentNoedeNameLabel()
{
    if (!m_currentNoedeNameLabel) {
        double quarter = (visibleSize().width - 130) / 4;
        m_currentNoedeNameLabel = makeLabel(Rect(60 + quarter, 55, quarter * 2, 16), 12);
        m_currentNoedeNameLabel->setTextAlignment(TextAlignment::Center);
    }
    return m_currentNoedeNameLabel;
}

std::shared_ptr<ImageView> QXTodoListCellContentView::isImportantMark()
{
    // The marks are 10 wide and start 60 and 45 points from the right edge, which leaves 5 between
    // them. Their centre, 37.5 + 5, is also the step picture's, 35 + 7.5.
    if (!m_isImportantMark)
        m_isImportantMark = std::make_shared<ImageView>(Rect(visibleSize().width - 60, 37.5, 10, 10));
    return m_isImportantMark;
}

std::shared_ptr<ImageView> QXTodoListCellContentView::isUrgentMark()
{
    if (!m_isUrgentMark)
        m_isUrgentMark = std::make_shared<ImageView>(Rect(visibleSize().width - 45, 37.5, 10, 10));
    return m_isUrgentMark;
}

std::shared_ptr<View> QXTodoListCellContentView::commentMessageStatusWindow()
{
    if (!m_commentMessageStatusWindow) {
        // Placed by the screen's width, not the view's. layoutNodeNameLabels uses the same 60
        // points to keep the names clear of the count, so the two must change together.
        m_commentMessageStatusWindow = std::make_shared<View>(Rect(Screen::mainScreen().size().width - 60, 53, 45, 20));
        m_commentMessageStatusWindow->setBackgroundColor(Color::clearColor());
        auto icon = std::make_shared<ImageView>(Rect(0, 3, 20, 14));
        icon->setImage(ImageCatalog::named("icon_communication"));
        m_commentMessageStatusWindow->addSubview(icon);
        m_commentMessageStatusWindow->addSubview(commentMessageCountLabel());
    }
    return m_commentMessageStatusWindow;
}

std::shared_ptr<Label> QXTodoListCellContentView::commentMessageCountLabel()
{
    if (!m_commentMessageCountLabel) {
        m_commentMessageCountLabel = makeLabel(Rect(24, 0, 27, 20), 12);
        m_commentMessageCountLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1.0));
    }
    return m_commentMessageCountLabel;
}

std::shared_ptr<View> QXTodoListCellContentView::unReadMessageMark()
{
    if (!m_unReadMessageMark) {
        // Lies over the icon's upper right corner: the dot covers 15 to 23 across, and the icon
        // ends at 20.
        m_unReadMessageMark = std::make_shared<View>(Rect(15, 2, 8, 8));
        m_unReadMessageMark->setBackgroundColor(QXColorMaker::redFF3B30WithAlpha(1.0));
        m_unReadMessageMark->setCornerRadius(4);
        m_unReadMessageMark->setClipsToBounds(true);
    }
    return m_unReadMessageMark;
}

void QXTodoListCellContentView::refreshWithWFListCellModel(const std::shared_ptr<QXWFListCellModel>& item)
{
    // Held before the null check, so that a null item also clears the old one and a tap on the
    // portrait then opens nothing.
    m_listModel = item;
    if (!item)
        return;

    auto portrait = userPortraitImageView();
    if (!item->creatorPortraitImage().isNull())
        portrait->setImage(item->creatorPortraitImage());
    else {
        // Set before the request, so that a reused row does not show the former creator's face
        // while the new one loads.
        portrait->setImage(ImageCatalog::named("icon_image_default"));
        // The callback refreshes only when an image is there, and that refresh takes the first
        // branch. Without the check, a load that brought nothing would ask again, and so on
        // without end.
        item->getCreatorPortraitImageWithWidth(portrait->frame().width(), qx::weakLambda(this, [](QXTodoListCellContentView& self) {
            // The view shows again whatever item it holds now, which a reused row has changed.
            if (self.listModel() && !self.listModel()->creatorPortraitImage().isNull())
                self.refreshWithWFListCellModel(self.listModel());
        }));
    }

    auto title = titleLabel();
    // Creator A and template B read as A发起的[B], with the middle part in grey.
    title->setAttributedText(m_style.attributedStringFromMarkup(
        item->creatorName().stringValue() + "<Gray>发起的</Gray>[" + item->WFTplName().stringValue() + "]"));
    // A long name of the creator or the template shrinks the title a little rather than cutting
    // off the template, which says what the row is.
    double titleWidth = oneLineWidth(title->attributedText() ? title->attributedText()->string() : std::string(), titleFontSize);
    // Scales the size by label width over text width and rounds down to half a point. With a label
    // of 285, a text of 320 gives 28 * 285 / 320 = 24.9, cut to 24 and halved to 12 points; a text
    // of 400 gives 9.5, which is raised to 11 and may still be cut.
    double titleSize = titleWidth > title->frame().width() ? std::max(smallestTitleFontSize, std::floor(2 * titleFontSize * title->frame().width() / titleWidth) / 2) : titleFontSize;
    title->setFont(Font::systemFontOfSize(titleSize));

    // All optional parts leave first, because a reused row still has those of its last item.
    // layoutNodeNameLabels also tells by the superview whether a name is shown, so a leftover
    // label would take up room.
    perNodeNameLabel()->removeFromSuperview();
    isImportantMark()->removeFromSuperview();
    isUrgentMark()->removeFromSuperview();
    currentNoedeNameLabel()->removeFromSuperview();
    commentMessageStatusWindow()->removeFromSuperview();
    // Removed on its own as well: it sits inside the comment window and would otherwise come back
    // with it for an item without new messages.
    unReadMessageMark()->removeFromSuperview();

    auto status = item->workflowStatus();
    // This picture stays for ended and newly created instances; only the last branch below
    // replaces it.
    std::string stepPicture = "icon_todo_list_status2";
    bool marksValid = true;
    if (status == WorkflowStatus::Completed || status == WorkflowStatus::Terminated) {
        addSubview(currentNoedeNameLabel());
        // An ended instance has no current node, so the middle label carries the end state
        // instead.
        currentNoedeNameLabel()->setText(status == WorkflowStatus::Completed ? "已完成" : "已终止");
        currentNoedeNameLabel()->setTextColor(QXColorMaker::gray999999WithAlpha(1.0));
        marksValid = false;
    } else if (status == WorkflowStatus::Created) {
        addSubview(perNodeNameLabel());
        perNodeNameLabel()->setText("创建");
        perNodeNameLabel()->setTextColor(QXColorMaker::orangeF77E59WithAlpha(1.0));
    } else {
        // Suspended, running, or a status the table does not know: the row shows where it stands.
        addSubview(perNodeNameLabel());
        addSubview(currentNoedeNameLabel());
        stepPicture = item->preNodeIsStartNode().boolValue() ? "icon_todo_list_status0" : "icon_todo_list_status1";
        perNodeNameLabel()->setText(nodeName(item->preNodeName()));
        perNodeNameLabel()->setTextColor(QXColorMaker::green009c63WithAlpha(1.0));
        currentNoedeNameLabel()->setText(nodeName(item->currentNodeName()));
        currentNoedeNameLabel()->setTextColor(QXColorMaker::orangeF77E59WithAlpha(1.0));
    }
    statusImageView()->setImage(QXCommonUtil::image(ImageCatalog::named(stepPicture), statusImageView()->frame().width()));
    if (item->isImportant().boolValue()) {
        isImportantMark()->setImage(ImageCatalog::named(marksValid ? "icon_important_valid" : "icon_important_invalid"));
        addSubview(isImportantMark());
    }
    if (item->isUrgent().boolValue()) {
        isUrgentMark()->setImage(ImageCatalog::named(marksValid ? "icon_urgent_valid" : "icon_urgent_invalid"));
        addSubview(isUrgentMark());
    }
    if (status != WorkflowStatus::Created) {
        addSubview(commentMessageStatusWindow());
        commentMessageCountLabel()->setText(item->msgTotal().stringValue());
        // The dot goes into the comment window and not into the row, so an instance just created,
        // which has no window, shows no dot either.
        if (item->hasNewMsg().boolValue())
            commentMessageStatusWindow()->addSubview(unReadMessageMark());
    }
    // Has to come last, since it measures the texts and checks the superviews set above.
    layoutNodeNameLabels();
}

void QXTodoListCellContentView::layoutNodeNameLabels()
{
    auto previous = perNodeNameLabel();
    auto current = currentNoedeNameLabel();
    // A name that is not in the row counts as an empty text, which leaves the whole band to the
    // other one.
    bool previousShown = previous->superview().get() == this;
    bool currentShown = current->superview().get() == this;
    const std::string previousText = previousShown ? previous->text() : std::string();
    const std::string currentText = currentShown ? current->text() : std::string();

    // The names share the band under the step picture, from its left end to the comment count.
    // The previous node's name starts under the left dot; the current one's is centred under the
    // middle dot, and moves right when the previous name reaches it.
    double pictureWidth = visibleSize().width - 130;
    double left = 60;
    double middle = left + pictureWidth / 2;
    // The smaller limit wins, so the names stay inside a narrow view and also clear of the count.
    // With view and screen both 375 wide, the band runs from 60 to 315 - 8 = 307 and its middle is
    // 182.5.
    double right = std::min(visibleSize().width, Screen::mainScreen().size().width - 60) - nodeNameGap;
    double gap = previousShown && currentShown ? nodeNameGap : 0;

    // Tries seven sizes from 12 down to 9 and takes the first that fits. Steps of a half are exact
    // in floating point, so the last size is reached and not skipped by rounding.
    for (double size = nodeNameFontSize; size >= smallestNodeNameFontSize; size -= nodeNameFontStep) {
        double previousWidth = oneLineWidth(previousText, size);
        double currentWidth = oneLineWidth(currentText, size);
        double currentLeftmost = left + previousWidth + gap;
        // In the band from 60 to 307, names 150 and 60 wide give a centred start of 152.5, but the
        // previous name and gap end at 218, so the current one starts there. If it were 100 wide,
        // the right end would force it back to 207, under 218, and the next smaller size is tried.
        double currentX = std::min(std::max(middle - currentWidth / 2, currentLeftmost), right - currentWidth);
        if (currentX < currentLeftmost || left + previousWidth > right)
            continue;
        Font font = Font::systemFontOfSize(size);
        for (auto& label : { previous, current }) {
            label->setFont(font);
            label->setNumberOfLines(1);
        }
        previous->setFrame({ left, nodeNamesTop, previousWidth, nodeNameLineHeight });
        current->setFrame({ currentX, nodeNamesTop, currentWidth, nodeNameLineHeight });
        return;
    }

    // Too long for one line even in the smallest size: two lines each, the band shared in
    // proportion to the names' lengths, from just under the step picture.
    Font font = Font::systemFontOfSize(smallestNodeNameFontSize);
    double previousWidth = oneLineWidth(previousText, smallestNodeNameFontSize);
    double currentWidth = oneLineWidth(currentText, smallestNodeNameFontSize);
    double room = right - left - gap;
    // With 239 points of room, names 300 and 100 wide get 179 and 60. Rounding down gives the
    // spare fraction to the current name, and the test avoids a division by zero when both are
    // empty.
    double previousShare = previousWidth + currentWidth > 0 ? std::floor(room * previousWidth / (previousWidth + currentWidth)) : 0;
    double top = nodeNamesTop - 3;
    // The height of two lines is measured on a sample text, then capped by what is left of the
    // row: 80 - 52 = 28 at most in a row 80 high.
    double height = std::min(std::ceil(TextLayout::measure("一\n一", font).height), visibleSize().height - top);
    for (auto& label : { previous, current }) {
        label->setFont(font);
        label->setNumberOfLines(2);
    }
    previous->setFrame({ left, top, previousShare, height });
    current->setFrame({ left + previousShare + gap, top, room - previousShare, height });
}

void QXTodoListCellContentView::showUserInfo()
{
    // The item may be gone by the time of the tap, as the view does not own it; then nothing
    // opens.
    if (auto item = listModel())
        pushUserInfoOfUser(item->creator());
}
