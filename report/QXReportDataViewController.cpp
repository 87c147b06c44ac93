/*
 * Runs the screen around one report: it lays the report list under the navigation bar, starts its
 * load on the first appearance, and builds the bar buttons and the popup menu when that load has
 * answered. The menu leads to the temporary folder, the drafts, bulk deletion, saving the query
 * and following it. Entries that show a count or a state are kept as shared objects and changed in
 * place, so the menu list needs no rebuilding. The rows, the folder and the query id live in the
 * list's data processor, which the handlers ask for again each time they run. Opened from a form,
 * the screen fills picked rows into that form; otherwise it creates a new one from them.
 */
#include "report/QXReportDataViewController.h"

#include "form/model/ListQueryCondition.h"
#include "form/model/QXFormDataProcessor.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormNotifications.h"
#include "form/model/QXFormTemplateModel.h"
#include "form/ui/QXFormListViewController.h"
#include "form/ui/screen/QXFormDataViewController.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXFirstUseGuide.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXPopMenu.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXScreenRegistry.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/QXFailureAlert.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXNetNotifications.h"
#include "net/QXSessionState.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "report/QXReportDataRender.h"
#include "report/QXTempFolderViewController.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportLineModel.h"
#include "report/model/QXReportNotifications.h"
#include "report/model/QXReportTplModel.h"
#include "report/model/ReportText.h"

#include <cstdio>

using namespace qx;

namespace {

Size screenSize()
{
    return Screen::mainScreen().size();
}

// A missing value and a value that is not a string both give an empty string, so callers can join
// the result into titles without checking first.
std::string dataText(const Value& value)
{
    return ReportText::isPresent(value) && value.isString() ? value.stringValue() : std::string();
}


// The drafts (status 0) or the instances that may be deleted (status 1) of a template.
Value statusQuery(const char* status)
{
    // The condition is wrapped in an array because a query is a list of conditions; the draft
    // count sends it as JSON text, while the list screens take the value itself.
    return Value::array({ ListQueryCondition { "status", status, "" }.dictionary() });
}

} // namespace

QXReportDataViewController::QXReportDataViewController() = default;

QXReportDataViewController::~QXReportDataViewController()
{
}

// The subscription goes into m_observers and is not removed here, so observing the same name twice
// would run the reaction twice per notification. tempFolderItem guards against that with a flag.
void QXReportDataViewController::observe(const char* name, std::function<void(QXReportDataViewController&, const Notification&)> reaction)
{
    m_observers.push_back(NotificationCenter::defaultCenter().subscribe(name, qx::weakLambda(this, [reaction](QXReportDataViewController& self, const Notification& notification) {
        reaction(self, notification);
    })));
}

// The first call creates the list and also puts it on screen, so any method that asks for the
// processor through it can bring the list into being. The frame is worked out once: with a bar of
// 64 on a screen 667 high, the list starts at 64 and is 603 high.
std::shared_ptr<QXReportDataRender> QXReportDataViewController::dataRender()
{
    if (!m_dataRender) {
        Size screen = screenSize();
        m_dataRender = QXReportDataRender::create();
        m_dataRender->setFrame(Rect(0, QXCustomNavigationBar::barHeight, screen.width, screen.height - QXCustomNavigationBar::barHeight));
        m_dataRender->setViewController(weak_from_this());
        view()->addSubview(m_dataRender);
    }
    return m_dataRender;
}

// The entry starts with a plain title and gets its count when the request's answer arrives. Later
// calls return the same entry without asking again.
std::shared_ptr<QXPopMenuItem> QXReportDataViewController::draftMenuItem()
{
    if (!m_draftMenuItem) {
        m_draftMenuItem = std::make_shared<QXPopMenuItem>(QXPopMenuItem { "草稿箱", "icon_menu_draft", qx::weakLambda(this, [](QXReportDataViewController& self) { self.showDraft(); }) });
        // Asked for after the entry is stored, because the answer's handler drops the count when
        // there is no entry to put it on.
        getDraftListNumForType(m_createObjType);
    }
    return m_draftMenuItem;
}

// The name comes from the loaded template and is empty without one. The icon is settled here,
// while tempFolderDataChange rewrites the title each time it runs.
std::shared_ptr<QXPopMenuItem> QXReportDataViewController::tempFolderItem()
{
    if (!m_tempFolderItem) {
        auto tpl = dataRender()->reportTplModel();
        std::string name = tpl ? dataText(tpl->tempFolderText()) : std::string();
        // The name decides the icon: "我的购物车" contains "购物车" and gets the shopping cart, any other
        // name gets the folder.
        m_tempFolderItem = std::make_shared<QXPopMenuItem>(QXPopMenuItem { name,
            name.find("购物车") != std::string::npos ? "icon_menu_shopping_car" : "icon_menu_folder", qx::weakLambda(this, [](QXReportDataViewController& self) { self.showTempFolder(); }) });
        // The handler calls tempFolderDataChange, which comes back to this method, so the entry
        // must already be stored for that call to find it. The outcome is not looked at: the title
        // is rewritten from whatever count the processor then holds.
        dataRender()->dataProcessor()->getReportTempFolderItemsCountWithFinishedBlock(qx::weakLambda(this, [](QXReportDataViewController& self, const QXOutcome&) { self.tempFolderDataChange(nullptr); }));
        // The flag is separate from the entry, so each of the two notifications is subscribed to
        // once, even if the entry were made anew.
        if (!m_observesTempFolder) {
            m_observesTempFolder = true;
            observe(QXReportNotifications::reportTempFolderChange, [](QXReportDataViewController& self, const Notification& notification) { self.tempFolderDataChange(&notification); });
            observe(QXFormNotifications::reportTempFolderCleared, [](QXReportDataViewController& self, const Notification& notification) {
                // Another report's folder was emptied: this one's is unchanged.
                const Value& reportTplId = self.dataRender()->dataProcessor()->reportTplId();
                // If either id is not a string, the notice is treated as another report's and
                // ignored.
                if (notification.value.isString() && reportTplId.isString() && notification.value.stringValue() == reportTplId.stringValue())
                    self.tempFolderCleared();
            });
        }
    }
    return m_tempFolderItem;
}

// Starts as not followed, before any answer is known. m_focusStateOf stays unset until setFocused
// runs, which is how viewDidAppear can tell that no state has been fetched yet.
std::shared_ptr<QXPopMenuItem> QXReportDataViewController::focusMenuItem()
{
    if (!m_focusMenuItem) {
        m_focusMenuItem = std::make_shared<QXPopMenuItem>(QXPopMenuItem { "添加关注", "icon_menu_focus1", qx::weakLambda(this, [](QXReportDataViewController& self) { self.onFocusChange(); }) });
        m_focusTag = 0;
    }
    return m_focusMenuItem;
}

// The strip sits directly under the bar and is 60 high: the label takes 5 to 30 and the field 30
// to 58.
std::shared_ptr<View> QXReportDataViewController::inputWindow()
{
    if (!m_inputWindow) {
        m_inputWindow = std::make_shared<View>(Rect(0, QXCustomNavigationBar::barHeight, screenSize().width, 60));
        m_inputWindow->setBackgroundColor(Color::whiteColor());
        m_inputWindow->addSubview(inputDeclareLabel());
        m_inputWindow->addSubview(inputTextField());
    }
    return m_inputWindow;
}

std::shared_ptr<Label> QXReportDataViewController::inputDeclareLabel()
{
    if (!m_inputDeclareLabel) {
        m_inputDeclareLabel = std::make_shared<Label>(Rect(10, 5, screenSize().width - 20, 25));
        m_inputDeclareLabel->setBackgroundColor(Color::clearColor());
        m_inputDeclareLabel->setFont(Font::systemFontOfSize(14));
        m_inputDeclareLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    }
    return m_inputDeclareLabel;
}

std::shared_ptr<TextField> QXReportDataViewController::inputTextField()
{
    if (!m_inputTextField) {
        m_inputTextField = QXUIFactory::textFieldWithFrame(Rect(5, 30, screenSize().width - 10, 28), "");
        m_inputTextField->setDelegate(qx::sharedFrom(this));
        // Return must stay usable on an empty field, since textFieldShouldReturn then saves under
        // the default title.
        m_inputTextField->setEnablesReturnKeyAutomatically(false);
    }
    return m_inputTextField;
}

void QXReportDataViewController::viewDidLoad()
{
    setIsNeedTableView(*this, false);
    setNeedFirstShowGuide(*this, true);
    setIsNeedCancelAllRequest(*this, false);
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::whiteColor());
    auto bar = ownBarWithTable(*this);
    // Without a navigation controller there is nothing to go back to, so the left button shows a
    // closing icon instead.
    if (!navigationController()) {
        if (auto back = bar->leftButton())
            back->setImage(ImageCatalog::named("icon_close_filter"));
    }
    // The progress mark stays up until the finish block of the first load, started in
    // viewDidAppear, takes it down.
    bar->showProgress();
    observe(QXReportNotifications::reportDataSaveDone, [](QXReportDataViewController& self, const Notification& notification) { self.reportSaveDone(notification); });
    observe(QXNetNotifications::positionFocusChange, [](QXReportDataViewController& self, const Notification&) { self.checkIsFocus(); });
}

// The first appearance loads the report. Later ones, for example after a sheet or the folder
// closes, pass the event to the list, renew the folder's title and ask for the follow state only
// if the query has changed. An unset state counts as changed.
void QXReportDataViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    if (!m_firstAppearance) {
        dataRender()->viewDidAppear();
        tempFolderDataChange(nullptr);
        // A query run again from the history (or the saved query deleted there) is another one to
        // follow: the focus entry shows its state.
        if (m_focusStateOf != shownQuery())
            checkIsFocus();
        return;
    }
    // Cleared before the load starts, so coming back while it is still running takes the other
    // branch and does not start a second load.
    m_firstAppearance = false;
    auto render = dataRender();
    // Handed over before the load and before the follow check below, because shownQuery reads the
    // id from the processor.
    render->dataProcessor()->setReportInstanceId(m_reportInstanceId);
    render->loadReportDataWithReportTplId(m_reportTplId, m_queryString, qx::weakLambda(this, [](QXReportDataViewController& self, const QXOutcome& outcome) {
        // Runs whatever the outcome, so the menu exists after a failed load too. It has to wait
        // for the answer because the folder entry depends on the template.
        self.createUI();
        if (auto bar = customNavigationBar(self))
            bar->hideProgress();
        // A demand for conditions opens the query sheet with its own alert; any other failure would
        // leave a list without rows that looks like a report that has none.
        if (!QXReportDataProcessor::asksForConditions(outcome))
            QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
        self.showGuideIfNeeded();
    }));
    // Does not wait for the load. If this answer comes first, setFocused creates the follow entry,
    // and createUI later puts that same object into the menu.
    checkIsFocus();
}

// Builds the bar buttons and the menu from the user's rights. With C true and D false there is a
// create button beside the "more" button, and the menu holds the drafts, saving and following, but
// no bulk deletion.
void QXReportDataViewController::createUI()
{
    // Without a role model, or with m_enableCreateAndDelete off, both rights come out false and
    // the model is not read.
    bool canCreate = m_enableCreateAndDelete && m_objRoleActionModel && m_objRoleActionModel->C().boolValue();
    bool canDelete = m_enableCreateAndDelete && m_objRoleActionModel && m_objRoleActionModel->D().boolValue();
    m_moreButton = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_more" }, this, qx::weakLambda(this, [](QXReportDataViewController& self, Control& sender) { self.moreAction(static_cast<Button&>(sender)); }));
    std::vector<std::shared_ptr<View>> buttons { m_moreButton };
    if (canCreate) {
        m_createButton = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_create" }, this, qx::weakLambda(this, [](QXReportDataViewController& self, Control& sender) { self.createNewObjData(static_cast<Button&>(sender)); }));
        buttons.push_back(m_createButton);
    }
    if (auto bar = customNavigationBar(*this))
        bar->setRightButtons(buttons);

    // Emptied first so that a second run does not list the entries twice. The folder, draft and
    // follow entries are then added as the same objects, keeping the titles they have by now.
    m_menuItems.clear();
    auto tpl = dataRender()->reportTplModel();
    if (tpl && tpl->isForPick())
        m_menuItems.push_back(tempFolderItem());
    if (canCreate)
        m_menuItems.push_back(draftMenuItem());
    if (canDelete) {
        m_menuItems.push_back(std::make_shared<QXPopMenuItem>(QXPopMenuItem { "批量删除", "icon_menu_delete", qx::weakLambda(this, [](QXReportDataViewController& self) { self.deleteObjData(); }) }));
    }
    m_menuItems.push_back(std::make_shared<QXPopMenuItem>(QXPopMenuItem { "记住本次查询", "icon_menu_save", qx::weakLambda(this, [](QXReportDataViewController& self) { self.saveFilter(); }) }));
    m_menuItems.push_back(focusMenuItem());
}

void QXReportDataViewController::moreAction(Button& sender)
{
    auto* window = view()->window();
    if (!window || m_menuItems.empty())
        return;
    // Only the x of the converted point is used. A button 50 wide whose left edge is at 320 gives
    // 345, and the menu is anchored to a zero-width rectangle there, from 34 to 64.
    Point centre = sender.convertPointTo(Point(sender.bounds().width() / 2, 0), nullptr);
    QXPopMenu::showMenuInWindow(*window, Rect(centre.x, 34, 0, 30), m_menuItems);
}

// Shows the first-use guide once, going by a mark in the session's dictionary. The mark is stored
// before the page goes up, so the guide counts as shown even if the user leaves without tapping
// it.
void QXReportDataViewController::showGuideIfNeeded()
{
    auto& session = QXSessionState::shared();
    Value shown = session.pageFirstShowDic();
    if (QXFirstUseGuide::hasShown(shown, "HaveShowReportGuide"))
        return;
    // Works on a copy, so the marks of other pages are kept; anything that is not a dictionary is
    // replaced by a new one.
    Value updated = shown.isDictionary() ? shown.copy() : Value::dictionary();
    updated.set("HaveShowReportGuide", 1);
    session.setPageFirstShowDic(updated);
    auto* window = view()->window();
    if (!window)
        return;
    m_guidePage = QXFirstUseGuide::makePage(window->bounds(), 6, 6, qx::weakLambda(this, [](QXReportDataViewController& self) {
        self.guidePageTaped();
    }));
    // Added to the window rather than to the view, so it can cover the navigation bar as well.
    // m_guidePage keeps hold of it for guidePageTaped to remove.
    window->addSubview(m_guidePage);
}

// Takes the report's guide down and then lets the bar show its own, so the two follow one another
// instead of overlapping.
void QXReportDataViewController::guidePageTaped()
{
    if (m_guidePage)
        m_guidePage->removeFromSuperview();
    m_guidePage.reset();
    setNeedFirstShowGuide(*this, false);
    if (auto bar = customNavigationBar(*this))
        bar->showFuctionGuidePage();
}

void QXReportDataViewController::getDraftListNumForType(int64_t type)
{
    // Type 1 means a form and any other value a workflow, the same split that openObjectList and
    // createNewObjData make. It decides both the action and the key the template id travels under.
    bool form = type == 1;
    // The workflow list reads the template as "wfTplId", as every workflow list request sends it.
    Value params = Value::dictionary({ { "action", form ? "getListFormData" : "getListWorkflowData" }, { form ? "formTplId" : "wfTplId", m_objTplId },
        { "queryKey", statusQuery("0").toJSON() }, { "sort", "CreateTime" }, { "dir", "DESC" } });
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        qx::weakLambda(this, [](QXReportDataViewController& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            // A count that failed leaves the item's title as it was: the drafts are not known to
            // be none.
            if (!self.m_draftMenuItem || !outcome.success())
                return;
            // A total of 3 gives "草稿箱(3)"; zero or less gives "草稿箱(空)".
            const Value& total = answer.envelope->total();
            self.m_draftMenuItem->title = total.integerValue() <= 0 ? std::string("草稿箱(空)")
                                                                      : "草稿箱(" + std::to_string(total.integerValue()) + ")";
        }));
}

// Drafts and bulk deletion use the same list screens and differ only in the status condition and
// the forDelete flag. The form list is presented directly, while the workflow list is opened
// through the screen registry.
void QXReportDataViewController::openObjectList(bool forDelete)
{
    Value query = statusQuery(forDelete ? "1" : "0");
    if (m_createObjType == 1) {
        auto list = std::make_shared<QXFormListViewController>();
        list->setTitle(dataText(m_objTplName));
        list->setFormTplId(m_objTplId);
        list->setDefaultQueryKey(query);
        list->setIsForDelete(forDelete);
        presentViewController(list, true);
        return;
    }
    QXScreenRegistry::openWorkflowList(*this, m_objTplName, m_objTplId, query, forDelete);
}

void QXReportDataViewController::showDraft()
{
    openObjectList(false);
}

void QXReportDataViewController::deleteObjData()
{
    openObjectList(true);
}

// The button is switched off until the delayed block has opened the new screen, so a quick second
// tap does not open another.
void QXReportDataViewController::createNewObjData(Button& sender)
{
    sender.setUserInteractionEnabled(false);
    auto weakSelf = qx::weakFrom(this);
    // The screen and the button may each be gone when the block runs, so both are held weakly and
    // tested separately. The button is switched on again even if the screen no longer exists.
    std::weak_ptr<View> weakSender = sender.weak_from_this();
    DispatchQueue::main()->asyncAfter(0.1, qx::weakOrNull(weakSelf, weakSender, [](const std::shared_ptr<QXReportDataViewController>& self, const std::shared_ptr<View>& button) {
        if (self) {
            std::string title = "新建" + dataText(self->m_objTplName);
            if (self->m_createObjType == 1) {
                auto form = std::make_shared<QXFormDataViewController>();
                form->setTitle(title);
                form->setFormTplId(self->m_objTplId);
                form->setRoleActionModel(self->m_objRoleActionModel);
                self->presentViewController(form, true);
            } else {
                QXScreenRegistry::openWorkflowInstance(*self, Value(title), self->m_objTplId, Value());
            }
        }
        if (button)
            button->setUserInteractionEnabled(true);
    }));
}

// Renews the folder entry's title from the processor's count. A null notification stops there; a
// real one also plays a short pulse on the "more" button, to show that a row went into the folder
// or came out of it.
void QXReportDataViewController::tempFolderDataChange(const Notification* notification)
{
    auto processor = dataRender()->dataProcessor();
    auto tpl = processor->reportTplModel();
    std::string name = tpl ? dataText(tpl->tempFolderText()) : std::string();
    auto item = tempFolderItem();
    // For a folder named "临时夹", a count of 2 gives "临时夹(2)" and a count of 0 the bare name.
    item->title = processor->tempFolderCount() < 1 ? name : name + "(" + std::to_string(processor->tempFolderCount()) + ")";
    if (!notification)
        return;
    auto bar = customNavigationBar(*this);
    auto more = m_moreButton;
    if (!bar || !more)
        return;
    // Only the text "remove" selects the cut picture; any other value, or one that is not a
    // string, counts as an addition.
    bool removed = notification->value.isString() && notification->value.stringValue() == "remove";
    auto image = std::make_shared<ImageView>(Rect(screenSize().width - 43, 30, 33, 25));
    image->setImage(ImageCatalog::named(removed ? "icon_report_freeze_animation_cut" : "icon_report_freeze_animation_add"));
    bar->addSubview(image);
    // Kept so that the completion can put the button back: a 50 by 44 button shrinks to 30 by 24
    // and then returns to this frame. The blocks hold the button and the picture themselves, so
    // they do not need the screen.
    Rect frame = more->frame();
    View::animate(moreButtonPulseDuration, [more, frame] { more->setFrame(frame.insetBy(10, 10)); }, [more, frame, image](bool) {
        more->setFrame(frame);
        image->removeFromSuperview();
    });
}

void QXReportDataViewController::tempFolderCleared()
{
    auto processor = dataRender()->dataProcessor();
    // The local count, data and lines are emptied before the server is asked, so the title and the
    // folder screen show an empty folder without waiting for the answer.
    processor->setTempFolderCount(0);
    processor->setTempFolderData(Value());
    processor->setTempFolderLines({});
    auto tpl = processor->reportTplModel();
    tempFolderItem()->title = tpl ? dataText(tpl->tempFolderText()) : std::string();
    // A form saved from the folder's rows has taken its items out of the server's folder: the rows
    // that were put into it lose their marks as the folder is read again, and show them whenever
    // the report shows again, or at once when it is in front.
    processor->getReportTempFolderItemsWithFinishedBlock(qx::weakLambda(this, [](QXReportDataViewController& self, const QXOutcome& outcome) {
        if (outcome.success())
            self.dataRender()->reportTableView()->reloadData();
        else
            QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
    }));
}

// Opens the folder in one of two modes. With a form behind this screen, the button offers to fill
// that form and the captions come from its list field; otherwise it offers to create the
// template's form, with captions from the template's own map.
void QXReportDataViewController::showTempFolder()
{
    auto processor = dataRender()->dataProcessor();
    auto tpl = processor->reportTplModel();
    auto folder = std::make_shared<QXTempFolderViewController>();
    folder->setTitle(tpl ? dataText(tpl->tempFolderText()) : std::string());
    // The folder screen works on the same processor, so what it changes there is what this screen
    // reads when it shows again.
    folder->setDataProcessor(processor);
    auto form = formDataProcessor();
    if (form) {
        auto formTemplate = form->templateStore().templateModel();
        folder->setFillToFormButtonName("填入 [" + (formTemplate ? dataText(formTemplate->name()) : std::string()) + "]");
        auto field = listFieldModel();
        folder->setCaptionFormHeaderDic(field ? field->reportPickDic().get("reportMap") : Value());
    } else {
        folder->setFillToFormButtonName("创建 [" + (tpl ? dataText(tpl->formTplName()) : std::string()) + "]");
        folder->setCaptionFormHeaderDic(tpl ? tpl->dataPickMap() : Value());
    }
    // The block leads back to dataFillToForm, which picks between the two modes again by whether a
    // form processor is there.
    folder->setFillToFormBlock(qx::weakLambda(this, [](QXReportDataViewController& self) { self.dataFillToForm(); }));
    presentViewController(folder, true);
}

// Fills the picked rows into the waiting form and closes this screen, or opens a new form and
// fills it once that form is ready for them. Without a template there is no form to create, and
// nothing happens.
void QXReportDataViewController::dataFillToForm()
{
    auto processor = dataRender()->dataProcessor();
    // This is a copy of the list, so the later fill of a new form still has the rows if
    // tempFolderCleared empties the processor's list in the meantime.
    auto lines = processor->tempFolderLines();
    if (auto form = formDataProcessor()) {
        auto field = listFieldModel();
        form->fillReportDataToListFiled(field ? field->dataSource() : Value(), lines, m_reportTplId);
        dismissViewControllerAnimated(true);
        return;
    }
    auto tpl = processor->reportTplModel();
    if (!tpl)
        return;
    auto screen = std::make_shared<QXFormDataViewController>();
    screen->setTitle("新建" + dataText(tpl->formTplName()));
    screen->setFormTplId(tpl->formTplId());
    auto formProcessor = screen->dataProcessor();
    // The observing block is registered with this same processor, so a strong pointer in it could
    // keep the processor alive through its own observer.
    std::weak_ptr<QXFormDataProcessor> weakForm = formProcessor;
    Value listField = tpl->subEntityFormId();
    Value reportTplId = m_reportTplId;
    // The rows go in when the form's processor signals its default auto-fill, not straight away.
    // The subscription is kept in a member because it has to outlive this method, and it is made
    // before the form is presented so that the signal is not missed.
    m_fillSubscription = formProcessor->observeDefaultAutoFill(qx::weakLambda(weakForm, [listField, lines, reportTplId](QXFormDataProcessor& form) {
        form.fillReportDataToListFiled(listField, lines, reportTplId);
    }));
    presentViewController(screen, true);
}

// Opens the title strip, unless the processor says the query cannot be saved. The save itself
// happens in textFieldShouldReturn.
void QXReportDataViewController::saveFilter()
{
    auto processor = dataRender()->dataProcessor();
    if (!processor->checkCanSave())
        return;
    inputDeclareLabel()->setText("请设置一个便于识别的个性标题");
    inputTextField()->setText("");
    std::string defaultTitle = dataText(processor->defaultTitle());
    // The placeholder shows the title that an empty field will be saved under: a default of "本月销售"
    // appears as "默认：本月销售". Without a default it stays blank, and Return on an empty field then
    // gives an alert.
    inputTextField()->setPlaceholder(defaultTitle.empty() ? std::string() : "默认：" + defaultTitle);
    beginInput();
}

// The cover and its recognizer are made once and reused. The recognizer is attached on each call
// because endEdit takes it off again.
void QXReportDataViewController::addCoverViewWithBackgroundColor(const Color& color)
{
    if (!m_coverView) {
        m_coverView = std::make_shared<View>(view()->bounds());
        m_tap = std::make_shared<TapGestureRecognizer>(qx::weakLambda(this, [](QXReportDataViewController& self, GestureRecognizer&) { self.endEdit(); }));
    }
    m_coverView->setBackgroundColor(color);
    m_coverView->addGestureRecognizer(m_tap);
    view()->addSubview(m_coverView);
    view()->bringSubviewToFront(m_coverView.get());
}

void QXReportDataViewController::beginInput()
{
    // The cover is raised to the front first and the strip added after it, so the strip lies on
    // top and can still be touched while taps elsewhere reach the cover.
    addCoverViewWithBackgroundColor(QXColorMaker::gray171717WithAlpha(0.5));
    view()->addSubview(inputWindow());
    inputTextField()->becomeFirstResponder();
}

// Closes the title strip and saves nothing, so a tap on the cover cancels. It also runs after
// Return has started a save.
void QXReportDataViewController::endEdit()
{
    if (m_coverView) {
        m_coverView->removeGestureRecognizer(m_tap.get());
        m_coverView->removeFromSuperview();
    }
    inputTextField()->resignFirstResponder();
    inputWindow()->removeFromSuperview();
}

// Saves under the typed title, or under the default one if the field is empty. If both are empty
// it gives an alert and returns before endEdit, so the strip stays open for another try.
bool QXReportDataViewController::textFieldShouldReturn(TextField& field)
{
    auto processor = dataRender()->dataProcessor();
    std::string title = field.text().empty() ? dataText(processor->defaultTitle()) : field.text();
    if (title.empty()) {
        QXProgressHUD::alertWithTitle(Value("标题不能为空"), Value());
        return true;
    }
    QXProgressHUD::hudExecutingWithTitle(Value("正在执行"), true);
    std::weak_ptr<QXReportDataProcessor> weakProcessor = processor;
    // The callback runs even if the processor has gone, receiving null for it, because the busy
    // indicator still has to come down. In that case a successful outcome is replaced by a failed
    // one, so that the alert has a failure to report.
    processor->saveReportDataWithTitle(Value(title), qx::weakOrNull(weakProcessor, [](const std::shared_ptr<QXReportDataProcessor>& processor, const QXOutcome& outcome) {
        if (processor && outcome.success()) {
            QXProgressHUD::hudCompleteWithTitle(Value("已加入查询历史"));
            return;
        }
        // A refused or lost save must not leave the busy indicator up with no word of what happened;
        // a transport failure is the sender's to tell.
        QXProgressHUD::hudDismiss();
        QXFailureAlert::showUnlessTold("保存失败", outcome.success() ? QXOutcome::failed() : outcome);
    }));
    // The strip closes at once; the busy indicator alone covers the time until the save has
    // answered.
    endEdit();
    return true;
}

// The id of the saved query on screen, or an empty string if there is none, so that two states can
// be compared directly.
std::string QXReportDataViewController::shownQuery()
{
    Value id = dataRender()->dataProcessor()->reportInstanceId();
    return ReportText::isPresent(id) ? id.stringValue() : std::string();
}

// Records the state together with the query it belongs to; viewDidAppear and changeFollow compare
// that id to notice a state gone stale. The entry is changed in place, so a menu already built
// shows the new title and icon.
void QXReportDataViewController::setFocused(bool followed)
{
    auto item = focusMenuItem();
    m_focusStateOf = shownQuery();
    m_focusTag = followed ? 1 : 0;
    item->title = followed ? "取消关注" : "添加关注";
    item->image = followed ? "icon_menu_focus2" : "icon_menu_focus1";
}

void QXReportDataViewController::onFocusChange()
{
    // A save of the query still under way may replace the query the item shows: the item acts on
    // the query that stands once it has ended.
    dataRender()->dataProcessor()->afterSaves(qx::weakLambda(this, [](QXReportDataViewController& self) { self.changeFollow(); }));
}

void QXReportDataViewController::changeFollow()
{
    // The entry shows the state of a query that no longer stands: it shows that of the query on
    // screen first, and the user chooses again.
    if (m_focusStateOf && *m_focusStateOf != shownQuery()) {
        // The answer goes through setFocused, which records the current query, so the user's next
        // choice passes this test.
        checkIsFocus();
        return;
    }
    auto processor = dataRender()->dataProcessor();
    bool follow = m_focusTag == 0;
    // The wanted state is captured when the request is sent. The entry changes only after the
    // server has agreed, so a failed request leaves it showing the state it had.
    auto done = qx::weakLambda(this, [follow](QXReportDataViewController& self, const QXOutcome& outcome) {
        if (!outcome.success())
            return;
        self.setFocused(follow);
        QXProgressHUD::hudCompleteWithTitle(Value(follow ? "已关注" : "已取消关注"));
    });
    if (follow)
        processor->addPositionFocusWithGraphId(Value(), done);
    else
        processor->removePositionFocusWithGraphId(Value(), done);
}

// Asks the server whether the query is followed and passes the answer on to the entry. A failed
// check changes nothing, since the state is then simply not known.
void QXReportDataViewController::checkIsFocus()
{
    auto processor = dataRender()->dataProcessor();
    processor->checkIsFocusWithGraphId(Value(), qx::weakLambda(this, [](QXReportDataViewController& self, const QXOutcome& outcome) {
        auto processor = self.dataRender()->dataProcessor();
        if (outcome.success())
            self.setFocused(processor->isFocused());
    }));
}

// Only a save whose id equals that of the query on screen resets the entry to not followed, and it
// does so without asking the server. A notice for another query, or an id that is not a string, is
// ignored.
void QXReportDataViewController::reportSaveDone(const Notification& notification)
{
    auto processor = dataRender()->dataProcessor();
    if (notification.value.isString() && processor->reportInstanceId().isString()
        && notification.value.stringValue() == processor->reportInstanceId().stringValue())
        setFocused(false);
}
