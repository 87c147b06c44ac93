#pragma once

#include "attendance/AttendanceConfigRecord.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QXFormDataProcessor;
class QXFormFieldCellModel;
class QXFormTemplateModel;
namespace qx {
class Button;
}
class QXOutcome;
class QXServerAlertHold;

// Stores one attendance record in the record form that the function names: the user, the time, the
// place and the coordinates go into the configured fields, the user fills the configured extra
// fields when there are any, and the form is submitted. Without extra fields the form never shows
// itself: a picture of the attendance screen and the busy notice cover the screen while it stores.
//
// Whatever happens, the user is never left under the picture, and a tap gets one message: a
// template or record that cannot be loaded stops with an alert ("提交失败", or the sender's own when
// it has told of the failure) and stores nothing; a save that the submit check stops closes the form
// with the check's alert as the only one. A save that may have stored the record (its answer lost
// or unreadable, or no answer within saveTimeLimit) closes the form and hands the caller the
// submit-unknown block with the sender's alerts since the save went out, kept off the screen
// (QXServerAlertHold): the caller reads again what the server holds and tells the user once. After
// the time limit the form still listens for the save's answer: a late success runs the done block,
// anything else the unknown block again. With extra fields shown, a save that stored nothing keeps
// the form open with what the user typed: a refusal says why under "提交失败", a failure the sender
// has told of adds nothing to its notice.
class QXRegisterMessageViewController : public qx::ViewController {
public:
    static constexpr const char* busyNotice = "正在提交签到信息";
    static constexpr double saveTimeLimit = 30;

    QXRegisterMessageViewController();
    ~QXRegisterMessageViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void setBackGroundImage(qx::Image image) { m_backGroundImage = std::move(image); }
    void setFunctionConfigData(AttendanceConfigRecord row) { m_functionConfigData = std::move(row); }
    void setRegisterFormTplId(std::string id) { m_registerFormTplId = std::move(id); }
    void setRegisterFormInstanceId(std::string id) { m_registerFormInstanceId = std::move(id); }
    void setRegisterFormTplModel(std::shared_ptr<QXFormTemplateModel> model) { m_registerFormTplModel = std::move(model); }
    void setRegisterTime(std::string time) { m_registerTime = std::move(time); }
    const std::string& registerPlaceName() const { return m_registerPlaceName; }
    void setRegisterPlaceName(std::string place) { m_registerPlaceName = std::move(place); }
    double latitude() const { return m_latitude; }
    void setLatitude(double latitude) { m_latitude = latitude; }
    void setLongitude(double longitude) { m_longitude = longitude; }
    void setIsNeedSignOut(bool need) { m_isNeedSignOut = need; }
    // YES for a check-in, NO for the check-out of the open record.
    void setSignOutStatus(bool status) { m_signOutStatus = status; }
    void setSubmitDoneBlock(std::function<void()> block) { m_submitDoneBlock = std::move(block); }
    // What the form hands its caller when it cannot tell whether the record was stored.
    struct UnknownSave {
        // The sender's alerts since the save went out, kept off the screen for the caller to tell
        // once it knows more; the first time only, the caller keeping it for the late answer.
        std::shared_ptr<QXServerAlertHold> alerts;
        // The form stopped waiting at saveTimeLimit and the save has not answered yet: its answer may
        // still store the record.
        bool awaitingAnswer { false };
    };
    // Runs after the form closed on a save whose answer was lost or could not be read, or that did
    // not answer in time, and once more when the answer that was awaited is not a success: the
    // record may be stored, and the caller reads again what the server holds.
    void setSubmitUnknownBlock(std::function<void(const UnknownSave&)> block) { m_submitUnknownBlock = std::move(block); }

    bool haveExtraMessage() const { return m_haveExtraMessage; }
    const std::vector<std::shared_ptr<QXFormFieldCellModel>>& extraFields() const { return m_extraFields; }
    std::shared_ptr<QXFormDataProcessor> formDataProcessor();
    std::shared_ptr<qx::Button> submitButton() const { return m_submitButton; }

    void submitButtonClicked();

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;

private:
    void createUI();
    void loadRegisterForm();
    void fillRegisterMessage();
    void prepareRegisterExtraMessage();
    void submitRegisterMessage();
    void saveAnswered(const QXOutcome&, unsigned attempt);
    void saveTimedOut(unsigned attempt);
    void lateSaveAnswered(const QXOutcome&);
    // Closes the form, then runs the block (the caller's answer to the save) when it has gone.
    void closeThen(std::function<void()> block);
    void failAndClose(const qx::Value& title, const qx::Value& message);
    std::shared_ptr<QXFormFieldCellModel> fieldOf(const char* key) const;

    qx::Image m_backGroundImage;
    AttendanceConfigRecord m_functionConfigData;
    std::string m_registerFormTplId;
    std::string m_registerFormInstanceId;
    std::shared_ptr<QXFormTemplateModel> m_registerFormTplModel;
    std::string m_registerTime;
    std::string m_registerPlaceName;
    double m_latitude { 0 };
    double m_longitude { 0 };
    bool m_isNeedSignOut { false };
    bool m_signOutStatus { true };
    bool m_haveExtraMessage { false };
    // Counts the saves sent, so a late answer of an abandoned save is recognised.
    unsigned m_saveAttempt { 0 };
    bool m_saving { false };
    // The form stopped waiting at the time limit; the save's answer is still to come.
    bool m_awaitingLateAnswer { false };
    std::shared_ptr<QXServerAlertHold> m_alertHold;
    std::function<void()> m_submitDoneBlock;
    std::function<void(const UnknownSave&)> m_submitUnknownBlock;
    std::shared_ptr<QXFormDataProcessor> m_formDataProcessor;
    std::vector<std::shared_ptr<QXFormFieldCellModel>> m_extraFields;
    std::shared_ptr<qx::Button> m_submitButton;
};
