/*
 * Shows one workflow instance, or a new one, as a strip of tabs: its data objects, then its
 * history and its chart. The shared data processor loads the data first; only a successful load
 * builds the menu, the buttons and the tabs from the list item and the rights. Menu and button
 * taps end in a save, a focus request or a pushed action sheet. When the sheet reads the instance
 * again and its standing differs, the data is reloaded, the built parts are removed and built
 * anew. Leaving goes through a check for unsaved edits.
 */
#include "workflow/QXWFDataViewController.h"

#include "form/ui/screen/QXUnknownSaveAlert.h"
#include "foundation/QXAlertView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXFirstUseGuide.h"
#include "foundation/QXHeadScrollView.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXPopMenu.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXScreenRegistry.h"
#include "foundation/QXUIFactory.h"
#include "foundation/QXViewLifecycle.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/FocusTplType.h"
#include "net/QXFailureAlert.h"
#include "net/QXInternetConnecter.h"
#include "net/QXRoleActionModel.h"
#include "net/QXSessionState.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"
#include "workflow/QXWFActionViewController.h"
#include "workflow/QXWFChartView.h"
#include "workflow/QXWFDataInstanceModel.h"
#include "workflow/QXWFDataInstanceView.h"
#include "workflow/QXWFDataProcessor.h"
#include "workflow/QXWFHistoryView.h"
#include "workflow/WFDataObjectType.h"
#include "workflow/WorkflowActionCode.h"
#include "workflow/WorkflowStatus.h"

#include <cstdio>
#include <initializer_list>

using namespace qx;

namespace {

Size dataScreenSize() { return Screen::mainScreen().size(); }


// A value that is not a string gives an empty text, so callers can pass optional fields straight
// to titles and labels.
std::string dataText(const Value& value) { return value.isString() ? value.stringValue() : std::string(); }

// Whether two list items of one instance offer the same: its node, status and the user's part there.
bool sameStanding(const QXWFListCellModel& shown, const QXWFListCellModel& read)
{
    // Only what decides the menu, the buttons and the node's data is compared. A new title or
    // button text alone counts as the same standing, and showStanding then keeps the screen as it
    // is.
    return shown.currentNodeId() == read.currentNodeId() && shown.workflowStatus() == read.workflowStatus()
        && shown.isTask().boolValue() == read.isTask().boolValue() && shown.isStartNode().boolValue() == read.isStartNode().boolValue()
        && shown.createdByMyself().boolValue() == read.createdByMyself().boolValue() && shown.control().boolValue() == read.control().boolValue()
        && shown.veto().boolValue() == read.veto().boolValue() && shown.canSplitFormData().boolValue() == read.canSplitFormData().boolValue();
}

} // namespace

QXWFDataViewController::QXWFDataViewController()
{
    setIsNeedTableView(*this, false);
    setForbidNavSlideBack(*this, true);
    setIsNeedCancelAllRequest(*this, false);
    setNeedFirstShowGuide(*this, true);
}

QXWFDataViewController::~QXWFDataViewController() = default;

// Created on first use and then shared by the tabs, the history, the chart and the action sheet.
// The template id is handed over only at creation, so m_wfTplId has to be set before the first
// call.
std::shared_ptr<QXWFDataProcessor> QXWFDataViewController::dataProcessor()
{
    if (!m_dataProcessor) {
        m_dataProcessor = QXWFDataProcessor::create();
        m_dataProcessor->setWFTplId(m_wfTplId);
    }
    return m_dataProcessor;
}

// Reads the member directly instead of calling dataProcessor(), so that asking does not create a
// processor. Without one nothing was loaded, and nothing can have been edited. The first modified
// object settles the answer.
bool QXWFDataViewController::isModify() const
{
    if (!m_dataProcessor)
        return false;
    for (auto& object : m_dataProcessor->dataInstanceObjs()) {
        if (object && object->isModify())
            return true;
    }
    return false;
}

// Starts the load and the focus query side by side; the tabs and the menu wait for the load to
// succeed. The back button is wired up at once, so the user can leave during a slow load or after
// a failed one.
void QXWFDataViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    auto bar = ownBarWithTable(*this);
    bar->showProgress();
    auto processor = dataProcessor();
    // Title, instance and node have to be set before the load starts. Without a list item, title
    // and node are passed as empty values.
    processor->setWfTitle(m_wfListModel ? m_wfListModel->title() : Value());
    processor->setWfInstanceId(m_wfInstanceId);
    processor->setCurrentNodeId(m_wfListModel ? m_wfListModel->currentNodeId() : Value());
    processor->loadWFDataWithFinishedBlock(qx::weakLambda(this, [](QXWFDataViewController& self, const QXOutcome& outcome) {
        if (auto bar = customNavigationBar(self))
            bar->hideProgress();
        if (!outcome.success()) {
            // Nothing is built; the user learns why (once: a transport failure the sender has told)
            // and leaves with the back button.
            QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
            return;
        }
        self.createUI();
        self.showGuideIfNeeded();
    }));
    // Only an instance that has an id can be in focus. The answer may arrive before or after
    // createUI: setFocused changes the one item that focusItem keeps, and the menu holds that same
    // object. Only a positive answer is applied, since the item starts as not focused.
    if (!m_wfInstanceId.isNoneOrNull()) {
        QXInternetConnecter::checkIsFocusWithTplType(focusTplTypeValue(FocusTplType::Workflow), m_wfTplId, m_wfInstanceId, Value(),
            qx::weakLambda(this, [](QXWFDataViewController& self, bool focused, const QXOutcome&) {
                if (focused)
                    self.setFocused(true);
            }));
    }
    if (auto back = bar->leftButton()) {
        back->setImage(ImageCatalog::named("icon_close_filter"));
        back->addTarget(this, "backAction:", ControlEventTouchUpInside, qx::weakLambda(this, [](QXWFDataViewController& self, Control& sender) { self.backAction(static_cast<Button&>(sender)); }));
    }
}

void QXWFDataViewController::viewDidAppear(bool animated)
{
    // Passes the appearance on to the data tab last shown, for instance on return from a pushed
    // screen. At first display there is no such tab until the load has built the strip.
    if (m_currentInstanceView && !isPresented(*this))
        m_currentInstanceView->viewDidAppear();
    ViewController::viewDidAppear(animated);
    // The data came before the screen was on show, so the guide put off then is tried again now.
    if (m_guidePending)
        showGuideIfNeeded();
}

void QXWFDataViewController::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    if (m_currentInstanceView)
        m_currentInstanceView->viewDidDisappear();
}

// Builds the screen from the loaded data, once per load: the flag turns away a second call until
// removeBuiltUI clears it. The buttons come first because addActionButtons sets m_isValid and
// places the comment button, and the tab contents read both.
void QXWFDataViewController::createUI()
{
    if (m_uiCreated)
        return;
    m_uiCreated = true;
    addActionButtons();
    auto bar = customNavigationBar(*this);
    Size screen = dataScreenSize();
    // The strip is put in place only when the bar has grown to its full height. Without a custom
    // bar there is nothing to animate, and the same steps run directly.
    auto finish = qx::weakLambda(this, [screen](QXWFDataViewController& self, bool) {
        auto strip = self.headScrollView();
        // Index 0 puts the strip beneath the approval window and the comment button, which
        // addActionButtons has already added to the view; on top it would cover them.
        self.view()->insertSubviewAt(strip, 0);
        strip->layoutIfNeeded();
        if (auto bar = customNavigationBar(self); bar && strip->headView()) {
            // The row of tab icons sits in the lower 40 points of the enlarged bar.
            bar->addSubview(strip->headView());
            // The row starts at 64 and is 40 high, so it ends at 104, the height the bar is
            // animated to below.
            strip->headView()->setFrame(Rect(0, 64, screen.width, 40));
        }
        // Running and created instances get the valid icons. Other states, and a missing list item
        // or status, get the invalid ones.
        auto status = self.m_wfListModel ? self.m_wfListModel->workflowStatus() : std::nullopt;
        bool valid = status == WorkflowStatus::Running || status == WorkflowStatus::Created;
        self.importMark()->setImage(ImageCatalog::named(valid ? "icon_important_valid" : "icon_important_invalid"));
        self.urgentMark()->setImage(ImageCatalog::named(valid ? "icon_urgent_valid" : "icon_urgent_invalid"));
        // The marks lie side by side, at 5 to 15 and at 20 to 30 points from the left, within the
        // 35 points that the head insets leave free. Each has a fixed place, so an urgent mark
        // alone still starts at 20.
        if (self.m_wfListModel && self.m_wfListModel->isImportant().boolValue())
            strip->addSubview(self.importMark());
        if (self.m_wfListModel && self.m_wfListModel->isUrgent().boolValue())
            strip->addSubview(self.urgentMark());
    });
    if (bar)
        View::animate(animationDuration, [bar, screen] { bar->setFrame(Rect(0, 0, screen.width, 104)); }, finish);
    else
        finish(true);
}

// Made on first use, with this screen as both data source and delegate. removeBuiltUI drops it, so
// the next call after a reload makes a new strip that asks for the new tabs.
std::shared_ptr<QXHeadScrollView> QXWFDataViewController::headScrollView()
{
    if (!m_headScrollView) {
        Size screen = dataScreenSize();
        m_headScrollView = std::make_shared<QXHeadScrollView>(Rect(0, 64, screen.width, screen.height - 64));
        m_headScrollView->setHeadBckgroundColor(Color::clearColor());
        m_headScrollView->setSelectedMarkViewColor(Color::whiteColor().withAlpha(0.5));
        m_headScrollView->setHeadInsets(EdgeInsets { 0, 35, 0, 35 });
        m_headScrollView->setSelectedStyle(2);
        m_headScrollView->setShowSeparatorLine(false);
        auto self = qx::sharedFrom(this);
        m_headScrollView->setDataSource(std::static_pointer_cast<QXHeadScrollViewDataSource>(self));
        m_headScrollView->setDelegate(std::static_pointer_cast<QXHeadScrollViewDelegate>(self));
    }
    return m_headScrollView;
}

std::shared_ptr<ImageView> QXWFDataViewController::importMark()
{
    if (!m_importMark) {
        m_importMark = std::make_shared<ImageView>(Rect(5, 25, 10, 10));
        m_importMark->setBackgroundColor(Color::clearColor());
    }
    return m_importMark;
}

std::shared_ptr<ImageView> QXWFDataViewController::urgentMark()
{
    if (!m_urgentMark) {
        m_urgentMark = std::make_shared<ImageView>(Rect(20, 25, 10, 10));
        m_urgentMark->setBackgroundColor(Color::clearColor());
    }
    return m_urgentMark;
}

// Appends one entry, so the order of the calls is the order in the menu. Save and submit go
// through saveWFData, which stores the data or asks about unset fields; the other codes open the
// action sheet directly.
void QXWFDataViewController::addMenuItem(const std::string& title, const std::string& image, WorkflowActionCode tag)
{
    bool saves = tag == WorkflowActionCode::Save || tag == WorkflowActionCode::Submit;
    m_menuItems.push_back(std::make_shared<QXPopMenuItem>(QXPopMenuItem { title, image, qx::weakLambda(this, [tag, saves](QXWFDataViewController& self) {
        if (saves)
            self.saveWFData(tag);
        else
            self.updateWFStatus(tag);
    }) }));
}

// Derives the menu, the quick approval window and the comment button from the status, the user's
// part at the node and the rights. Rights come from the role model, the list item or the
// processor, and a missing source counts as no right. It needs loaded data, because the save right
// is read from the main form and the current node.
void QXWFDataViewController::addActionButtons()
{
    m_moreButton = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_more" }, this, qx::weakLambda(this, [](QXWFDataViewController& self, Control& sender) { self.moreAction(static_cast<Button&>(sender)); }));
    if (auto bar = customNavigationBar(*this))
        bar->setRightButton(m_moreButton);

    // A rebuild starts from an empty menu; otherwise the entries of the former node would stay in
    // front of the new ones.
    m_menuItems.clear();
    auto* item = m_wfListModel.get();
    auto status = item ? item->workflowStatus() : std::nullopt;
    bool isStartNode = item && item->isStartNode().boolValue();
    bool createdByMyself = item && item->createdByMyself().boolValue();
    bool isTask = item && item->isTask().boolValue();
    auto rights = m_roleActionModel.lock();
    // The user acts as initiator on a new instance, on one still in the created state, or on a
    // running one that stands at its start node and is the user's own. A running instance at its
    // start node that someone else created takes the other branch.
    bool initiator = !item || status == WorkflowStatus::Created
        || (status == WorkflowStatus::Running && isStartNode && createdByMyself);
    if (initiator) {
        addMenuItem("暂存", "icon_menu_save", WorkflowActionCode::Save);
        addMenuItem("提交", "icon_menu_submit", WorkflowActionCode::Submit);
    } else {
        // Past the initiator's stage the data tabs are told so through this flag. Nothing here
        // sets it back to false; removeBuiltUI does that before a rebuild.
        m_isValid = true;
        auto processor = dataProcessor();
        auto main = processor->mainFormDataInstance();
        auto nodeRights = processor->currentNodeRoleActionModel();
        // One right is enough: either of the two on the main form, or the one of the current node.
        // Both objects may be missing.
        bool canSave = (main && (main->SU().boolValue() || main->formU().boolValue())) || (nodeRights && nodeRights->U().boolValue());
        if (canSave)
            addMenuItem("保存", "icon_menu_save", WorkflowActionCode::Save);
        if (isTask && item->canSplitFormData().boolValue())
            addMenuItem("分拆审批", "icon_wf_split", WorkflowActionCode::SplitApproval);
        if (isTask && !isStartNode)
            view()->addSubview(quickExamineWindow());
        // The item is not null in this branch, since a missing item makes the user the initiator.
        // The right may come from the role or from the item, but the entry appears only while the
        // instance runs and has left its start node.
        bool veto = (rights && rights->veto().boolValue()) || item->veto().boolValue();
        if (veto && status == WorkflowStatus::Running && !isStartNode)
            addMenuItem("否决", "icon_wf_veto", WorkflowActionCode::Veto);
        // The creator's own running instance at the start node was taken by the initiator branch,
        // so here the instance stands at a later node.
        if (createdByMyself && status == WorkflowStatus::Running)
            addMenuItem("撤回", "icon_wf_recall", WorkflowActionCode::Recall);
    }
    // This applies to both branches. An initiator whose running instance is back at the start node
    // sees save, submit, suspend, terminate and the focus entry. A suspended instance offers
    // resume in place of suspend, and in other states neither of these nor terminate is added.
    bool controls = (rights && rights->control().boolValue()) || (item && item->control().boolValue()) || (isStartNode && createdByMyself);
    if (controls && (status == WorkflowStatus::Suspended || status == WorkflowStatus::Running)) {
        if (status == WorkflowStatus::Suspended)
            addMenuItem("继续", "icon_wf_continue", WorkflowActionCode::Resume);
        else
            addMenuItem("挂起", "icon_wf_hangup", WorkflowActionCode::Suspend);
        addMenuItem("终止", "icon_wf_over", WorkflowActionCode::Terminate);
    }
    // The focus entry is always added last, so the menu is not empty once this has run. It is the
    // same object after a rebuild and keeps its state.
    m_menuItems.push_back(focusItem());
    // Comments need an instance that exists and has left the created state.
    if (item && status != WorkflowStatus::Created)
        view()->addSubview(commentEntranceButton());
}

std::shared_ptr<QXPopMenuItem> QXWFDataViewController::focusItem()
{
    // The member has to be assigned before setFocused is called: setFocused calls focusItem again,
    // and with the member still null the two would call each other without end.
    if (!m_focusItem) {
        m_focusItem = std::make_shared<QXPopMenuItem>();
        m_focusItem->title = QXCommonUtil::getLocalizedStringWithKey("addFocus");
        setFocused(false);
    }
    return m_focusItem;
}

// Changes the shared item in place, so the menu shows the new title, icon and action the next time
// it opens, without being rebuilt.
void QXWFDataViewController::setFocused(bool focused)
{
    auto item = focusItem();
    if (focused) {
        item->title = "取消关注";
        item->image = "icon_menu_focus2";
        item->action = qx::weakLambda(this, [](QXWFDataViewController& self) { self.removeFocus(); });
    } else {
        // Only the title of the focused state is replaced. On first creation the localized title
        // therefore stays; after focusing and unfocusing, the entry reads 添加关注.
        if (item->title == "取消关注")
            item->title = "添加关注";
        item->image = "icon_menu_focus1";
        item->action = qx::weakLambda(this, [](QXWFDataViewController& self) { self.addFocus(); });
    }
}

// The entry changes only after the server has confirmed. On a failure it still offers to add the
// focus, so the user can try again.
void QXWFDataViewController::addFocus()
{
    QXInternetConnecter::addPositionFocusWithTplType(focusTplTypeValue(FocusTplType::Workflow), m_wfTplId, m_wfInstanceId, Value(),
        qx::weakLambda(this, [](QXWFDataViewController& self, const QXOutcome& outcome) {
            if (outcome.success())
                self.setFocused(true);
        }));
}

// The counterpart of addFocus: until the removal has succeeded, the entry goes on offering it.
void QXWFDataViewController::removeFocus()
{
    QXInternetConnecter::removePositionFocusWithTplType(focusTplTypeValue(FocusTplType::Workflow), m_wfTplId, m_wfInstanceId, Value(),
        qx::weakLambda(this, [](QXWFDataViewController& self, const QXOutcome& outcome) {
            if (outcome.success())
                self.setFocused(false);
        }));
}

// Does nothing while the view is in no window or before the menu has been filled.
void QXWFDataViewController::moreAction(Button& sender)
{
    auto* window = view()->window();
    if (!window || m_menuItems.empty())
        return;
    // The menu is anchored to a rectangle of zero width at the button's horizontal middle. A
    // button 50 wide that starts at 320 gives an anchor at 345.
    Point origin = sender.convertPointTo(Point(0, 0), nullptr);
    QXPopMenu::showMenuInWindow(*window, Rect(origin.x + sender.bounds().width() / 2, 24, 0, 30), m_menuItems);
}

// The floating bar with approve on the left and reject on the right. On a screen 375 wide it is
// 335 wide, with 20 points free at each side and, as 55 less its height of 35, 20 below. The
// divider is 19 high and starts at 8, so it stands centred.
std::shared_ptr<View> QXWFDataViewController::quickExamineWindow()
{
    if (!m_quickExamineWindow) {
        Size screen = dataScreenSize();
        double width = screen.width - 40;
        m_quickExamineWindow = std::make_shared<View>(Rect(20, screen.height - 55, width, 35));
        m_quickExamineWindow->setBackgroundColor(Color::whiteColor());
        m_quickExamineWindow->setCornerRadius(3);
        m_quickExamineWindow->setShadowColor(Color::blackColor());
        m_quickExamineWindow->setShadowOffset(Size(0, 0));
        m_quickExamineWindow->setShadowOpacity(1);
        m_quickExamineWindow->setShadowRadius(2);
        m_quickExamineWindow->setAlpha(0.95);
        m_quickExamineWindow->addSubview(approveButton());
        auto divider = std::make_shared<View>(Rect(width / 2, 8, 0.5, 19));
        divider->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1));
        m_quickExamineWindow->addSubview(divider);
        m_quickExamineWindow->addSubview(rejectButton());
    }
    return m_quickExamineWindow;
}

// Takes the left half of the approval window: 167.5 points on a screen 375 wide. The title is read
// from the list item when the button is made; a missing text leaves only the icon.
std::shared_ptr<Button> QXWFDataViewController::approveButton()
{
    if (!m_approveButton) {
        double width = dataScreenSize().width - 40;
        m_approveButton = std::make_shared<Button>(Rect(0, 0, width / 2, 35));
        m_approveButton->setBackgroundColor(Color::clearColor());
        m_approveButton->titleLabel()->setFont(Font::systemFontOfSize(14));
        m_approveButton->setTag(static_cast<int>(WorkflowActionCode::Approve));
        m_approveButton->setTitleColor(QXColorMaker::green009c63WithAlpha(1));
        m_approveButton->setTitle(m_wfListModel ? dataText(m_wfListModel->approveText()) : std::string());
        m_approveButton->setImage(ImageCatalog::named("icon_wf_agree"));
        m_approveButton->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXWFDataViewController& self, Control&) {
            self.updateWFStatus(WorkflowActionCode::Approve);
        }));
    }
    return m_approveButton;
}

std::shared_ptr<Button> QXWFDataViewController::rejectButton()
{
    if (!m_rejectButton) {
        Size screen = dataScreenSize();
        // Starts at the middle of the approval window and ends 35 points before its right edge. On
        // a screen 375 wide it starts at 167.5 and is 132.5 wide, so it ends at 300 of 335.
        m_rejectButton = std::make_shared<Button>(Rect((screen.width - 40) / 2, 0, (screen.width - 110) / 2, 35));
        m_rejectButton->setBackgroundColor(Color::clearColor());
        m_rejectButton->setClipsToBounds(true);
        m_rejectButton->titleLabel()->setFont(Font::systemFontOfSize(14));
        m_rejectButton->setTag(static_cast<int>(WorkflowActionCode::Reject));
        m_rejectButton->setTitleColor(QXColorMaker::redFF3B30WithAlpha(1));
        m_rejectButton->setTitle(m_wfListModel ? dataText(m_wfListModel->rejectText()) : std::string());
        m_rejectButton->setImage(ImageCatalog::named("icon_wf_reject"));
        m_rejectButton->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXWFDataViewController& self, Control&) {
            self.updateWFStatus(WorkflowActionCode::Reject);
        }));
    }
    return m_rejectButton;
}

// Sits flush with the right edge of the screen. The insets leave 44 by 30 points for the icon,
// while the whole 64 by 46 takes the tap. The history tab reads this frame to keep its bubbles
// clear of it.
std::shared_ptr<Button> QXWFDataViewController::commentEntranceButton()
{
    if (!m_commentEntranceButton) {
        Size screen = dataScreenSize();
        m_commentEntranceButton = std::make_shared<Button>(Rect(screen.width - 64, screen.height - 200, 64, 46));
        m_commentEntranceButton->setBackgroundColor(Color::clearColor());
        m_commentEntranceButton->setImage(ImageCatalog::named("icon_chat_button"));
        m_commentEntranceButton->setImage(ImageCatalog::named("icon_chat_button_press"), ControlStateHighlighted);
        m_commentEntranceButton->setImageEdgeInsets(EdgeInsets { 8, 10, 8, 10 });
        m_commentEntranceButton->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXWFDataViewController& self, Control& sender) { self.doComment(static_cast<Button&>(sender)); }));
    }
    return m_commentEntranceButton;
}

void QXWFDataViewController::doComment(Button& sender)
{
    // The button is off only while the thread is being opened, so that a second tap in that time
    // does not open another.
    sender.setEnabled(false);
    QXScreenRegistry::openCommentThread(*this, Value("沟通"), m_wfTplId, m_wfInstanceId);
    sender.setEnabled(true);
}

// Save stores the data directly from this screen. Submit stores nothing here: after a possible
// reminder it opens the action sheet, which gets the processor and goes on from there. Other codes
// are ignored.
void QXWFDataViewController::saveWFData(WorkflowActionCode tag)
{
    if (tag == WorkflowActionCode::Save) {
        QXProgressHUD::hudExecutingWithTitle("正在保存", true);
        auto weakSelf = qx::weakFrom(this);
        // The callback accepts a screen that is already gone, unlike the others here, because the
        // busy notice has to be ended even then. Hence each use of self is checked first.
        dataProcessor()->saveWFWithStatus(QXWFDataProcessor::SaveMode::Save, false, false, qx::weakOrNull(weakSelf, [](const std::shared_ptr<QXWFDataViewController>& self, const QXOutcome& outcome) {
            if (!outcome.success()) {
                // A refusal says why. After a lost or unreadable answer the sender has said that the
                // save may have been stored, and it has told of a transport failure itself: the busy
                // notice goes without a second alert.
                if (!QXFailureAlert::showUnlessTold("保存失败", outcome))
                    QXProgressHUD::hudDismiss();
                return;
            }
            if (self && self->dataProcessor()->instanceSubmitted()) {
                // The 暂存 found that the 提交 before it, whose answer was lost, had been stored: the
                // instance has left its start, and the screen closes as after a 提交. Gone first,
                // the success shows on the screen the user is back on.
                self->close();
                QXProgressHUD::hudCompleteWithTitle("提交成功");
                return;
            }
            // The data tab last shown is refreshed, so that it displays the state after the save.
            if (self && self->m_currentInstanceView)
                self->m_currentInstanceView->viewRefresh();
            QXProgressHUD::hudCompleteWithTitle("已保存");
        }));
        return;
    }
    if (tag != WorkflowActionCode::Submit)
        return;
    const Value& unset = dataProcessor()->unSetedDataObjectDic();
    // The reminder about unset fields comes once per screen. After a cancel, the next submit skips
    // it and goes straight to the action sheet, even if fields are still unset.
    if (unset.isDictionary() && unset.count() > 0 && !m_haveRemind) {
        std::string texts;
        // Each name goes on its own line. Two unset fields A and B give a line break, A, a line
        // break, B, and then the question on the last line.
        for (auto& key : unset.keys())
            texts += "\n" + dataText(unset.get(key));
        auto alert = QXAlertView::initWithTitle("温馨提示", texts + "\n确定提交吗", "取消", "确定");
        alert->setClickedButtonAtIndexBlock(qx::weakLambda(this, [](QXWFDataViewController& self, int64_t index) {
            // Index 1 is 确定, the second button; cancelling leaves the screen as it was.
            if (index != 1)
                return;
            self.openWFActionViewControllerWithActionType(WorkflowActionCode::Submit);
        }));
        m_haveRemind = true;
        alert->show();
        return;
    }
    openWFActionViewControllerWithActionType(WorkflowActionCode::Submit);
}

// Sends nothing itself: the status can change only through the action sheet that this opens.
void QXWFDataViewController::updateWFStatus(WorkflowActionCode tag)
{
    openWFActionViewControllerWithActionType(tag);
}

void QXWFDataViewController::openWFActionViewControllerWithActionType(WorkflowActionCode code)
{
    // Only a submission needs complete data. The other actions open their sheet without this
    // check.
    if (code == WorkflowActionCode::Submit && !dataProcessor()->checkDataPrepared())
        return;
    auto sheet = std::make_shared<QXWFActionViewController>();
    sheet->setActionType(code);
    sheet->setDataProcessor(dataProcessor());
    sheet->setListModel(m_wfListModel);
    // The picture of this screen is taken before the sheet is pushed, while the view still shows
    // its content. With it as background and a push without animation, the sheet seems to lie over
    // this screen.
    sheet->setBackgroundImage(QXCommonUtil::imageWithViewPrintScreen(view().get()));
    // The sheet hands back the list item it has read again, and showStanding decides whether this
    // screen has to follow.
    sheet->setInstanceReadAgainBlock(qx::weakLambda(this, [](QXWFDataViewController& self, const std::shared_ptr<QXWFListCellModel>& item) {
        self.showStanding(item);
    }));
    if (auto* navigation = navigationController())
        navigation->pushViewController(sheet, false);
}

// Brings the screen in line with an item read again. It does nothing without an item, before the
// first build, or when the standing is unchanged. A screen opened without a list item has nothing
// to compare with and is reloaded.
void QXWFDataViewController::showStanding(const std::shared_ptr<QXWFListCellModel>& item)
{
    if (!item || !m_uiCreated || (m_wfListModel && sameStanding(*m_wfListModel, *item)))
        return;
    m_wfListModel = item;
    auto processor = dataProcessor();
    // The processor needs the new node before it loads, because the loaded rights belong to the
    // node.
    processor->setWfTitle(item->title());
    processor->setCurrentNodeId(item->currentNodeId());
    if (auto bar = customNavigationBar(*this))
        bar->showProgress();
    // The rights of the forms follow the node, and what was typed went with the action: the
    // instance is loaded as when the screen opened.
    processor->loadWFDataWithFinishedBlock(qx::weakLambda(this, [](QXWFDataViewController& self, const QXOutcome& outcome) {
        if (auto bar = customNavigationBar(self))
            bar->hideProgress();
        if (!outcome.success()) {
            QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
            return;
        }
        // The old parts go only after the load has succeeded; after a failed one they stay on
        // show. The removal has to come first, since createUI returns at once while m_uiCreated is
        // set.
        self.removeBuiltUI();
        self.createUI();
    }));
}

// Undoes createUI and addActionButtons so that both can run again. What depends on the node or on
// the loaded data is dropped; the two marks and the comment button are only taken off the view and
// used again.
void QXWFDataViewController::removeBuiltUI()
{
    if (m_headScrollView) {
        // createUI moved the head view into the navigation bar, so removing the strip alone would
        // leave the old row of icons there.
        if (auto head = m_headScrollView->headView())
            head->removeFromSuperview();
        m_headScrollView->removeFromSuperview();
        m_headScrollView.reset();
    }
    for (auto& part : std::initializer_list<std::shared_ptr<View>> { m_importMark, m_urgentMark, m_quickExamineWindow, m_commentEntranceButton }) {
        if (part)
            part->removeFromSuperview();
    }
    // The quick buttons carry the texts of the node they were made for.
    m_quickExamineWindow.reset();
    m_approveButton.reset();
    m_rejectButton.reset();
    // The cells and the current tab show the former data. If they were kept, a later save or
    // appearance would reach a view no longer on the screen.
    m_contentCells.clear();
    m_currentInstanceView.reset();
    m_menuItems.clear();
    m_isValid = false;
    m_uiCreated = false;
}

// Called when the data has loaded and again when the screen appears, so the later of the two shows
// the guide. A stored flag keeps it from being shown again.
void QXWFDataViewController::showGuideIfNeeded()
{
    auto& session = QXSessionState::shared();
    Value shown = session.pageFirstShowDic();
    if (QXFirstUseGuide::hasShown(shown, "HaveShowWorkFlowGuide"))
        return;
    // A screen whose data came before it was on show shows the guide once it has appeared: the flag
    // is set only when the guide is really shown.
    auto* window = view()->window();
    if (!window || appearance() != ViewController::Appearance::Appeared) {
        m_guidePending = true;
        return;
    }
    m_guidePending = false;
    // The flag is added to a copy of the dictionary, which is then stored as a whole, so the flags
    // of other pages are kept. If nothing usable was stored, a new dictionary is started.
    Value updated = shown.isDictionary() ? shown.copy() : Value::dictionary();
    updated.set("HaveShowWorkFlowGuide", 1);
    session.setPageFirstShowDic(updated);
    m_guidePage = QXFirstUseGuide::makePage(window->bounds(), 5, 5, qx::weakLambda(this, [](QXWFDataViewController& self) {
        self.guidePageTaped();
    }));
    window->addSubview(m_guidePage);
}

// A tap ends the first guide page and lets the navigation bar show its own. The first is removed
// beforehand, so that the two do not overlap.
void QXWFDataViewController::guidePageTaped()
{
    if (m_guidePage) {
        m_guidePage->removeFromSuperview();
        m_guidePage.reset();
    }
    setNeedFirstShowGuide(*this, false);
    if (auto bar = customNavigationBar(*this))
        bar->showFuctionGuidePage();
}

// Closes at once when nothing was edited. Otherwise it asks first, with one of two questions,
// depending on whether the edits may already be stored. The button is off while this is decided
// and is turned on again on each path, so a user who stays can use it later.
void QXWFDataViewController::backAction(Button& button)
{
    button.setEnabled(false);
    if (!isModify()) {
        closeScreen(button);
        return;
    }
    auto weakButton = qx::weakFrom(&button);
    // The last save or submission lost its answer and nothing was edited since: the edits may be
    // stored.
    if (auto lostMode = dataProcessor()->unknownWriteOfShownEdits()) {
        QXUnknownSaveAlert::askBeforeLeaving(*lostMode, qx::weakLambda(qx::weakFrom(this), weakButton, [](QXWFDataViewController& self, Button& target) { self.closeScreen(target); }));
        button.setEnabled(true);
        return;
    }
    auto alert = QXAlertView::initWithTitle("温馨提示", "您当前有未保存的修改，继续返回将丢失编辑好的信息，确定退出编辑吗？", "取消", "确定");
    auto weakSelf = qx::weakFrom(this);
    // Screen and button are both held weakly, so an open alert keeps neither alive. Index 1 is 确定
    // and discards the edits; any other answer stays on the screen.
    alert->setClickedButtonAtIndexBlock(qx::weakLambda(weakSelf, weakButton, [](QXWFDataViewController& self, Button& target, int64_t index) {
        if (index == 1)
            self.closeScreen(target);
    }));
    alert->show();
    button.setEnabled(true);
}

// The button is enabled again after closing, because the direct path from backAction comes here
// with it turned off.
void QXWFDataViewController::closeScreen(Button& button)
{
    close();
    button.setEnabled(true);
}

// A screen that is the only one in its navigation stack cannot be popped, so the whole stack is
// dismissed; without a navigation controller the screen dismisses itself. With two or more screens
// the top one is popped.
void QXWFDataViewController::close()
{
    auto* navigation = navigationController();
    if (!navigation || navigation->viewControllers().size() <= 1) {
        if (navigation)
            navigation->dismissViewControllerAnimated(true);
        else
            dismissViewControllerAnimated(true);
        return;
    }
    navigation->popViewControllerAnimated(true);
}

// Tabs.

int64_t QXWFDataViewController::numberOfTabsForHeadScrollView(QXHeadScrollView&)
{
    // The two extra tabs are the history and the chart. With three data objects there are five
    // tabs: 0 to 2 for the objects, 3 for the history and 4 for the chart. The methods below rely
    // on this order.
    return static_cast<int64_t>(dataProcessor()->dataInstanceObjs().size()) + 2;
}

std::shared_ptr<View> QXWFDataViewController::headScrollViewHeadCellViewForHeadAtIndex(QXHeadScrollView&, int64_t index)
{
    auto cell = std::make_shared<ImageView>(Rect(0, 0, 20, 20));
    cell->setBackgroundColor(Color::clearColor());
    const auto& objects = dataProcessor()->dataInstanceObjs();
    auto count = static_cast<int64_t>(objects.size());
    std::string image;
    if (index < count) {
        auto& object = objects[static_cast<size_t>(index)];
        // An object without a type, or with one not listed here, keeps an empty image name and
        // gets a blank cell, so the tab still has its place in the row.
        if (auto type = object->dataObjectType()) {
            switch (*type) {
            case WFDataObjectType::Form:
                image = object->mustBeNew().boolValue() ? "icon_wf_obj0" : "icon_wf_obj1";
                break;
            case WFDataObjectType::Document:
                image = "icon_wf_obj2";
                break;
            case WFDataObjectType::Report:
                image = "icon_wf_obj3";
                break;
            default:
                break;
            }
        }
    } else
        image = index == count ? "icon_wf_obj4" : "icon_wf_obj5";
    if (!image.empty())
        cell->setImage(ImageCatalog::named(image));
    return cell;
}

std::shared_ptr<View> QXWFDataViewController::headScrollViewContentCellViewForContentAtIndex(QXHeadScrollView&, int64_t index)
{
    const auto& objects = dataProcessor()->dataInstanceObjs();
    auto count = static_cast<int64_t>(objects.size());
    std::shared_ptr<View> cell;
    if (index < count) {
        // The tab gets the stage, the processor, its object and the list item before it is
        // returned to the strip.
        auto tab = std::make_shared<QXWFDataInstanceView>();
        tab->setIsValid(m_isValid);
        tab->setWfDataProcessor(dataProcessor());
        tab->setDataInstanceModel(objects[static_cast<size_t>(index)]);
        tab->setListModel(m_wfListModel);
        tab->setViewController(qx::sharedFrom(this));
        cell = tab;
    } else if (index == count) {
        auto history = QXWFHistoryView::create();
        history->setDataProcessor(dataProcessor());
        // The comment button floats over the right of the timeline; the bubbles end before it.
        if (m_commentEntranceButton && m_commentEntranceButton->superview())
            history->setBubbleRightMargin(Screen::mainScreen().size().width - m_commentEntranceButton->frame().x());
        cell = history;
    } else {
        auto chart = std::make_shared<QXWFChartView>();
        chart->setDataProcessor(dataProcessor());
        cell = chart;
    }
    // Contents are stored by tab index, whatever the order in which the strip asks for them. If
    // index 3 comes first, the list grows to four entries and 0 to 2 stay null until their turn.
    if (static_cast<size_t>(index) >= m_contentCells.size())
        m_contentCells.resize(static_cast<size_t>(index) + 1);
    m_contentCells[static_cast<size_t>(index)] = cell;
    return cell;
}

void QXWFDataViewController::headScrollView(QXHeadScrollView&, int64_t index)
{
    // A tab whose content has not been made yet gives null. The casts below then give null too,
    // and only the title and the current tab are updated.
    std::shared_ptr<View> cell = static_cast<size_t>(index) < m_contentCells.size() ? m_contentCells[static_cast<size_t>(index)] : nullptr;
    // The stage may have been decided after the tab strip was laid out; the tab reads it when first shown.
    if (auto tab = std::dynamic_pointer_cast<QXWFDataInstanceView>(cell); tab && tab->isFirstShow())
        tab->setIsValid(m_isValid);
    auto lifecycle = std::dynamic_pointer_cast<QXViewLifecycle>(cell);
    if (lifecycle)
        lifecycle->viewDidAppear();
    const auto& objects = dataProcessor()->dataInstanceObjs();
    auto count = static_cast<int64_t>(objects.size());
    if (index < count) {
        setTitle(dataText(objects[static_cast<size_t>(index)]->objTplName()));
        // Only data tabs become the current one. While the history or the chart is on show, the
        // last data tab stays current, and it is the one that a save refreshes and that is told
        // when the screen appears or disappears.
        m_currentInstanceView = lifecycle;
    } else
        setTitle(index == count ? "审批历史" : "流程图");
}
