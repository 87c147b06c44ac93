/*
 * Runs the screen of one form instance from loading to leaving. viewDidLoad fetches the opener's
 * rights if they are needed, loadFormData hands the instance id and the derived rights to the
 * processor, and its callback builds the menu and shows the table. Menu actions then go back to
 * the processor, and each result redraws the table. Saving state is shared between saveWithStatus
 * and backAction, so that leaving during a save waits for its result. The template id, instance
 * id, list row and rights have to be set before the view loads.
 */
#include "form/ui/screen/QXFormDataViewController.h"

#include "form/model/QXFormDataProcessor.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormTemplateModel.h"
#include "form/ui/QXFormListViewController.h"
#include "form/ui/screen/QXFormDataRender.h"
#include "form/ui/screen/QXUnknownSaveAlert.h"
#include "foundation/QXAlertView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/FocusTplType.h"
#include "net/QXDataService.h"
#include "net/QXFailureAlert.h"
#include "net/QXInternetConnecter.h"
#include "net/QXRoleActionModel.h"
#include "net/QXSessionState.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <utility>

using namespace qx;

namespace {

// Titles also serve as keys: removeItem and replaceItem find a menu entry by its text, so an entry
// and its lookup must use the same string.
constexpr const char* copyTitle = "从其他单据复制";
constexpr const char* saveTitle = "暂存";
constexpr const char* submitTitle = "提交";
constexpr const char* reloadTitle = "重新加载";
constexpr const char* savingBackTitle = "正在保存，完成后返回";
constexpr const char* submittingBackTitle = "正在提交，完成后返回";

// A saved record's title as its row in the list gives it.
std::string recordTitle(const QXFormDataProcessor& processor)
{
    // A form without a "Title" field and one whose title is null both end in the placeholder
    // below.
    auto found = processor.formDicWithFieldName()->find("Title");
    if (found != processor.formDicWithFieldName()->end() && QXCommonUtil::checkNotNull(found->second->value()))
        return found->second->value().stringValue();
    return "未填写标题";
}


} // namespace

QXFormDataViewController::QXFormDataViewController()
{
    setIsNeedCancelAllRequest(*this, false);
    setIsNeedTableView(*this, false);
    setAnimationForTabBar(*this, false);
    // With the slide gesture off, leaving goes through backAction, which checks for a running save
    // and for unsaved edits.
    setForbidNavSlideBack(*this, true);
}

QXFormDataViewController::~QXFormDataViewController() = default;

std::shared_ptr<QXFormDataProcessor> QXFormDataViewController::dataProcessor()
{
    // The template id is copied in at creation, so a later setFormTplId does not reach the
    // processor. One passed to setDataProcessor keeps the template id it came with.
    if (!m_dataProcessor) {
        m_dataProcessor = QXFormDataProcessor::create();
        m_dataProcessor->setFormTplId(m_formTplId);
    }
    return m_dataProcessor;
}

std::shared_ptr<QXFormDataRender> QXFormDataViewController::dataRender()
{
    if (!m_dataRender) {
        Rect bounds = view()->bounds();
        m_dataRender = std::make_shared<QXFormDataRender>();
        // The top 64 points are left to the navigation bar. A view 568 high gives the table 504;
        // one lower than 64 gives 0 and not a negative height.
        m_dataRender->setFrame(Rect(0, 64, bounds.width(), std::max(0.0, bounds.height() - 64)));
        m_dataRender->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        m_dataRender->setDataProcessor(dataProcessor());
        // The render holds the screen weakly while the screen owns the render, so the two do not
        // keep each other alive.
        m_dataRender->setViewController(qx::sharedFrom(this));
    }
    return m_dataRender;
}

// A screen opened without a list row counts as neither valid nor blocked, so a new form is treated
// like a draft.
bool QXFormDataViewController::rowIsValid() const { return m_formListModel && m_formListModel->isValid().boolValue(); }
bool QXFormDataViewController::rowIsBlock() const { return m_formListModel && m_formListModel->isBlock().boolValue(); }
bool QXFormDataViewController::hasInstanceId() const { return QXCommonUtil::checkNotNull(m_formInstanceId); }

void QXFormDataViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(QXColorMaker::greenF7F7F7WithAlpha(1));
    auto bar = ownBar(*this);
    view()->addSubview(dataRender());
    bar->showProgress();
    auto close = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_close_filter", .contentEdgeInsets = EdgeInsets { 0, -5, 0, 5 } }, this, qx::weakLambda(this, [](QXFormDataViewController& self, Control&) { self.backAction(); }));
    bar->setLeftButton(close);
    m_loading = true;

    // Only a valid row needs the opener's rights fetched, and only if the opener did not pass them
    // in. The load waits for the answer because loadFormData and createUI both read
    // m_roleActionModel.
    if (rowIsValid() && !m_roleActionModel) {
        QXDataService::getInstanceRoleActionWithTplId(m_formTplId, 1, qx::weakLambda(this, [](QXFormDataViewController& self, const std::shared_ptr<QXRoleActionModel>& rights, const QXOutcome& outcome) {
            if (!outcome.success())
                return;
            self.m_roleActionModel = rights;
            self.loadFormData();
        }));
    } else {
        loadFormData();
    }

    // This query runs beside the load and may end before or after it. If it ends first, no menu
    // entry is there to replace, but m_focusItem is already updated and createUI adds it in that
    // state.
    if (hasInstanceId()) {
        QXInternetConnecter::checkIsFocusWithTplType(focusTplTypeValue(FocusTplType::Form), m_formTplId, m_formInstanceId, Value(), qx::weakLambda(this, [](QXFormDataViewController& self, bool followed, const QXOutcome&) {
            if (followed)
                self.setFocusItemFollowed(true);
        }));
    }
}

void QXFormDataViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    dataRender()->viewDidAppear();
}

void QXFormDataViewController::loadFormData()
{
    auto processor = dataProcessor();
    processor->setFormInstanceId(m_formInstanceId);
    // The rights for the processor go into a new object. m_roleActionModel keeps what the opener
    // was given, which createUI and the end of a save still have to read.
    auto rights = std::make_shared<QXRoleActionModel>();
    bool isValid = rowIsValid();
    bool openerU = m_roleActionModel && m_roleActionModel->myU();
    bool openerSU = m_roleActionModel && m_roleActionModel->mySU();
    rights->setIsValid(isValid);
    // A draft needs only m_formU; a valid record also needs the opener's U right. So with m_formU
    // set, a valid row without U gives false, while the same row as a draft gives true.
    rights->setFormU(m_formU && (openerU || !isValid));
    rights->setMySU(m_formU && openerSU);
    rights->setMyC(!rowIsBlock());
    rights->setMyD(!rowIsBlock());
    rights->setMyU(!rowIsBlock());
    // Instance id and rights must both be set before the load starts on the next line.
    processor->setObjRoleActionModel(rights);
    processor->loadFormDataWithFinishedBlock(qx::weakLambda(this, [](QXFormDataViewController& self, const QXOutcome& outcome) {
        // Runs after a failed load as well. createUI asks the processor whether the values came,
        // so it has to wait for this point; without them it leaves out the editing entries but
        // keeps reload for an existing instance.
        self.createUI();
        self.dataRender()->viewRefresh();
        self.m_loading = false;
        if (auto bar = customNavigationBar(self))
            bar->hideProgress();
        // Fields shown without the record's values would pass for a record that has none.
        QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
    }));
}

PopupMenuItem QXFormDataViewController::makeItem(Item item)
{
    auto weakSelf = qx::weakFrom(this);
    // Each action holds the screen weakly. The items are stored in m_menuItems, so a strong
    // reference would make the screen own itself and never be freed.
    auto run = [weakSelf](void (QXFormDataViewController::*action)()) {
        return qx::weakLambda(weakSelf, [action](QXFormDataViewController& self) {
            ((self).*action)();
        });
    };
    switch (item) {
    case Item::copy:
        return { copyTitle, "icon_menu_copy", run(&QXFormDataViewController::fillFromOtherForm) };
    case Item::save:
        return { saveTitle, "icon_menu_save", run(&QXFormDataViewController::saveFormButtonClicked) };
    case Item::submit:
        return { submitTitle, "icon_menu_submit", run(&QXFormDataViewController::submitFormButtonClicked) };
    case Item::reload:
        return { reloadTitle, "icon_menu_refresh", run(&QXFormDataViewController::refreshFormData) };
    case Item::focus:
        return { QXCommonUtil::getLocalizedStringWithKey("addFocus"), "icon_menu_focus1", run(&QXFormDataViewController::addFocus) };
    }
    return {};
}

PopupMenuItem& QXFormDataViewController::focusItem()
{
    // Kept apart from m_menuItems because it carries the follow state, which must survive createUI
    // clearing the menu. It starts as "add" until the server says that the record is followed.
    if (!m_focusItem)
        m_focusItem = makeItem(Item::focus);
    return *m_focusItem;
}

PopupMenuItem& QXFormDataViewController::saveItem()
{
    if (!m_saveItem)
        m_saveItem = makeItem(Item::save);
    return *m_saveItem;
}

bool QXFormDataViewController::hasItem(const std::string& title) const
{
    return std::any_of(m_menuItems.begin(), m_menuItems.end(), [&](auto& item) { return item.title == title; });
}

void QXFormDataViewController::removeItem(const std::string& title)
{
    std::erase_if(m_menuItems, [&](auto& item) { return item.title == title; });
}

void QXFormDataViewController::replaceItem(const std::string& oldTitle, const PopupMenuItem& item)
{
    // Replaces in place, so the entry keeps its position. If no title matches, the menu stays as
    // it is.
    for (auto& entry : m_menuItems)
        if (entry.title == oldTitle)
            entry = item;
}

void QXFormDataViewController::setFocusItemFollowed(bool followed)
{
    // Copied before the item is overwritten, since the old title is the key that finds the entry
    // in the menu. On unfollowing, for example, "取消关注" is looked up and "添加关注" put in its place.
    std::string oldTitle = focusItem().title;
    if (followed) {
        focusItem() = { "取消关注", "icon_menu_focus2", qx::weakLambda(this, [](QXFormDataViewController& self) { self.removeFocus(); }) };
    } else {
        focusItem() = { "添加关注", "icon_menu_focus1", qx::weakLambda(this, [](QXFormDataViewController& self) { self.addFocus(); }) };
    }
    replaceItem(oldTitle, focusItem());
}

std::vector<std::string> QXFormDataViewController::menuTitles() const
{
    std::vector<std::string> titles;
    for (auto& item : m_menuItems)
        titles.push_back(item.title);
    return titles;
}

void QXFormDataViewController::createUI()
{
    // The menu is built anew on each call, so a second call after a reload does not double the
    // entries.
    m_menuItems.clear();
    bool openerSU = m_roleActionModel && m_roleActionModel->mySU();
    bool openerU = m_roleActionModel && m_roleActionModel->myU();
    bool isValid = rowIsValid();
    // A read-only open offers no editing: its fields cannot change, so nothing is there to copy
    // into, save or submit. Nor does a record whose values did not come, until a reload brings
    // them: what its fields show would be written over what it holds.
    bool editable = m_formU && dataProcessor()->holdsInstanceValues()
        && (openerSU || m_formInstanceId.isNoneOrNull() || !isValid || (openerU && !rowIsBlock()));
    // With the values present and m_formU set, a new form gets copy, save and submit. A valid row
    // opened with U but not SU gets copy and submit, plus reload and follow for its instance id;
    // if that row is blocked, only reload and follow remain.
    if (editable) {
        m_menuItems.push_back(makeItem(Item::copy));
        // Saving as a draft is offered only while the record is not yet valid.
        if (!isValid)
            m_menuItems.push_back(saveItem());
        m_menuItems.push_back(makeItem(Item::submit));
    }
    if (hasInstanceId()) {
        m_menuItems.push_back(makeItem(Item::reload));
        m_menuItems.push_back(focusItem());
    }
    auto bar = customNavigationBar(*this);
    if (!bar)
        return;
    // Happens for a read-only open without an instance id. The button is taken away, since a tap
    // on it would have nothing to show.
    if (m_menuItems.empty()) {
        bar->setRightButton(nullptr);
        return;
    }
    auto more = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_more", .contentEdgeInsets = EdgeInsets { 0, 5, 0, -5 } }, this, qx::weakLambda(this, [](QXFormDataViewController& self, Control&) { self.moreAction(); }));
    bar->setRightButton(more);
}

void QXFormDataViewController::moreAction()
{
    // Takes the focus from a field still being typed in before the menu appears and one of its
    // actions can run.
    view()->endEditing(true);
    if (m_menuItems.empty())
        return;
    auto window = QXSessionState::shared().window();
    // Prefers the session's window and falls back to the one this view is in. With neither, there
    // is no place to show the menu.
    View* host = window ? window.get() : static_cast<View*>(view()->window());
    if (!host)
        return;
    double x = 0;
    if (auto bar = customNavigationBar(*this); bar && bar->rightButtonView())
        x = bar->rightButtonView()->convertRectTo(bar->rightButtonView()->bounds(), host).midX();
    // The anchor has no width and sits at the middle of the "more" button, in the host's
    // coordinates. It spans 34 to 64, so its lower edge meets the top of the table.
    PopupMenu::showMenuInView(*host, Rect(x, 34, 0, 30), m_menuItems);
}

void QXFormDataViewController::saveWithStatus(bool submit)
{
    // A second tap during a save is dropped, so one screen has at most one save under way.
    if (m_saving)
        return;
    // Both flags are set before the processor is called. Set afterwards, m_saving would stay true
    // if the callback had already run.
    m_saving = true;
    m_savingSubmit = submit;
    QXProgressHUD::hudExecutingWithTitle(Value(submit ? "正在提交" : "正在保存"), true);
    // The block holds the screen until it runs: a save outlives a closed screen.
    auto self = qx::sharedFrom(this);
    dataProcessor()->saveFormDataWithStatus(submit ? QXSaveMode::Submit : QXSaveMode::Save, true, [self, tappedSubmit = submit](const QXOutcome& outcome, const Value&) {
        self->m_saving = false;
        // Reads the wish to close and clears it in one step, before the outcome is checked. After
        // a failed save the screen stays, and a later successful save does not close it because of
        // the old tap.
        bool closeWhenSaved = std::exchange(self->m_closeWhenSaved, false);
        if (!outcome.success()) {
            QXProgressHUD::hudDismiss();
            // The sender has said that the change may have been stored; the fields the user did
            // not change show what the server holds now, and no failure is claimed.
            if (outcome.mayHaveBeenStored()) {
                self->dataRender()->viewRefresh();
                return;
            }
            // A refusal says why. A submit that the check stopped has said why in its own alert, and
            // the sender has told of a transport failure itself: neither gets a second alert.
            QXFailureAlert::showUnlessTold(tappedSubmit ? "提交失败" : "保存失败", outcome);
            return;
        }
        // The record the screen shows now is submitted also where a 暂存 found that an earlier 提交,
        // whose answer was lost, had been stored: the screen is that record, as after a 提交.
        auto rights = self->dataProcessor()->objRoleActionModel();
        bool submit = tappedSubmit || (rights && rights->isValid());
        // Without SU or U the opener may not change a submitted record, so the editing entries go.
        // For a new form just submitted the menu becomes reload, and the next step adds follow.
        if (submit && !(self->m_roleActionModel && (self->m_roleActionModel->mySU() || self->m_roleActionModel->myU()))) {
            self->m_menuItems.clear();
            self->m_menuItems.push_back(self->makeItem(Item::reload));
        }
        // True only for the first save of a new form, so it must be tested before the id is taken
        // over below. With SU or U, copy, save, submit becomes copy, submit, follow after a
        // submit.
        if (self->m_formInstanceId.isNoneOrNull()) {
            self->m_menuItems.push_back(self->focusItem());
            if (submit)
                self->removeItem(saveTitle);
            // From here on the screen counts as showing an existing instance: reload and follow
            // use this id, and copying from another form asks first.
            self->m_formInstanceId = self->dataProcessor()->formInstanceId();
        }
        // The screen shows the record it saved, titled as the list names that record.
        self->setTitle(recordTitle(*self->dataProcessor()));
        self->dataRender()->viewRefresh();
        // Gone back first, the success shows on the screen the user went back to.
        if (closeWhenSaved)
            self->close();
        QXProgressHUD::hudCompleteWithTitle(Value(submit ? "提交成功" : "保存成功"));
    });
}

void QXFormDataViewController::submitFormButtonClicked()
{
    saveWithStatus(true);
}

void QXFormDataViewController::saveFormButtonClicked()
{
    saveWithStatus(false);
}

void QXFormDataViewController::fillWithInstance(const Value& instanceId, bool announceSuccess)
{
    // Taken before the refresh, to be compared with the state after it. The menu is rebuilt only
    // when missing values have arrived; a rebuild on every reload would undo what a save changed,
    // such as bringing back the draft entry on a new form that was just submitted.
    bool valuesMissing = !dataProcessor()->holdsInstanceValues();
    dataProcessor()->refreshDataWithFormInstanceId(instanceId, qx::weakLambda(this, [announceSuccess, valuesMissing](QXFormDataViewController& self, const QXOutcome& outcome) {
        // The record's values came at last: the menu offers what the rights give, as after an opening.
        if (valuesMissing && self.dataProcessor()->holdsInstanceValues())
            self.createUI();
        // Redraws on failure too, so the table shows whatever the processor holds after the
        // attempt.
        self.dataRender()->viewRefresh();
        if (!outcome.success())
            QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
        else if (announceSuccess)
            QXProgressHUD::hudCompleteWithTitle(Value("数据更新成功"));
    }));
}

void QXFormDataViewController::refreshFormData()
{
    // Shared by both paths below. It holds the screen weakly, so confirming an alert after the
    // screen is gone does nothing.
    auto reload = qx::weakLambda(this, [](QXFormDataViewController& self, bool announce) {
        self.fillWithInstance(self.m_formInstanceId, announce);
    });
    if (dataProcessor()->isModify()) {
        auto alert = QXAlertView::initWithTitle(Value("温馨提示"), Value("您当前有未保存的修改，重新加载将丢失编辑好的信息，您可以先提交保存，确定要重新加载吗？"), Value("取消"), Value("确定"));
        alert->setClickedButtonAtIndexBlock([reload](int64_t index) {
            // Index 1 is the second button, 确定; with 取消 the edits stay untouched. The success
            // message is shown only on the path without this question.
            if (index == 1)
                reload(false);
        });
        alert->show();
        return;
    }
    reload(true);
}

void QXFormDataViewController::fillFromOtherForm()
{
    // A form without an instance id has no stored record to overwrite, so the list opens without
    // asking.
    if (!hasInstanceId()) {
        openFormListAndChooseInstance();
        return;
    }
    auto alert = QXAlertView::initWithTitle(Value("温馨提示"), Value("当前表单已经存在数据，引用其他表单将覆盖当前表单的数据，您确定要丢弃当前数据吗？"), Value("取消"), Value("确定"));
    alert->setClickedButtonAtIndexBlock(qx::weakLambda(this, [](QXFormDataViewController& self, int64_t index) {
        if (index == 1)
            self.openFormListAndChooseInstance();
    }));
    alert->show();
}

void QXFormDataViewController::openFormListAndChooseInstance()
{
    auto list = std::make_shared<QXFormListViewController>();
    auto templateModel = dataProcessor()->templateStore().templateModel();
    // The template or its name may be missing; the list title is then just "选择".
    std::string name = templateModel && !templateModel->name().isNoneOrNull() ? templateModel->name().stringValue() : std::string();
    list->setTitle("选择" + name);
    list->setFormTplId(m_formTplId);
    list->setIsForChoose(true);
    list->setDefaultQueryKey(Value::array({ Value::dictionary({ { "id", "status" }, { "value1", "1" }, { "value2", "" } }) }));
    list->setChooseDoneBlock(qx::weakLambda(this, [](QXFormDataViewController& self, const std::shared_ptr<QXFormListCellModel>& row) {
        // No row means nothing was chosen, and the form keeps its values.
        if (!row)
            return;
        // The chosen row only supplies values. m_formInstanceId is not changed here, so the
        // screen's own record stays the one it reloads and follows.
        self.fillWithInstance(row->Id(), false);
    }));
    presentViewController(list, true);
}

void QXFormDataViewController::addFocus()
{
    QXInternetConnecter::addPositionFocusWithTplType(focusTplTypeValue(FocusTplType::Form), m_formTplId, m_formInstanceId, Value(), qx::weakLambda(this, [](QXFormDataViewController& self, const QXOutcome& outcome) {
        // The entry flips only once the server has confirmed. After a failure it still says "add",
        // so the user can try again.
        if (outcome.success())
            self.setFocusItemFollowed(true);
    }));
}

void QXFormDataViewController::removeFocus()
{
    QXInternetConnecter::removePositionFocusWithTplType(focusTplTypeValue(FocusTplType::Form), m_formTplId, m_formInstanceId, Value(), qx::weakLambda(this, [](QXFormDataViewController& self, const QXOutcome& outcome) {
        // As in addFocus, a failure leaves the entry on "remove", matching what the server last
        // confirmed.
        if (outcome.success())
            self.setFocusItemFollowed(false);
    }));
}

void QXFormDataViewController::backAction()
{
    // The order of the checks matters: a running save comes first, then a form without edits, then
    // a save whose answer was lost, and only then the question about dropping edits. Asked
    // earlier, that question would call edits unsaved that are being sent or may already be
    // stored.
    if (m_saving) {
        // The edits are on their way, not lost: the screen goes back once the save has ended, and
        // stays to show a failure.
        m_closeWhenSaved = true;
        // Replaces the running message, so the user sees that the tap was taken. Further taps just
        // set the same flag again.
        QXProgressHUD::hudExecutingWithTitle(Value(m_savingSubmit ? submittingBackTitle : savingBackTitle), true);
        return;
    }
    if (!dataProcessor()->isModify()) {
        close();
        return;
    }
    // The last save lost its answer and nothing was edited since: the edits may be stored.
    if (auto lostMode = dataProcessor()->unknownSaveOfShownEdits()) {
        QXUnknownSaveAlert::askBeforeLeaving(*lostMode, qx::weakLambda(this, [](QXFormDataViewController& self) { self.close(); }));
        return;
    }
    auto alert = QXAlertView::initWithTitle(Value("温馨提示"), Value("您当前有未保存的修改，继续返回将丢失编辑好的信息，确定退出编辑吗？"), Value("取消"), Value("确定"));
    alert->setClickedButtonAtIndexBlock(qx::weakLambda(this, [](QXFormDataViewController& self, int64_t index) {
        // Only 确定 leaves; 取消 returns to the form with the edits in place.
        if (index == 1)
            self.close();
    }));
    alert->show();
}

void QXFormDataViewController::close()
{
    // Leaves in the way that fits how the screen was shown. Without a navigation controller it is
    // dismissed itself.
    auto* navigation = navigationController();
    if (!navigation) {
        dismissViewControllerAnimated(true);
        return;
    }
    // As the only screen of its stack there is nothing to pop to, so the whole stack is dismissed.
    // With two or more, the pop below returns to the screen before.
    if (navigation->viewControllers().size() <= 1) {
        navigation->dismissViewControllerAnimated(true);
        return;
    }
    navigation->popViewControllerAnimated(true);
}
