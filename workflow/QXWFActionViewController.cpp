/*
 * Presents one workflow action as a card that springs in over a dimmed background picture, and
 * sends the action once its last card is confirmed. The action code picks the first card; split,
 * next-actor and memo cards then follow one another through actionDone, where the tag of the
 * shared Done button tells which step was confirmed. Each step puts its own view in m_body, and
 * closeCard drops the old card before the next is built. Picked lines and actors gather in two
 * dictionaries and become JSON when the memo card is confirmed. The list model must be set before
 * viewDidLoad, the action type before the first appearance.
 */
#include "workflow/QXWFActionViewController.h"

#include "form/model/QXFormDataProcessor.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXSubFormCellModel.h"
#include "form/ui/subform/QXSubFormListTableViewCell.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXHeadScrollView.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/QXFailureAlert.h"
#include "net/QXServerAlertHold.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextView.h"
#include "workflow/QXOrganisationTree.h"
#include "workflow/QXPositionModel.h"
#include "workflow/QXRoleModel.h"
#include "workflow/QXTreeRecords.h"
#include "workflow/QXWFDataInstanceModel.h"
#include "workflow/QXWFDataProcessor.h"
#include "workflow/QXWFListCellModel.h"
#include "workflow/WorkflowActionCode.h"

using namespace qx;

namespace {

Size screenSize() { return Screen::mainScreen().bounds().size; }

// The next-actor choice shows the roles tab first, the positions tab second.
QXTreeType treeOfTab(int64_t index)
{
    return index == 0 ? QXTreeType::Roles : QXTreeType::Positions;
}

// Each tree's table is tagged with its tree.
QXTreeType treeOfTable(const TableView& table)
{
    // A table with any other tag counts as the roles tree, so the table callbacks rule out the
    // split table before they ask here.
    return table.tag() == static_cast<int>(QXTreeType::Positions) ? QXTreeType::Positions : QXTreeType::Roles;
}

// A missing value, a value that is not a string and an empty string all give the fallback.
std::string textOr(const Value& value, const char* fallback)
{
    return value.isString() && !value.stringValue().empty() ? value.stringValue() : std::string(fallback);
}

// The cast is unchecked: the caller must already know that the record is of this type. An id that
// is not a string is turned into text, so that it can serve as a dictionary key.
template<typename Record>
std::string idOf(const QXBaseModel& record)
{
    auto& id = static_cast<const Record&>(record).Id();
    return id.isString() ? id.stringValue() : id.description();
}

// This text is the key of m_selectedActors. Picking, unpicking and marking a row all go through
// here, so the three must keep using the same form of the id. A record that is neither a role nor
// a position gives an empty key.
std::string recordId(const QXBaseModel& record)
{
    if (dynamic_cast<const QXRoleModel*>(&record))
        return idOf<QXRoleModel>(record);
    if (dynamic_cast<const QXPositionModel*>(&record))
        return idOf<QXPositionModel>(record);
    return {};
}

} // namespace

QXWFActionViewController::QXWFActionViewController()
{
    setIsHiddeNavigationBar(*this, true);
    setIsNeedTableView(*this, false);
    setAnimationForTabBar(*this, false);
    setIsNeedCancelAllRequest(*this, false);
}

QXWFActionViewController::~QXWFActionViewController()
{
}

// Without a list model the answer is no. A yes makes viewDidLoad fetch both trees, and puts the
// next-actor card before the memo card for an approval and after the line choice of a split.
bool QXWFActionViewController::choosesNextActors() const
{
    auto item = listModel();
    return item && item->chooseNextNodeActors().boolValue();
}

// When this holds, Done on the next-actor card stays disabled as long as nobody is picked.
bool QXWFActionViewController::forcesNextActors() const
{
    auto item = listModel();
    return item && item->forceChooseNextNodeActors().boolValue();
}

// The memo card is 185 high on a screen 320 wide and grows with the width: 375 / 320 * 185 gives
// about 216.8. The keyboard handlers use the same height to place the card, so all of them change
// together.
double QXWFActionViewController::memoHeight() const
{
    return screenSize().width / 320 * 185;
}

// Text and code are set together, because addSubviews chooses the card by the code alone. A change
// after the first appearance does not swap the card on screen.
void QXWFActionViewController::setActionType(std::string text)
{
    m_actionType = std::move(text);
    m_actionCode = workflowActionCodeFromText(m_actionType);
}

// The list item can rename approval and rejection; the other names are fixed. Save has no name and
// gives an empty string, so callers that build a sentence from the name need their own wording for
// that case.
std::string QXWFActionViewController::actionName(WorkflowActionCode code) const
{
    auto item = listModel();
    switch (code) {
    case WorkflowActionCode::SplitApproval:
        return "分拆审批";
    case WorkflowActionCode::Approve:
        return textOr(item ? item->approveText() : Value(), "同意");
    case WorkflowActionCode::Reject:
        return textOr(item ? item->rejectText() : Value(), "反对");
    case WorkflowActionCode::Veto:
        return "否决";
    case WorkflowActionCode::Recall:
        return "撤回";
    case WorkflowActionCode::Resume:
        return "继续";
    case WorkflowActionCode::Suspend:
        return "挂起";
    case WorkflowActionCode::Terminate:
        return "终止";
    case WorkflowActionCode::Submit:
        return "提交";
    case WorkflowActionCode::Save:
        break;
    }
    return {};
}

void QXWFActionViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    if (choosesNextActors()) {
        // With this empty dictionary in place, getNextActors answers an empty JSON array when
        // nobody is picked; without it, it answers nothing and the request carries an empty value.
        m_selectedActors = Value::dictionary();
        QXOrganisationTree::getAllPositions(qx::weakLambda(this, [](QXWFActionViewController& self, const Value& data, const QXOutcome& outcome) {
            if (!outcome.success()) {
                QXProgressHUD::hudDismiss();
                return;
            }
            self.m_positionDataSource.clear();
            for (auto& record : QXOrganisationTree::packagePositionsData(data, 0, true))
                self.m_positionDataSource.push_back(record);
            // The table counts its rows from the visible list, not from the top records, so this
            // list has to be rebuilt after the source is filled and before the table reloads.
            self.m_visiblePositions = QXTreeRecords::visibleRecords(self.m_positionDataSource);
            self.treeViewOfType(QXTreeType::Positions)->reloadData();
        }));
        // Both trees are asked for at once. Each answer fills its own source, visible list and
        // table, so it does not matter which one comes first. After a failure that tree keeps the
        // rows it had, and only the busy notice goes.
        QXOrganisationTree::getAllRoles(qx::weakLambda(this, [](QXWFActionViewController& self, const Value& data, const QXOutcome& outcome) {
            if (!outcome.success()) {
                QXProgressHUD::hudDismiss();
                return;
            }
            self.m_rolesDataSource.clear();
            for (auto& record : QXOrganisationTree::packageRolesData(data, true))
                self.m_rolesDataSource.push_back(record);
            self.m_visibleRoles = QXTreeRecords::visibleRecords(self.m_rolesDataSource);
            self.treeViewOfType(QXTreeType::Roles)->reloadData();
        }));
    }
    if (isSplitAction()) {
        // The picked lines are kept per field: the key is the field's id, the value an array of
        // line ids. A field without picks has no key, so an empty dictionary means that no line is
        // picked at all.
        m_selectedSplitData = Value::dictionary();
        m_reuseHeadViewDic.clear();
    }
    m_observers.push_back(NotificationCenter::defaultCenter().subscribe(Keyboard::willShowNotification, qx::weakLambda(this, [](QXWFActionViewController& self, const Notification& notice) {
        self.onKeyboardShow(notice.userInfo);
    })));
    m_observers.push_back(NotificationCenter::defaultCenter().subscribe(Keyboard::willHideNotification, qx::weakLambda(this, [](QXWFActionViewController& self, const Notification&) {
        self.onKeyboardHide();
    })));
}

void QXWFActionViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // The screen can appear more than once; a second run would stack another background and start
    // the first card over again.
    if (m_appeared)
        return;
    m_appeared = true;
    Size screen = screenSize();
    m_backgroundView = std::make_shared<ImageView>(Rect(0, 0, screen.width, screen.height));
    m_backgroundView->setImage(m_backgroundImage);
    // The tap recognizer below hangs on this image view, so the view has to accept touches.
    m_backgroundView->setUserInteractionEnabled(true);
    auto dim = std::make_shared<View>(m_backgroundView->bounds());
    dim->setBackgroundColor(QXColorMaker::gray171717WithAlpha(0.3));
    m_backgroundView->addSubview(dim);
    auto tap = std::make_shared<TapGestureRecognizer>(qx::weakLambda(this, [](QXWFActionViewController& self, GestureRecognizer& gesture) {
        // The point is taken in the coordinates of the screen's view, since the card is a direct
        // child of that view and tapAt compares the point with the card's frame.
        self.tapAt(gesture.locationInView(self.view().get()));
    }));
    m_backgroundView->addGestureRecognizer(tap);
    view()->addSubview(m_backgroundView);
    addSubviews();
    view()->setBackgroundColor(Color::whiteColor());
}

// Views.

std::shared_ptr<View> QXWFActionViewController::contentView()
{
    // Any call builds a card when there is none, also right after closeCard has dropped the last
    // one. The title, the buttons and the step bodies live in their own members and move to the
    // new card. The frame given here is only a start for the layout; showContentViewToFrame sets
    // the real one.
    if (!m_contentView) {
        double width = screenSize().width;
        m_contentView = std::make_shared<View>(Rect(15, 110, width - 30, 160));
        m_contentView->setBackgroundColor(QXColorMaker::green3A6746WithAlpha(1));
        m_contentView->setCornerRadius(3);
        m_contentView->setClipsToBounds(true);
        m_contentView->setAutoresizesSubviews(true);
        double cardWidth = width - 30;
        titleLabel()->setFrame(Rect(0, 0, cardWidth, 35));
        titleLabel()->setAutoresizingMask(AutoresizingFlexibleWidth);
        m_contentView->addSubview(titleLabel());
        cancelButton()->setFrame(Rect(0, 0, 30, 30));
        m_contentView->addSubview(cancelButton());
        actionButton()->setFrame(Rect(0, 160 - 45, cardWidth, 45));
        // The flexible top margin keeps the button 45 high at the lower edge while the card
        // changes its height.
        actionButton()->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
        m_contentView->addSubview(actionButton());
    }
    return m_contentView;
}

std::shared_ptr<Button> QXWFActionViewController::cancelButton()
{
    if (!m_cancelButton) {
        m_cancelButton = std::make_shared<Button>();
        m_cancelButton->setImage(ImageCatalog::named("icon_report_ghost_close"));
        // The insets take 15 of the 30 points in each direction, which leaves a 15 by 15 cross in
        // a larger touch area.
        m_cancelButton->setImageEdgeInsets(EdgeInsets { 10, 10, 5, 5 });
        m_cancelButton->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXWFActionViewController& self, Control&) { self.actionCancel(); }));
    }
    return m_cancelButton;
}

std::shared_ptr<Label> QXWFActionViewController::titleLabel()
{
    if (!m_titleLabel) {
        m_titleLabel = std::make_shared<Label>();
        m_titleLabel->setBackgroundColor(Color::clearColor());
        m_titleLabel->setTextColor(QXColorMaker::greenC0F38BWithAlpha(1));
        m_titleLabel->setFont(Font::systemFontOfSize(14));
        m_titleLabel->setTextAlignment(TextAlignment::Center);
    }
    return m_titleLabel;
}

std::shared_ptr<Button> QXWFActionViewController::actionButton()
{
    if (!m_actionButton) {
        m_actionButton = std::make_shared<Button>();
        m_actionButton->setBackgroundColor(Color::whiteColor());
        m_actionButton->titleLabel()->setFont(Font::systemFontOfSize(15));
        m_actionButton->setTitleColor(QXColorMaker::green3A6746WithAlpha(1));
        m_actionButton->setTitleColor(QXColorMaker::gray999999WithAlpha(1), ControlStateDisabled);
        // The submit card sets no tag of its own and relies on this first value. The split, actor
        // and memo steps each overwrite it, and actionDone goes by what it finds.
        m_actionButton->setTag(DonePriority);
        m_actionButton->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXWFActionViewController& self, Control& sender) { self.actionDone(static_cast<Button&>(sender)); }));
    }
    return m_actionButton;
}

std::shared_ptr<TextView> QXWFActionViewController::memoTextView()
{
    if (!m_memoTextView) {
        m_memoTextView = std::make_shared<TextView>();
        m_memoTextView->setFont(Font::systemFontOfSize(13));
        m_memoTextView->setBackgroundColor(Color::whiteColor().withAlpha(0.5));
        m_memoTextView->setEnablesReturnKeyAutomatically(true);
    }
    return m_memoTextView;
}

std::shared_ptr<Button> QXWFActionViewController::importantButton()
{
    if (!m_importantButton) {
        double width = screenSize().width;
        // The two switches share the card without a gap: on a screen 375 wide each is 152.5 wide,
        // this one runs from 20 to 172.5, and the urgent one starts at (375 - 30) / 2 = 172.5.
        double half = (width - 70) / 2;
        m_importantButton = std::make_shared<Button>(Rect(20, 40, half, 65));
        m_importantButton->setBackgroundColor(Color::clearColor());
        m_importantButton->setTitleColor(Color::whiteColor());
        m_importantButton->titleLabel()->setFont(Font::systemFontOfSize(15));
        m_importantButton->setTitle("重要");
        m_importantButton->setImage(ImageCatalog::named("icon_status_unselect"));
        m_importantButton->setImage(ImageCatalog::named("icon_important_valid"), ControlStateSelected);
        double x = (half - 45) / 2;
        // The insets leave a 20 by 20 mark: 65 - 45 in height, and 152.5 - 2 * 53.75 - 25 in
        // width. The extra 25 on one side moves the mark off centre to make room for the title.
        m_importantButton->setImageEdgeInsets(EdgeInsets { 22.5, x, 22.5, x + 25 });
        m_importantButton->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXWFActionViewController& self, Control& sender) { self.statusChange(static_cast<Button&>(sender)); }));
    }
    return m_importantButton;
}

std::shared_ptr<Button> QXWFActionViewController::urgentButton()
{
    if (!m_urgentButton) {
        double width = screenSize().width;
        double half = (width - 70) / 2;
        m_urgentButton = std::make_shared<Button>(Rect((width - 30) / 2, 40, half, 65));
        m_urgentButton->setBackgroundColor(Color::clearColor());
        m_urgentButton->setTitleColor(Color::whiteColor());
        m_urgentButton->titleLabel()->setFont(Font::systemFontOfSize(15));
        m_urgentButton->setTitle("紧急");
        m_urgentButton->setImage(ImageCatalog::named("icon_status_unselect"));
        m_urgentButton->setImage(ImageCatalog::named("icon_urgent_valid"), ControlStateSelected);
        double u = (half - 50) / 2;
        // The same 20 by 20 mark as on the important button, here with 30 instead of 25 set aside
        // for the title.
        m_urgentButton->setImageEdgeInsets(EdgeInsets { 22.5, u, 22.5, u + 30 });
        m_urgentButton->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXWFActionViewController& self, Control& sender) { self.statusChange(static_cast<Button&>(sender)); }));
    }
    return m_urgentButton;
}

std::shared_ptr<QXHeadScrollView> QXWFActionViewController::inviteHeadScrollView()
{
    if (!m_inviteHeadScrollView) {
        m_inviteHeadScrollView = std::make_shared<QXHeadScrollView>(Rect(0, 0, screenSize().width, 200));
        m_inviteHeadScrollView->setHeadBckgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));
        // Handing out a shared pointer to this screen needs the screen to be owned by one already,
        // so this getter must not be called from the constructor.
        auto self = qx::sharedFrom(this);
        m_inviteHeadScrollView->setDataSource(std::static_pointer_cast<QXHeadScrollViewDataSource>(self));
        m_inviteHeadScrollView->setDelegate(std::static_pointer_cast<QXHeadScrollViewDelegate>(self));
    }
    return m_inviteHeadScrollView;
}

std::shared_ptr<TableView> QXWFActionViewController::treeViewOfType(QXTreeType type)
{
    // A reference to the member, so that the table made below is stored in the right field and the
    // next call finds it.
    auto& tree = type == QXTreeType::Positions ? m_positionsTreeView : m_rolesTreeView;
    if (!tree) {
        double width = screenSize().width;
        tree = std::make_shared<TableView>(Rect(0, 0, width, 200), TableViewStyle::Plain);
        // The data source and delegate methods serve both trees and the split table; this tag is
        // how treeOfTable finds the tree again.
        tree->setTag(static_cast<int>(type));
        tree->setBackgroundColor(Color::whiteColor().withAlpha(0.8));
        tree->setSeparatorStyle(TableViewCellSeparatorStyle::SingleLine);
        tree->setTableFooterView(std::make_shared<View>(Rect(0, 0, width, 1)));
        auto self = shared_from_this();
        tree->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
        tree->setTableDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    }
    return tree;
}

// Steps.

void QXWFActionViewController::addSubviews()
{
    Size screen = screenSize();
    auto code = m_actionCode;
    // Approval comes here only when no next actors are to be chosen; otherwise it takes the actor
    // card further down and reaches the memo card from there.
    if (code == WorkflowActionCode::Reject || code == WorkflowActionCode::Veto || code == WorkflowActionCode::Recall
        || code == WorkflowActionCode::Resume || code == WorkflowActionCode::Suspend || code == WorkflowActionCode::Terminate
        || (code == WorkflowActionCode::Approve && !choosesNextActors())) {
        // Has to be set before addMemoSubviews, which takes the title, the first memo text and the
        // button title from it.
        m_actionResult = code;
        addMemoSubviews();
        double M = memoHeight();
        // The card takes 0.382 of the free height above it: on a 375 by 667 screen the memo card
        // is 216.8 high and starts at (667 - 216.8) * 0.382, about 172.
        showContentViewToFrame(Rect(15, (screen.height - M) * 0.382, screen.width - 30, M));
    } else if (code == WorkflowActionCode::SplitApproval) {
        // A split approval is sent as an approval with the picked lines.
        m_actionResult = WorkflowActionCode::Approve;
        addSplitSubViews();
        showContentViewToFrame(Rect(0, 20, screen.width, screen.height - 20));
    } else if (code == WorkflowActionCode::Approve) {
        m_actionResult = code;
        addInvitSubviews();
        showContentViewToFrame(Rect(0, 20, screen.width, screen.height - 20));
    } else if (code == WorkflowActionCode::Submit) {
        // Submit sets neither m_actionResult nor a body: it is sent by the priority branch of
        // actionDone, which reads only the two switches.
        addSubmitSubviews();
        showContentViewToFrame(Rect(15, (screen.height - 150) * 0.382, screen.width - 30, 150));
    } else {
        // Codes without a card of their own: a tap anywhere closes the sheet.
        showContentViewToFrame(Rect());
    }
}

void QXWFActionViewController::addSubmitSubviews()
{
    titleLabel()->setText("您可以为本流程设置优先级");
    actionButton()->setTitle("提交");
    // The switches go straight into the card at fixed frames. They fill 40 to 105, just between
    // the 35 high title and the button that starts at 150 - 45 = 105, so the card height of 150
    // and these frames belong together.
    contentView()->addSubview(importantButton());
    contentView()->addSubview(urgentButton());
}

void QXWFActionViewController::addMemoSubviews()
{
    if (m_inviteHeadScrollView)
        m_inviteHeadScrollView->removeFromSuperview();
    if (m_splitTableView)
        m_splitTableView->removeFromSuperview();
    actionButton()->setTag(DoneMemo);
    std::string name = m_actionResult ? actionName(*m_actionResult) : std::string();
    titleLabel()->setText(name + " - 请输入您的意见");
    // The memo starts out as the name of the action, so a user who types nothing sends for example
    // "同意" as the opinion. Each time the memo step is set up, the text is put back to that name.
    memoTextView()->setText(name);
    actionButton()->setTitle(name);
    actionButton()->setEnabled(true);
    m_body = memoTextView();
}

void QXWFActionViewController::addInvitSubviews()
{
    // Picks can already exist when the step is set up, so the state is worked out from the
    // dictionary. When actors are optional the button keeps its state.
    if (forcesNextActors())
        actionButton()->setEnabled(m_selectedActors && m_selectedActors->count() > 0);
    titleLabel()->setText("请指定下一节点执行者");
    actionButton()->setTitle("完成");
    actionButton()->setTag(DoneActors);
    m_body = inviteHeadScrollView();
}

void QXWFActionViewController::showContentViewToFrame(const Rect& frame)
{
    // A new card starts fresh: taps beside it close the sheet again, and onKeyboardHide may move
    // it again.
    m_actionStart = false;
    m_cardLeaving = false;
    auto card = contentView();
    // The card gets its final size at once, but starts 10 points above the upper screen edge: one
    // 216.8 high begins at -226.8 and only its position is animated. The body and the buttons
    // below can therefore be laid out for the final size.
    card->setFrame(Rect(frame.x(), -10 - frame.height(), frame.width(), frame.height()));
    // The step's body fills the card between the title and the Done button.
    if (m_body) {
        // The 80 is the title's 35 plus the button's 45. The lower bound of 0 keeps a card of less
        // than 80 from giving the body a negative height.
        m_body->setFrame(Rect(0, 35, frame.width(), std::max(0.0, frame.height() - 80)));
        m_body->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        card->addSubview(m_body);
    }
    titleLabel()->setFrame(Rect(0, 0, frame.width(), 35));
    actionButton()->setFrame(Rect(0, frame.height() - 45, frame.width(), 45));
    view()->addSubview(card);
    View::animateWithSpring(0.3, 0.2, 0.3, 0.6, AnimationOptionNone, [card, frame] { card->setFrame(frame); });
}

// Shrinks the card to a 20 by 20 spot above the upper edge, in the middle, and runs the next step
// only when the animation has ended. By then the old card is detached and forgotten, so the step's
// first call to contentView builds a new one.
void QXWFActionViewController::closeCard(std::function<void()> then)
{
    auto card = contentView();
    Size screen = screenSize();
    Rect target((screen.width - 20) / 2, -30, 20, 20);
    View::animate(0.4, [card, target] { card->setFrame(target); }, qx::weakLambda(this, [then = std::move(then)](QXWFActionViewController& self, bool) {
        self.m_contentView->removeFromSuperview();
        if (self.m_body)
            self.m_body->removeFromSuperview();
        // The next step gets a new card holding the same title, buttons and bodies.
        self.m_contentView.reset();
        // Has to come last: the step may show a card at once, and a reset after it would throw
        // that new card away.
        then();
    }));
}

void QXWFActionViewController::actionDone(Button& button)
{
    // Both flags must be set before the editing ends. The keyboard going down calls
    // onKeyboardHide, which would otherwise pull the leaving card back to its place; m_actionStart
    // keeps a tap from cancelling a step that is under way.
    m_actionStart = true;
    m_cardLeaving = true;
    view()->endEditing(true);
    auto tag = static_cast<DoneTag>(button.tag());
    // The members are read instead of the getters, so a switch that was never shown counts as off
    // and is not created here.
    bool important = m_importantButton && m_importantButton->isSelected();
    bool urgent = m_urgentButton && m_urgentButton->isSelected();
    // Read now and carried into the closure as a copy, because the step runs only after the card
    // has gone. The getter creates an empty text view on steps that have no memo; only the memo
    // step uses the text.
    std::string memo = memoTextView()->text();
    closeCard(qx::weakLambda(this, [tag, important, urgent, memo](QXWFActionViewController& self) {
        auto processor = self.dataProcessor();
        Size screen = screenSize();
        switch (tag) {
        case DonePriority:
            if (!processor)
                return;
            QXProgressHUD::hudExecutingWithTitle("正在提交", true);
            // A submit reads no instance again, so finished gets neither a step taken nor a
            // standing item and can only end in success or in a failure notice.
            processor->saveWFWithStatus(QXWFDataProcessor::SaveMode::Submit, important, urgent, qx::weakLambda(&self, [](QXWFActionViewController& self, const QXOutcome& outcome) {
                self.finished(outcome, std::nullopt, nullptr, "提交失败");
            }));
            break;
        case DoneMemo: {
            if (!processor)
                return;
            QXProgressHUD::hudExecutingWithTitle("正在执行", true);
            // Should the answer be lost, the instance read again may show the step taken: then the
            // sender's "提交结果未知" is no longer true, and the tap is told once, as carried out.
            self.m_alertHold = std::make_unique<QXServerAlertHold>();
            auto actors = self.getNextActors();
            auto done = QXWFDataProcessor::WFActionFinishedBlock(qx::weakLambda(&self, [](QXWFActionViewController& self, const QXOutcome& outcome, const QXWFDataProcessor::InstanceReading& reading) {
                self.finished(outcome, reading.ownStepTaken, reading.standing, "执行失败");
            }));
            // For a split this is the text of the approval, since addSubviews stored Approve as
            // the result. What makes it a split is the other call below, which also carries the
            // picked lines.
            std::string result = self.m_actionResult ? workflowActionCodeText(*self.m_actionResult) : std::string();
            if (self.isSplitAction())
                processor->splitAndUpdateWFStatusWithActionResult(result, memo, Value(self.getSplitData()), actors ? Value(*actors) : Value(), done);
            else
                processor->updateWFStatusWithActionResult(result, memo, actors ? Value(*actors) : Value(), done);
            break;
        }
        case DoneSplit:
            // After the lines are picked, the actor card comes next when the item asks for one;
            // otherwise the memo card follows directly. Nothing is sent yet in either case.
            if (self.choosesNextActors()) {
                self.m_body.reset();
                self.addInvitSubviews();
                self.showContentViewToFrame(Rect(0, 20, screen.width, screen.height - 20));
                break;
            }
            self.addMemoSubviews();
            self.showContentViewToFrame(Rect(15, 110, screen.width - 30, self.memoHeight()));
            break;
        case DoneActors:
            self.addMemoSubviews();
            self.showContentViewToFrame(Rect(15, 110, screen.width - 30, self.memoHeight()));
            break;
        }
    }));
}

// Ends a request in one of three ways: a success closes the sheet and the screen beneath it; a
// failure whose step is found taken closes only the sheet with a notice; any other failure is
// told, and the sheet closes by itself after a delay.
void QXWFActionViewController::finished(const QXOutcome& outcome, std::optional<WorkflowActionCode> ownStepTaken,
    const std::shared_ptr<QXWFListCellModel>& standing, const std::string& failureTitle)
{
    // Moved out of the member, so the hold ends with this call at the latest. It is null after a
    // submit, which sets none.
    auto alerts = std::move(m_alertHold);
    if (outcome.success()) {
        QXProgressHUD::hudDismiss();
        popActionViewController();
        return;
    }
    // The action is named by the item the sheet was opened with, before the instance screen takes
    // the one read again.
    std::string taken = ownStepTaken ? actionName(*ownStepTaken) : std::string();
    // Both checks are needed: there is no item when nothing was read again, and the opener may
    // have set no callback.
    if (standing && m_instanceReadAgain)
        m_instanceReadAgain(standing);
    if (ownStepTaken) {
        // The history shows the step the user asked for, taken by the server although its answer
        // was lost (or before this request came): that is no failure, and the sheet has nothing
        // more to offer.
        if (alerts)
            alerts->takeAlerts();
        QXProgressHUD::hudDismiss();
        // The notice reads for example "同意已执行"; a step without a name is called "操作" instead.
        QXProgressHUD::alertWithTitle(Value((taken.empty() ? std::string("操作") : taken) + "已执行"), Value());
        if (navigationController())
            navigationController()->popViewControllerAnimated(false);
        return;
    }
    // What the sender said is the user's to see now.
    alerts.reset();
    // A refusal says why. After a lost or unreadable answer the sender has said that the action may
    // have been carried out (claiming a failure would invite a second one), and it has told of a
    // transport failure itself: the busy notice goes without a second alert.
    if (!QXFailureAlert::showUnlessTold(failureTitle, outcome))
        QXProgressHUD::hudDismiss();
    // The check inside is needed because the sheet may have left its navigation stack while the
    // delay ran.
    DispatchQueue::main()->asyncAfter(failureCloseDelay, qx::weakLambda(this, [](QXWFActionViewController& self) {
        if (self.navigationController())
            self.navigationController()->popViewControllerAnimated(false);
    }));
}

void QXWFActionViewController::popActionViewController()
{
    Size screen = screenSize();
    Rect target((screen.width - 20) / 2, -30, 20, 20);
    auto background = m_backgroundView;
    auto weakSelf = qx::weakFrom(this);
    auto close = qx::weakOrNull(weakSelf, [](const std::shared_ptr<QXWFActionViewController>& self, bool) {
        auto* navigation = self ? self->navigationController() : nullptr;
        if (!navigation)
            return;
        const auto& stack = navigation->viewControllers();
        // With three or more screens the sheet and the one below it both go: in a stack of list,
        // instance, sheet, the index 3 - 3 = 0 leads back to the list.
        if (stack.size() >= 3) {
            navigation->popToViewController(stack[stack.size() - 3], false);
            return;
        }
        // The instance screen is the root of its own stack: closing the stack closes both.
        navigation->dismissViewControllerAnimated(true);
    });
    // Without a background there is nothing to animate, so the closing step runs at once. Its flag
    // is not read.
    if (background)
        View::animate(0.6, [background, target] { background->setFrame(target); }, close);
    else
        close(true);
}

void QXWFActionViewController::actionCancel()
{
    // Set before the editing ends for the same reason as in actionDone: the hiding keyboard must
    // not move a card that is on its way out.
    m_cardLeaving = true;
    view()->endEditing(true);
    Size screen = screenSize();
    auto card = contentView();
    // A cancelled card drops below the lower edge, while a confirmed one leaves at the top. The
    // sheet is popped without animation only after the card has gone, and the screen beneath it
    // stays.
    View::animate(0.2, [card, screen] { card->setFrame(Rect(15, screen.height, screen.width - 30, 160)); }, qx::weakLambda(this, [](QXWFActionViewController& self, bool) {
        if (self.navigationController())
            self.navigationController()->popViewControllerAnimated(false);
    }));
}

void QXWFActionViewController::tapAt(const Point& point)
{
    // Only a tap beside an idle card cancels. While a step is under way or the keyboard is up,
    // m_actionStart is set and the tap just ends the editing.
    if (!m_actionStart && !contentView()->frame().contains(point)) {
        actionCancel();
        return;
    }
    view()->endEditing(true);
}

void QXWFActionViewController::statusChange(Button& button)
{
    button.setSelected(!button.isSelected());
}

void QXWFActionViewController::onKeyboardShow(const Value& userInfo)
{
    Value end = userInfo.get(Keyboard::frameEndKey);
    double k = end.get("height").doubleValue();
    double H = screenSize().height;
    double M = memoHeight();
    // 0.618 is the rest of 0.382, so this is the room below a memo card in its normal place. On a
    // 375 by 667 screen it is about 278: a keyboard of 258 leaves the card alone, one of 300 lifts
    // it by 300 - 278 + 20 = 42, which leaves a gap of 20 above the keyboard.
    if (k > (H - M) * 0.618) {
        auto card = contentView();
        double lift = k - (H - M) * 0.618 + 20;
        Rect frame = card->frame();
        View::animate(0.2, [card, frame, lift, M] { card->setFrame(Rect(frame.x(), frame.y() - lift, frame.width(), M)); });
    }
    // Done and the cancel button keep answering: a click on either acts at once, on the card where
    // the user sees it, and the keyboard goes down with it. A tap beside the card only ends the
    // editing while the keyboard is up.
    m_actionStart = true;
}

void QXWFActionViewController::onKeyboardHide()
{
    // closeCard or actionCancel is already moving the card, and a second animation would bring it
    // back.
    if (m_cardLeaving)
        return;
    m_actionStart = false;
    auto card = contentView();
    double H = screenSize().height;
    double M = memoHeight();
    Rect frame = card->frame();
    // The place is worked out anew, not restored: a memo card first shown at 110 after an earlier
    // step also comes to rest at 0.382 of the free height.
    View::animate(0.2, [card, frame, H, M] { card->setFrame(Rect(frame.x(), (H - M) * 0.382, frame.width(), M)); });
}

// Split lines.

std::shared_ptr<QXFormFieldCellModel> QXWFActionViewController::splitFieldOfSection(long section) const
{
    // Each section stands for one entry of the item's split fields, and that entry is the id under
    // which the main form keeps the field. A missing item, processor or form, a section out of
    // range and an unknown id all give null, which the callers have to expect.
    auto item = listModel();
    auto processor = dataProcessor();
    if (!item || !processor || section < 0)
        return nullptr;
    const Value& fields = item->splitItemListFields();
    if (static_cast<size_t>(section) >= fields.count())
        return nullptr;
    auto main = processor->mainFormDataInstance();
    auto form = main ? main->objFormData() : nullptr;
    if (!form || !form->formDicWithFieldId())
        return nullptr;
    auto& map = *form->formDicWithFieldId();
    auto found = map.find(fields.at(static_cast<size_t>(section)).stringValue());
    return found == map.end() ? nullptr : found->second;
}

std::shared_ptr<QXSubFormCellModel> QXWFActionViewController::splitLineAt(const IndexPath& indexPath) const
{
    auto field = splitFieldOfSection(indexPath.section);
    if (!field || indexPath.row < 0)
        return nullptr;
    auto lines = field->subFormLines();
    // A row beyond the field's lines gives null instead of reading past the end; the callers skip
    // the row or give it no height.
    return static_cast<size_t>(indexPath.row) < lines.size() ? lines[static_cast<size_t>(indexPath.row)] : nullptr;
}

std::shared_ptr<TableView> QXWFActionViewController::splitTableView()
{
    if (!m_splitTableView) {
        double width = screenSize().width;
        m_splitTableView = std::make_shared<TableView>(Rect(0, 0, width, 200), TableViewStyle::Plain);
        // The split table shares its callbacks with the two trees, and each callback tests this
        // tag first.
        m_splitTableView->setTag(static_cast<int>(splitTableTag));
        m_splitTableView->setBackgroundColor(Color::whiteColor().withAlpha(0.8));
        m_splitTableView->setSeparatorColor(QXColorMaker::grayD9D9D9WithAlpha(1));
        m_splitTableView->setTableFooterView(std::make_shared<View>());
        auto self = shared_from_this();
        m_splitTableView->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
        m_splitTableView->setTableDelegate(std::static_pointer_cast<TableViewDelegate>(self));
        // Every row shows its own selection mark, so the table picks several rows without an
        // editing mode of its own.
        m_splitTableView->setAllowsMultipleSelection(true);
    }
    return m_splitTableView;
}

void QXWFActionViewController::addSplitSubViews()
{
    titleLabel()->setText("请选择数据进行分拆");
    actionButton()->setTitle("完成");
    actionButton()->setTag(DoneSplit);
    // Nothing is picked at first, so there is nothing to split. Selecting a row enables the
    // button, and deselecting the last picked one disables it again.
    actionButton()->setEnabled(false);
    m_body = splitTableView();
}

std::string QXWFActionViewController::getSplitData() const
{
    auto item = listModel();
    auto processor = dataProcessor();
    auto main = processor ? processor->mainFormDataInstance() : nullptr;
    Value lists = Value::array();
    if (item) {
        // Every split field gets an entry, picked or not. With fields f1 and f2 and lines a and b
        // picked in f1, the list holds f1 with [a, b] and f2 with the text "[]".
        for (auto& field : item->splitItemListFields().items()) {
            Value picked = m_selectedSplitData.get(field.stringValue());
            // A field without picks carries the two-character text "[]", as the server reads it.
            lists.append(Value::dictionary({ { "ItemListFieldId", field }, { "ItemListSubFields", picked.isArray() ? picked : Value("[]") } }));
        }
    }
    Value root = Value::dictionary({ { "wfInstanceId", item ? item->Id() : Value() }, { "FormTplId", main ? main->objTplId() : Value() },
        { "InstanceId", main ? main->objDataInstanceId() : Value() }, { "FormItemListDatas", lists } });
    return root.toJSON();
}

long QXWFActionViewController::numberOfSectionsInTableView(TableView& table)
{
    if (table.tag() != splitTableTag)
        return 1;
    auto item = listModel();
    // One section for each split field, in the order of the list, so a section number can be used
    // directly as an index in splitFieldOfSection.
    return item ? static_cast<long>(item->splitItemListFields().count()) : 0;
}

std::optional<double> QXWFActionViewController::tableViewHeightForHeaderInSection(TableView& table, long)
{
    if (table.tag() != splitTableTag)
        return std::nullopt;
    return splitHeaderHeight;
}

std::shared_ptr<View> QXWFActionViewController::tableViewViewForHeaderInSection(TableView& table, long section)
{
    if (table.tag() != splitTableTag)
        return nullptr;
    auto field = splitFieldOfSection(section);
    if (!field)
        return nullptr;
    std::string key = "section" + std::to_string(section);
    // Header labels are kept by section number and used again. The lookup adds an empty entry the
    // first time, which the block below fills through the reference.
    auto& label = m_reuseHeadViewDic[key];
    if (!label) {
        label = std::make_shared<Label>(Rect(0, 0, view()->bounds().width(), splitHeaderHeight));
        label->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));
        label->setFont(Font::systemFontOfSize(14));
        label->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    }
    // Set on each call, also for a label used before, so the header follows the field's present
    // caption. The two spaces indent the text.
    label->setText("  " + (field->caption().isString() ? field->caption().stringValue() : std::string()));
    return label;
}

void QXWFActionViewController::tableViewDidDeselectRow(TableView& table, const IndexPath& indexPath)
{
    if (table.tag() != splitTableTag)
        return;
    auto field = splitFieldOfSection(indexPath.section);
    auto line = splitLineAt(indexPath);
    if (!field || !line)
        return;
    std::string fieldId = field->Id().stringValue();
    Value picked = m_selectedSplitData.get(fieldId);
    if (picked.isArray()) {
        // The picks are rebuilt without this line: [a, b] without a becomes [b]. When the last one
        // goes the key goes too, because the check at the end takes an empty dictionary to mean
        // that no field has a pick left.
        Value kept = Value::array();
        for (auto& id : picked.items()) {
            if (id != line->Id())
                kept.append(id);
        }
        if (kept.count() > 0)
            m_selectedSplitData.set(fieldId, kept);
        else
            m_selectedSplitData.remove(fieldId);
    }
    if (m_selectedSplitData.count() == 0)
        actionButton()->setEnabled(false);
}

// Next actors.

std::optional<std::string> QXWFActionViewController::getNextActors() const
{
    // No dictionary means that no choice was offered, which is not the same as a choice left
    // empty: the first gives nothing, the second an empty JSON array. The entries are sent as
    // didSelectCell stored them, without their keys.
    if (!m_selectedActors)
        return std::nullopt;
    Value entries = Value::array();
    for (auto& key : m_selectedActors->keys())
        entries.append(m_selectedActors->get(key));
    return entries.toJSON();
}

std::shared_ptr<View> QXWFActionViewController::headScrollViewHeadCellViewForHeadAtIndex(QXHeadScrollView&, int64_t index)
{
    double width = screenSize().width;
    auto label = std::make_shared<Label>(Rect(0, 0, width / 2, 40));
    label->setBackgroundColor(Color::clearColor());
    label->setFont(Font::systemFontOfSize(width > 380 ? 16 : 14));
    label->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    label->setTextAlignment(TextAlignment::Center);
    // The order must match treeOfTab, which maps index 0 to the roles and the rest to the
    // positions.
    label->setText(index == 0 ? "角色" : "岗位");
    return label;
}

std::shared_ptr<View> QXWFActionViewController::headScrollViewContentCellViewForContentAtIndex(QXHeadScrollView&, int64_t index)
{
    return treeViewOfType(treeOfTab(index));
}

std::optional<double> QXWFActionViewController::headScrollViewWidthForHeadCellAtIndex(QXHeadScrollView& strip, int64_t)
{
    return strip.bounds().width() / 2;
}

void QXWFActionViewController::headScrollView(QXHeadScrollView&, int64_t index)
{
    // didSelectCell reads m_treeType to settle the actor type, so it has to follow the tab. The
    // reload works out the marks again from the picks made so far.
    m_treeType = treeOfTab(index);
    treeViewOfType(m_treeType)->reloadData();
}

// Gives a reference, because tableViewDidSelectRow writes the rebuilt list back through it.
std::vector<std::shared_ptr<QXBaseModel>>& QXWFActionViewController::rowsOfTree(QXTreeType type)
{
    return type == QXTreeType::Positions ? m_visiblePositions : m_visibleRoles;
}

long QXWFActionViewController::tableViewNumberOfRowsInSection(TableView& table, long section)
{
    if (table.tag() == splitTableTag) {
        auto field = splitFieldOfSection(section);
        // Deleted lines are counted too, so row numbers keep matching the positions in the field's
        // lines; tableViewHeightForRow hides such lines instead.
        return field ? static_cast<long>(field->value().count()) : 0;
    }
    return static_cast<long>(rowsOfTree(treeOfTable(table)).size());
}

std::optional<double> QXWFActionViewController::tableViewHeightForRow(TableView& table, const IndexPath& indexPath)
{
    if (table.tag() == splitTableTag) {
        auto line = splitLineAt(indexPath);
        // A deleted line stays in the list but takes no room.
        if (!line || line->dataDic().get("Action").stringValue() == "delete")
            return 0.0;
        // Adds 8 points to the line's own height: a line of 60 gets a row of 68.
        return line->height() + 8;
    }
    auto& rows = rowsOfTree(treeOfTable(table));
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= rows.size())
        return std::nullopt;
    return QXTreeRecords::rowHeight(*rows[static_cast<size_t>(indexPath.row)]);
}

std::shared_ptr<TableViewCell> QXWFActionViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    if (table.tag() == splitTableTag) {
        auto row = std::dynamic_pointer_cast<QXSubFormListTableViewCell>(table.dequeueReusableCell(splitReuseIdentifier));
        if (!row)
            row = std::make_shared<QXSubFormListTableViewCell>(TableViewCellStyle::Subtitle, splitReuseIdentifier);
        row->setIsDeleting(true);
        row->refreshWithSubFormModel(splitLineAt(indexPath), splitFieldOfSection(indexPath.section));
        return row;
    }
    auto cell = std::dynamic_pointer_cast<QXTreeTableViewCell>(table.dequeueReusableCell(reuseIdentifier));
    if (!cell) {
        cell = std::make_shared<QXTreeTableViewCell>(TableViewCellStyle::Subtitle, reuseIdentifier);
        // Set only when a cell is made; a cell that is used again still has this screen as its
        // delegate. Through it the cell reports picks to didSelectCell and didDeselectCell.
        cell->setDelegate(qx::sharedFrom(this));
    }
    auto& rows = rowsOfTree(treeOfTable(table));
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= rows.size())
        return cell;
    auto& record = rows[static_cast<size_t>(indexPath.row)];
    // The mark is derived from m_selectedActors each time a cell is filled, so it survives folding
    // and a change of tab. It must be set before refreshUIWithModel shows the record. Records with
    // the same id share one pick and one mark.
    QXTreeRecords::setSelected(*record, m_selectedActors && !m_selectedActors->get(recordId(*record)).isNoneOrNull());
    cell->setTreeType(treeOfTable(table));
    cell->refreshUIWithModel(record);
    return cell;
}

void QXWFActionViewController::tableViewDidSelectRow(TableView& table, const IndexPath& indexPath)
{
    if (table.tag() == splitTableTag) {
        auto field = splitFieldOfSection(indexPath.section);
        auto line = splitLineAt(indexPath);
        if (!field || !line)
            return;
        if (line->dataDic().get("Action").stringValue() == "delete") {
            // A deleted line has no room on screen and cannot be picked.
            table.deselectRow(indexPath, false);
            return;
        }
        std::string fieldId = field->Id().stringValue();
        Value picked = m_selectedSplitData.get(fieldId);
        // The first pick in a field finds no array yet. The set below then stores the new one
        // under the field's id.
        if (!picked.isArray())
            picked = Value::array();
        picked.append(line->Id());
        m_selectedSplitData.set(fieldId, picked);
        actionButton()->setEnabled(true);
        return;
    }
    // A tap on a tree row only folds or unfolds it; picking an actor comes through the cell's
    // delegate calls. The row is deselected at once so that no highlight stays.
    table.deselectRow(indexPath, false);
    auto& rows = rowsOfTree(treeOfTable(table));
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= rows.size())
        return;
    // When the record did not fold or unfold, the visible list is still right and the table is
    // left alone.
    if (!QXTreeRecords::toggle(*rows[static_cast<size_t>(indexPath.row)]))
        return;
    // Rebuilt from the top records of the same tree and written through the reference into the
    // list the table counts from, so it has to happen before the reload.
    rows = QXTreeRecords::visibleRecords(treeOfTable(table) == QXTreeType::Positions ? m_positionDataSource : m_rolesDataSource);
    table.reloadData();
}

void QXWFActionViewController::didSelectCell(QXTreeTableViewCell&, const std::shared_ptr<QXBaseModel>& record)
{
    if (!m_selectedActors)
        m_selectedActors = Value::dictionary();
    // The type is 6 unless the roles tree is shown and the record is a role model whose isRole()
    // is false; that one gets 7. A position record inside the roles tree keeps 6.
    int64_t actorType = 6;
    if (m_treeType != QXTreeType::Positions) {
        if (auto role = std::dynamic_pointer_cast<QXRoleModel>(record); role && !role->isRole())
            actorType = 7;
    }
    std::string id = recordId(*record);
    // Stored by id, so picking the same record again replaces its entry instead of adding a
    // second. A record "12" of type 7 is kept under "12" with CompositeId "12" and ActorType 7.
    m_selectedActors->set(id, Value::dictionary({ { "CompositeId", id }, { "ActorType", actorType } }));
    actionButton()->setEnabled(true);
}

void QXWFActionViewController::didDeselectCell(QXTreeTableViewCell&, const std::shared_ptr<QXBaseModel>& record)
{
    if (!m_selectedActors)
        return;
    m_selectedActors->remove(recordId(*record));
    // Without any pick left, Done is disabled only when the item demands a choice. Where the
    // choice is optional the button stays as it is, and the user can go on with nobody picked.
    if (m_selectedActors->count() > 0)
        actionButton()->setEnabled(true);
    else if (forcesNextActors())
        actionButton()->setEnabled(false);
}
