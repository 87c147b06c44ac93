#include "attendance/QXRegisterMessageViewController.h"

#include "attachments/QXAttachmentsListViewController.h"
#include "attendance/AttendanceFieldMap.h"
#include "foundation/QXAlertView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "form/model/QXControlType.h"
#include "form/model/QXFormDataProcessor.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormTemplateModel.h"
#include "form/ui/cells/QXBaseFormFieldTableViewCell.h"
#include "form/ui/screen/QXFormFieldCellRegistry.h"
#include "net/QXFailureAlert.h"
#include "net/QXOutcome.h"
#include "net/QXRoleActionModel.h"
#include "net/QXServerAlertHold.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"

using namespace qx;

QXRegisterMessageViewController::QXRegisterMessageViewController()
{
    setIsNeedTableView(*this, false);
}

QXRegisterMessageViewController::~QXRegisterMessageViewController() = default;

std::shared_ptr<QXFormDataProcessor> QXRegisterMessageViewController::formDataProcessor()
{
    if (!m_formDataProcessor) {
        m_formDataProcessor = QXFormDataProcessor::create();
        m_formDataProcessor->setFormTplId(Value(m_registerFormTplId));
        m_formDataProcessor->templateStore().setTemplateModel(m_registerFormTplModel);
        if (!m_registerFormInstanceId.empty()) {
            m_formDataProcessor->setFormInstanceId(Value(m_registerFormInstanceId));
            auto rights = std::make_shared<QXRoleActionModel>();
            rights->setIsValid(true);
            m_formDataProcessor->setObjRoleActionModel(rights);
        }
    }
    return m_formDataProcessor;
}

void QXRegisterMessageViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::whiteColor());
    createUI();
    loadRegisterForm();
}

void QXRegisterMessageViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    if (auto table = tableView(*this))
        table->reloadData();
}

void QXRegisterMessageViewController::createUI()
{
    auto bar = ownBar(*this);
    if (bar && bar->leftButton())
        bar->leftButton()->setImage(ImageCatalog::named("icon_close_filter"));
    Size screen = Screen::mainScreen().size();
    m_haveExtraMessage = m_functionConfigData.hasExtraFields(m_signOutStatus);
    if (m_haveExtraMessage) {
        auto table = std::make_shared<TableView>(Rect(0, 64, screen.width, screen.height - 50 - 64));
        table->setSeparatorStyle(TableViewCellSeparatorStyle::None);
        table->setDataSource(qx::sharedFrom(this));
        table->setTableDelegate(qx::sharedFrom(this));
        setTableView(*this, table);
        view()->addSubview(table);
        m_submitButton = std::make_shared<Button>(Rect(-1, screen.height - 50, screen.width + 2, 50.5), ButtonType::Custom);
        m_submitButton->setTitle("提交");
        m_submitButton->setTitleColor(QXColorMaker::green008756WithAlpha(1));
        m_submitButton->setBackgroundColor(Color::whiteColor());
        m_submitButton->setBorderWidth(0.5);
        m_submitButton->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
        m_submitButton->addAction(ControlEventTouchUpInside, weakLambda(this, [](QXRegisterMessageViewController& self, Control&) {
            self.submitButtonClicked();
        }));
        view()->addSubview(m_submitButton);
        return;
    }
    if (bar)
        bar->setHidden(true);
    auto picture = std::make_shared<ImageView>(m_backGroundImage);
    picture->setFrame(Rect(0, 0, screen.width, screen.height));
    view()->addSubview(picture);
    QXProgressHUD::hudExecutingWithTitle(busyNotice, true);
}

void QXRegisterMessageViewController::loadRegisterForm()
{
    formDataProcessor()->loadFormDataWithFinishedBlock(weakLambda(this, [](QXRegisterMessageViewController& self, const QXOutcome& outcome) {
        // Without the template (or the open record) no field can be written: storing anyway would
        // report success for an empty record.
        // A load the sender has told of (no connection, an error page) closes without a second alert.
        if (!outcome.success() && outcome.shownBySender()) {
            QXProgressHUD::hudDismiss();
            self.dismissViewControllerAnimated(false);
            return;
        }
        if (!outcome.success() || self.formDataProcessor()->formDicWithFieldId()->empty()) {
            self.failAndClose("提交失败", "签到记录单据加载失败，请稍后再试");
            return;
        }
        self.fillRegisterMessage();
        if (self.m_haveExtraMessage)
            self.prepareRegisterExtraMessage();
        else
            self.submitRegisterMessage();
    }));
}

std::shared_ptr<QXFormFieldCellModel> QXRegisterMessageViewController::fieldOf(const char* key) const
{
    auto id = m_functionConfigData.fieldId(key);
    return id && m_formDataProcessor ? m_formDataProcessor->fieldWithId(*id) : nullptr;
}

void QXRegisterMessageViewController::fillRegisterMessage()
{
    auto write = [this](const char* key, const Value& value) {
        if (auto field = fieldOf(key))
            field->setValue(value);
    };
    if (m_signOutStatus) {
        auto user = QXSessionState::shared().currentUser();
        write(AttendanceFieldMap::checkInUserId, user ? user->userId() : Value());
        write(AttendanceFieldMap::checkInUserName, user ? user->userRealName() : Value());
        write(AttendanceFieldMap::checkInTime, Value(m_registerTime));
        write(AttendanceFieldMap::checkInPlace, Value(m_registerPlaceName));
        write(AttendanceFieldMap::checkInLatitude, Value(m_latitude));
        write(AttendanceFieldMap::checkInLongitude, Value(m_longitude));
        if (m_isNeedSignOut)
            write(AttendanceFieldMap::signOutStatus, Value("未签退"));
        return;
    }
    write(AttendanceFieldMap::signOutStatus, Value("已签退"));
    write(AttendanceFieldMap::checkOutTime, Value(m_registerTime));
    write(AttendanceFieldMap::checkOutPlace, Value(m_registerPlaceName));
    write(AttendanceFieldMap::checkOutLatitude, Value(m_latitude));
    write(AttendanceFieldMap::checkOutLongitude, Value(m_longitude));
}

void QXRegisterMessageViewController::prepareRegisterExtraMessage()
{
    m_extraFields.clear();
    Value keyValue = m_functionConfigData.row().get(AttendanceConfigRecord::extraFieldsKey(m_signOutStatus));
    for (auto& id : AttendanceConfigRecord::fieldIdsOf(keyValue)) {
        if (auto field = m_formDataProcessor->fieldWithId(id))
            m_extraFields.push_back(field);
    }
    if (auto table = tableView(*this))
        table->reloadData();
}

void QXRegisterMessageViewController::submitButtonClicked()
{
    if (m_saving)
        return;
    m_submitButton->setUserInteractionEnabled(false);
    QXProgressHUD::hudExecutingWithTitle(busyNotice, true);
    submitRegisterMessage();
    m_submitButton->setUserInteractionEnabled(true);
}

void QXRegisterMessageViewController::submitRegisterMessage()
{
    m_saving = true;
    unsigned attempt = ++m_saveAttempt;
    formDataProcessor()->saveFormDataWithStatus(QXSaveMode::Submit, false, weakLambda(this, [attempt](QXRegisterMessageViewController& self, const QXOutcome& outcome, const Value&) {
        if (self.m_awaitingLateAnswer && attempt == self.m_saveAttempt)
            self.lateSaveAnswered(outcome);
        else
            self.saveAnswered(outcome, attempt);
    }));
    // The submit check answers at once; only a save on its way can keep the form waiting.
    if (!m_saving || attempt != m_saveAttempt)
        return;
    // From here on the sender speaks of the save's answer, and the caller may know better by then
    // (the alerts of the submit check above have been shown).
    m_alertHold = std::make_shared<QXServerAlertHold>();
    RunLoop::main().postAfter(saveTimeLimit, weakLambda(this, [attempt](QXRegisterMessageViewController& self) { self.saveTimedOut(attempt); }));
}

void QXRegisterMessageViewController::closeThen(std::function<void()> block)
{
    // The block is the caller's, copied: the form may be gone when the dismissal ends.
    dismissViewControllerAnimated(false, [block = std::move(block)] {
        if (block)
            block();
    });
}

void QXRegisterMessageViewController::saveAnswered(const QXOutcome& outcome, unsigned attempt)
{
    // Only the first outcome of the latest save counts: the time-out or the answer, whichever comes.
    if (!m_saving || attempt != m_saveAttempt)
        return;
    m_saving = false;
    QXProgressHUD::hudDismiss();
    // The record may be stored: its answer was lost ("提交结果未知") or could not be read (an error
    // page, "服务器错误，HTTP状态码：500"). The form closes, shown extra fields too, and the attendance
    // screen reads again what the server holds, with the sender's notice in its hands: what it finds
    // is the one message of the tap, never "提交失败".
    if (outcome.mayHaveBeenStored()) {
        closeThen([block = m_submitUnknownBlock, save = UnknownSave { std::move(m_alertHold), false }] {
            if (block)
                block(save);
        });
        return;
    }
    // Anything the sender said is the user's to see now.
    m_alertHold.reset();
    if (outcome.success()) {
        closeThen(m_submitDoneBlock);
        return;
    }
    // The submit check has said what is missing: shown extra fields stay to be completed, and the
    // invisible form takes its picture away.
    if (outcome.isStoppedByCheck()) {
        if (!m_haveExtraMessage)
            dismissViewControllerAnimated(false);
        return;
    }
    // Nothing was stored. A refusal says why under "提交失败"; a failure the sender has told of (no
    // connection, a session that could not be renewed) gets no second alert. With extra fields on
    // screen the user keeps what was typed and may submit again.
    if (m_haveExtraMessage) {
        QXFailureAlert::showUnlessTold("提交失败", outcome);
        return;
    }
    if (outcome.shownBySender()) {
        dismissViewControllerAnimated(false);
        return;
    }
    failAndClose("提交失败", outcome.message());
}

void QXRegisterMessageViewController::saveTimedOut(unsigned attempt)
{
    if (!m_saving || attempt != m_saveAttempt)
        return;
    // No answer is no refusal: the save is still on its way and the server may store it yet. The
    // user is not kept under the picture; the caller reads what the server holds now and hears the
    // answer when it comes.
    m_saving = false;
    m_awaitingLateAnswer = true;
    QXProgressHUD::hudDismiss();
    closeThen([block = m_submitUnknownBlock, save = UnknownSave { std::move(m_alertHold), true }] {
        if (block)
            block(save);
    });
}

void QXRegisterMessageViewController::lateSaveAnswered(const QXOutcome& outcome)
{
    m_awaitingLateAnswer = false;
    if (outcome.success()) {
        if (m_submitDoneBlock)
            m_submitDoneBlock();
        return;
    }
    // A refusal stored nothing and says why; anything else leaves the outcome to what the caller
    // reads again.
    if (outcome.wasRefused())
        QXProgressHUD::alertWithTitle("提交失败", outcome.message());
    if (m_submitUnknownBlock)
        m_submitUnknownBlock(UnknownSave {});
}

void QXRegisterMessageViewController::failAndClose(const Value& title, const Value& message)
{
    QXProgressHUD::hudDismiss();
    dismissViewControllerAnimated(false, [title, message] { QXProgressHUD::alertWithTitle(title, message); });
}

long QXRegisterMessageViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    return static_cast<long>(m_extraFields.size());
}

std::optional<double> QXRegisterMessageViewController::tableViewHeightForRow(TableView&, const IndexPath& indexPath)
{
    auto index = static_cast<size_t>(indexPath.row);
    return index < m_extraFields.size() ? m_extraFields[index]->height() : 0;
}

std::shared_ptr<TableViewCell> QXRegisterMessageViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    auto index = static_cast<size_t>(indexPath.row);
    if (index >= m_extraFields.size())
        return nullptr;
    // A control type without a cell of its own gets the read-only label cell, never the class of
    // the row before it.
    return QXFormFieldCellRegistry::cellForField(table, m_extraFields[index]);
}

void QXRegisterMessageViewController::tableViewDidSelectRow(TableView& table, const IndexPath& indexPath)
{
    table.deselectRow(indexPath, true);
    auto index = static_cast<size_t>(indexPath.row);
    if (index >= m_extraFields.size())
        return;
    // Only a file field opens anything; the other cells take their own input.
    auto& field = m_extraFields[index];
    if (field->controlType() != QXControlTypeAttachments)
        return;
    if (!QXCommonUtil::checkNotNull(field->formInstanceId())) {
        QXAlertView::initWithTitle(Value("对不起！\n手机版本不支持文件上传"), Value(), Value("确定"), Value())->show();
        return;
    }
    auto list = std::make_shared<QXAttachmentsListViewController>();
    list->setTitle(field->caption().isNoneOrNull() ? std::string() : field->caption().description());
    list->setAttachmentsFieldModel(field);
    list->setAttachments(field->attachmentRecords());
    list->setAttechmentsType(QXAttachmentsListViewController::AttachmentsTypeFormField);
    presentViewController(list, true);
}
