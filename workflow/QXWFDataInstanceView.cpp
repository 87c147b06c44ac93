/*
 * Fills one tab with the content of its data object the first time it appears, choosing a form,
 * document or report path by the object's type; later appearances are passed on to the content
 * view already made. The accessors for the renders, the form processor and the button create on
 * first use, and those for the renders also add the view and record it in m_contentView, so
 * calling one changes the screen. Rights, frames and titles are worked out at that moment from the
 * model and m_isValid, which therefore have to be set before the tab is shown. The model is held
 * weakly and looked up again at each step.
 */
#include "workflow/QXWFDataInstanceView.h"

#include "form/model/ListQueryCondition.h"
#include "form/model/QXFormDataProcessor.h"
#include "form/ui/QXFormListCellModel.h"
#include "form/ui/QXFormListViewController.h"
#include "form/ui/screen/QXFormDataRender.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXProgressHUD.h"
#include "net/QXFailureAlert.h"
#include "net/QXRoleActionModel.h"
#include "platform/gfx/Font.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "report/QXReportDataRender.h"
#include "report/model/QXReportDataProcessor.h"
#include "workflow/QXWFDataInstanceModel.h"
#include "workflow/QXWFDataProcessor.h"
#include "workflow/QXWFDocumentView.h"
#include "workflow/QXWFListCellModel.h"
#include "workflow/QXWFReportGridQuery.h"
#include "workflow/WFDataObjectType.h"
#include "workflow/WorkflowStatus.h"

using namespace qx;

namespace {

// A value that is not a string, a number or null for instance, gives an empty string rather than a
// converted one, so ids and names have to arrive as text.
std::string instanceText(const Value& value) { return value.isString() ? value.stringValue() : std::string(); }

}

QXWFDataInstanceView::QXWFDataInstanceView()
{
    setBackgroundColor(Color::whiteColor());
}

void QXWFDataInstanceView::viewDidAppear()
{
    if (!m_isFirstShow) {
        if (m_contentView)
            m_contentView->viewDidAppear();
        // A report that has loaded since (pulled down again) no longer shows why it failed.
        if (m_reportFailureLabel && m_reportDataRender && m_reportDataRender->lastLoadSucceeded()) {
            m_reportFailureLabel->removeFromSuperview();
            m_reportFailureLabel.reset();
        }
        return;
    }
    // Cleared before the model is looked up, so the one build is used up even when there is no
    // model yet: the model has to be set before the first appearance.
    m_isFirstShow = false;
    auto object = dataInstanceModel();
    if (!object)
        return;
    // The type is optional; an object without one, or with a type not listed here, leaves the tab
    // blank.
    if (auto type = object->dataObjectType()) {
        switch (*type) {
        case WFDataObjectType::Form:
            showForm(*object);
            break;
        case WFDataObjectType::Document:
            // The document view is made by this very call, so it has missed the appearance and is
            // told of it here.
            documentDataRender()->viewDidAppear();
            break;
        case WFDataObjectType::Report:
            showReport(*object);
            break;
        default:
            break;
        }
    }
}

void QXWFDataInstanceView::viewDidDisappear()
{
    if (m_contentView)
        m_contentView->viewDidDisappear();
}

void QXWFDataInstanceView::viewRefresh()
{
    if (m_contentView)
        m_contentView->viewRefresh();
}

// Four cases. A main form loads and gets no button; another form with a record loads without a
// button when m_isValid is set, and under the button when it is not; one without a record loads
// nothing and shows a disabled notice or the enabled button.
void QXWFDataInstanceView::showForm(QXWFDataInstanceModel& object)
{
    bool mainForm = object.isMainForm();
    if (mainForm || object.hasRecord()) {
        QXProgressHUD::showProgressOnParent(*this, 1);
        // For a main form nothing in this method asks for the table before the load ends, so the
        // formDataRender() call in the completion is what creates it and puts it on screen.
        formDataProcessor()->loadFormDataWithFinishedBlock(qx::weakLambda(this, [](QXWFDataInstanceView& self, const QXOutcome& outcome) {
            QXProgressHUD::hideProgress();
            self.formDataRender()->viewRefresh();
            // The form's fields without the record's values would pass for an empty record.
            QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
        }));
    }
    if (mainForm || (m_isValid && object.hasRecord()))
        return;
    if (m_isValid) {
        addChooseButton(false, "发起者未指定 [" + instanceText(object.objTplName()) + "]");
        return;
    }
    // The empty title keeps the one chooseFormButton() composed, which already tells a first
    // choice from a new one.
    addChooseButton(true, {});
    // The form of a picked record is shown under the button; before that the button stands alone.
    if (object.hasRecord())
        formDataRender();
}

// For a report hasRecord() stands for a saved query: without one, and with m_isValid set, the
// notice replaces the grid and no request is sent.
void QXWFDataInstanceView::showReport(QXWFDataInstanceModel& object)
{
    if (m_isValid && !object.hasRecord()) {
        addChooseButton(false, "发起者未设置查询条件");
        return;
    }
    auto weakSelf = qx::weakFrom(this);
    // Creating the grid starts the progress display, and this completion ends it. Unlike
    // weakLambda, weakOrNull runs its block with a null self after the view has gone, so
    // hideProgress() is reached in that case too.
    reportDataRender()->loadReportDataWithReportTplId(object.objTplId(), object.reportData(),
        qx::weakOrNull(weakSelf, [](const std::shared_ptr<QXWFDataInstanceView>& self, const QXOutcome& outcome) {
            QXProgressHUD::hideProgress();
            if (self)
                self->reportLoaded(outcome);
        }));
}

void QXWFDataInstanceView::reportLoaded(const QXOutcome& outcome)
{
    if (outcome.success())
        return;
    // The grid itself only answers a demand for query conditions (with the query sheet); any other
    // failure would leave an empty list that looks like a report without rows.
    const Value& message = outcome.message();
    // A message of "超时" gives "加载失败" with "超时" on a second line; a message that is missing, empty
    // or not text leaves the first line alone.
    std::string text = "加载失败";
    if (message.isString() && !message.stringValue().empty())
        text += "\n" + message.stringValue();
    // The label is made once and reused, so a second failure replaces the text instead of stacking
    // another label over the first.
    if (!m_reportFailureLabel) {
        // Leaves 20 points on either side: a width of 320 gives 280, and a width below 40 gives 0
        // instead of a negative size.
        m_reportFailureLabel = std::make_shared<Label>(Rect(20, 20, std::max(0.0, bounds().width() - 40), 60));
        m_reportFailureLabel->setFont(Font::systemFontOfSize(14));
        m_reportFailureLabel->setTextColor(QXColorMaker::gray999999WithAlpha(1));
        m_reportFailureLabel->setTextAlignment(TextAlignment::Center);
        m_reportFailureLabel->setNumberOfLines(0);
        // The label lies over the grid; without this it would take the touches meant for the list
        // below, including the pull that loads again.
        m_reportFailureLabel->setUserInteractionEnabled(false);
        m_reportFailureLabel->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleBottomMargin);
        addSubview(m_reportFailureLabel);
    }
    m_reportFailureLabel->setText(text);
}

// Runs when a query starts, not when it succeeds, so the object counts as changed even if that
// query then fails.
void QXWFDataInstanceView::reportQueryStarted()
{
    auto object = dataInstanceModel();
    if (!object)
        return;
    if (m_wfDataProcessor)
        m_wfDataProcessor->unSetedDataObjectDic().remove(instanceText(object->objTplId()));
    // The change is noted twice, on the object and on the query state that reportDataRender() gave
    // it as its data.
    object->setIsModify(true);
    if (m_reportQuery)
        m_reportQuery->setModified(true);
}

void QXWFDataInstanceView::addChooseButton(bool enabled, const std::string& title)
{
    auto button = chooseFormButton();
    // formDataRender() starts the table at this same height; the two have to change together or
    // the button and the form overlap.
    button->setFrame(Rect(0, 0, bounds().width(), chooseButtonHeight));
    button->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleBottomMargin);
    button->setEnabled(enabled);
    if (!title.empty())
        button->setTitle(title);
    addSubview(button);
}

// The title is composed once, from the state at creation; formChosen() has to renew it after a
// pick.
std::shared_ptr<Button> QXWFDataInstanceView::chooseFormButton()
{
    if (!m_chooseFormButton) {
        m_chooseFormButton = std::make_shared<Button>();
        m_chooseFormButton->setBackgroundColor(QXColorMaker::yellowFFFBDEWithAlpha(1));
        m_chooseFormButton->setTitleColor(QXColorMaker::gray171717WithAlpha(1));
        // The view owns the button, so a strong capture of the view here would keep both alive for
        // good.
        m_chooseFormButton->addTarget(this, "chooseForm:", ControlEventTouchUpInside, qx::weakLambda(this, [](QXWFDataInstanceView& self, Control& sender) { self.chooseForm(static_cast<Button&>(sender)); }));
        m_chooseFormButton->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
        // The 20-point margins go around the whole content, so the title keeps its full width
        // inside them rather than being cut by them.
        m_chooseFormButton->setContentEdgeInsets(EdgeInsets(0, 20, 0, 20));
        m_chooseFormButton->titleLabel()->setFont(Font::systemFontOfSize(14));
        auto object = dataInstanceModel();
        std::string name = object ? instanceText(object->objTplName()) : std::string();
        // An all-zero id is no record: there is nothing to re-choose until a record is picked.
        bool present = object && object->hasRecord();
        // The parentheses matter: + binds tighter than ?:, so without them the re-choose title
        // would end at its opening bracket and lose the name.
        m_chooseFormButton->setTitle((present ? "重选 [" : "请选择一张 [") + name + "]");
    }
    return m_chooseFormButton;
}

void QXWFDataInstanceView::chooseForm(Button& button)
{
    auto object = dataInstanceModel();
    auto screen = viewController();
    if (!object || !screen)
        return;
    button.setEnabled(false);
    auto list = std::make_shared<QXFormListViewController>();
    list->setTitle("选择 [" + instanceText(object->objTplName()) + "]");
    list->setFormTplId(object->objTplId());
    list->setIsForChoose(true);
    // The single default condition, status 1, narrows the list to the submitted records of the
    // template.
    list->setDefaultQueryKey(Value::array({ ListQueryCondition { "status", "1", "" }.dictionary() }));
    // A null row means nothing was picked and leaves the tab as it was.
    list->setChooseDoneBlock(qx::weakLambda(this, [](QXWFDataInstanceView& self, const std::shared_ptr<QXFormListCellModel>& row) {
        if (row)
            self.formChosen(instanceText(row->Id()));
    }));
    screen->presentViewController(list, true);
    button.setEnabled(true);
}

// Points the form at the picked record and loads it. The new id has to be set before the load
// starts, since the load takes no id of its own.
void QXWFDataInstanceView::formChosen(const std::string& recordId)
{
    auto object = dataInstanceModel();
    if (!object)
        return;
    auto form = formDataProcessor();
    form->setFormInstanceId(Value(recordId));
    // Called for its effect: on a first pick this creates the table under the button before the
    // load answers.
    formDataRender();
    form->loadFormDataWithFinishedBlock(qx::weakLambda(this, [](QXWFDataInstanceView& self, const QXOutcome& outcome) {
        self.formDataRender()->viewRefresh();
        // Picking a record is itself a change to be saved, though no field was edited; it is
        // marked once the load has ended.
        self.formDataProcessor()->setIsModify(true);
        QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
    }));
    chooseFormButton()->setTitle("重选 [" + instanceText(object->objTplName()) + "]");
    // The reminder goes as soon as a record is picked, without waiting for its data.
    if (m_wfDataProcessor)
        m_wfDataProcessor->unSetedDataObjectDic().remove(instanceText(object->objTplId()));
}

std::shared_ptr<QXFormDataRender> QXWFDataInstanceView::formDataRender()
{
    if (!m_formDataRender) {
        m_formDataRender = std::make_shared<QXFormDataRender>();
        m_formDataRender->setDataProcessor(formDataProcessor());
        m_formDataRender->setViewController(viewController());
        auto object = dataInstanceModel();
        // Has to agree with showForm(), which shows the button above a form in exactly this case.
        // A tab of 320 by 480 then gives the table a top of 40 and a height of 440; a tab lower
        // than 40 gives height 0.
        bool underButton = object && !object->isMainForm() && !m_isValid;
        Rect tab = bounds();
        if (underButton) {
            m_formDataRender->setFrame(Rect(0, chooseButtonHeight, tab.width(), std::max(0.0, tab.height() - chooseButtonHeight)));
        } else
            m_formDataRender->setFrame(tab);
        m_formDataRender->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        addSubview(m_formDataRender);
        m_contentView = m_formDataRender;
    }
    return m_formDataRender;
}

std::shared_ptr<QXFormDataProcessor> QXWFDataInstanceView::formDataProcessor()
{
    if (!m_formDataProcessor) {
        auto object = dataInstanceModel();
        // Without a model the processor has neither template nor rights, and it is kept: setting a
        // model later does not fill it in.
        if (!object)
            return m_formDataProcessor = QXFormDataProcessor::create();
        bool update = object->U().boolValue() || object->formU().boolValue();
        bool read = object->R().boolValue();
        auto item = listModel();
        bool completed = item && item->workflowStatus() == WorkflowStatus::Completed;
        // While the instance is not completed, the current node narrows updating and widens
        // reading. Object U true with node U false gives no update; object R false with node R
        // true gives read. Once it is completed the node has no say.
        if (!completed && m_wfDataProcessor) {
            if (auto& node = m_wfDataProcessor->currentNodeRoleActionModel()) {
                update = update && node->U().boolValue();
                read = read || node->R().boolValue();
            }
        }
        m_formDataProcessor = QXFormDataProcessor::create();
        m_formDataProcessor->setFormTplId(object->objTplId());
        m_formDataProcessor->setFormInstanceId(object->objDataInstanceId());
        auto rights = std::make_shared<QXRoleActionModel>();
        bool mainForm = object->mustBeNew().boolValue();
        rights->setIsValid(m_isValid);
        // A main form gets this right while m_isValid is false even if update came out false;
        // other forms do not get it at all.
        rights->setFormU(mainForm && (update || !m_isValid));
        rights->setMySU(object->SU().boolValue() && mainForm);
        rights->setMyC(update);
        rights->setMyD(update);
        rights->setMyU(update);
        rights->setMyR(read);
        m_formDataProcessor->setObjRoleActionModel(rights);
        // Ties the object to the processor that holds its form, so both work on the same data.
        object->setObjData(m_formDataProcessor);
    }
    return m_formDataProcessor;
}

std::shared_ptr<QXWFDocumentView> QXWFDataInstanceView::documentDataRender()
{
    if (!m_documentDataRender) {
        m_documentDataRender = std::make_shared<QXWFDocumentView>();
        m_documentDataRender->setDataInstanceModel(dataInstanceModel());
        m_documentDataRender->setFrame(bounds());
        m_documentDataRender->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        addSubview(m_documentDataRender);
        m_contentView = m_documentDataRender;
    }
    return m_documentDataRender;
}

std::shared_ptr<QXReportDataRender> QXWFDataInstanceView::reportDataRender()
{
    if (!m_reportDataRender) {
        m_reportDataRender = QXReportDataRender::create();
        m_reportDataRender->setViewController(viewController());
        m_reportDataRender->setEnableDataPicker(false);
        m_reportDataRender->setEnableLandscape(false);
        // With m_isValid set the saved query is fixed and the grid offers no filter.
        if (m_isValid)
            m_reportDataRender->setEnableFilter(false);
        m_reportDataRender->setFrame(bounds());
        m_reportDataRender->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        addSubview(m_reportDataRender);
        m_contentView = m_reportDataRender;
        m_reportQuery = std::make_shared<QXWFReportGridQuery>(m_reportDataRender);
        // The object is given the query state, not the grid, as its data.
        if (auto object = dataInstanceModel())
            object->setObjData(std::static_pointer_cast<QXWFReportQueryState>(m_reportQuery));
        // Shown on creation only, so a later call for the existing grid does not start it again;
        // showReport()'s completion hides it.
        QXProgressHUD::showProgressOnParent(*this, 1);
        // A query the user runs from the grid's sheets (or a reload of rows the grid already holds)
        // is the object's new query: it settles the submit reminder and the next save sends it.
        m_reportDataRender->dataProcessor()->setFilterStartedBlock(qx::weakLambda(this, [](QXWFDataInstanceView& self) { self.reportQueryStarted(); }));
    }
    return m_reportDataRender;
}
