// What the comment screen does when the user acts on somebody or something: the share panel's
// items, the participant chooser, the photo pickers and the touches of the message rows.

#include "comment/QXCommentViewController.h"

#include "attachments/QXCameraCheck.h"
#include "attachments/QXImageBrowseViewController.h"
#include "comment/CommentChatMessage.h"
#include "comment/QXChooseCommentActorViewController.h"
#include "comment/QXCommentImageMessageFile.h"
#include "comment/QXCommentMessage.h"
#include "comment/QXCommentTableViewCell.h"
#include "comment/QXCommentThread.h"
#include "comment/QXCommentVoicePlayer.h"
#include "comment/QXSendingConmmentMessage.h"
#include "comment/QXShareKeyboardView.h"
#include "foundation/QXAlertView.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXContactLinks.h"
#include "foundation/QXNavigationController.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXScreenRegistry.h"
#include "net/QXDataService.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Log.h"
#include "platform/media/AlbumPickerViewController.h"
#include "platform/media/CameraPickerViewController.h"
#include "platform/media/PhotoAlbum.h"
#include "platform/media/PhotoAsset.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/services/URLOpener.h"
#include "platform/ui/TextView.h"

using namespace qx;

namespace {

std::string pronounOf(const Value& gender)
{
    std::string text = gender.stringValue();
    if (text == "男")
        return "他";
    if (text == "女")
        return "她";
    // Neither given: the alert names the person's side without guessing.
    return "TA";
}

std::string formatTwice(std::string format, const std::string& first, const std::string& second)
{
    auto at = format.find("%@");
    if (at != std::string::npos)
        format.replace(at, 2, first);
    at = format.find("%@", at == std::string::npos ? 0 : at + first.size());
    if (at != std::string::npos)
        format.replace(at, 2, second);
    return format;
}

} // namespace

void QXCommentViewController::shareItemSelected(int tag)
{
    switch (static_cast<QXShareKeyboardView::Item>(tag)) {
    case QXShareKeyboardView::Item::Album:
        openAlbum();
        break;
    case QXShareKeyboardView::Item::Camera:
        openCamera();
        break;
    case QXShareKeyboardView::Item::Call:
    case QXShareKeyboardView::Item::TextMessage:
    case QXShareKeyboardView::Item::Mail:
        showActorListForType(static_cast<ActorPurpose>(tag));
        break;
    }
}

void QXCommentViewController::showActorListForType(ActorPurpose purpose)
{
    const char* title = "选择要提醒的人";
    switch (purpose) {
    case ActorPurpose::Mention:
        break;
    case ActorPurpose::Call:
        title = "选择电话联系人";
        break;
    case ActorPurpose::TextMessage:
        title = "选择短信收信人";
        break;
    case ActorPurpose::Mail:
        title = "选择邮件收件人";
        break;
    }
    auto chooser = std::make_shared<QXChooseCommentActorViewController>();
    chooser->setTitle(title);
    chooser->setObjTplId(m_objTplId);
    chooser->setObjInstanceId(m_objInstanceId);
    chooser->setChooseDoneBlock(weakLambda(this, [purpose](QXCommentViewController& self, const Value& actor) { self.actorChosen(purpose, actor); }));
    presentViewController(chooser, true);
}

void QXCommentViewController::actorChosen(ActorPurpose purpose, const Value& actor)
{
    if (purpose == ActorPurpose::Mention) {
        appendMention(actor.get("UserName").stringValue(), actor.get("UserId").stringValue(), actor.get("PositionId").stringValue());
        return;
    }
    QXDataService::getUserBaseInfoWithUserId(actor.get("UserId"), weakLambda(this, [purpose](QXCommentViewController& self, const Value& info, const QXOutcome& outcome) {
        if (outcome.success())
            self.contactInfoArrived(purpose, info);
    }));
}

void QXCommentViewController::contactInfoArrived(ActorPurpose purpose, const Value& info)
{
    std::string name = info.get("UserName").stringValue();
    std::string pronoun = pronounOf(info.get("Gender"));
    // The number and the address come from the server: the links escape them, so they can add
    // nothing to the address, and a blank one counts as missing.
    if (purpose == ActorPurpose::Mail) {
        Value mail = info.get("EMail");
        auto link = QXCommonUtil::checkNotNull(mail) ? QXContactLinks::mailLink(mail) : std::nullopt;
        if (!link) {
            QXProgressHUD::alertWithTitle(Value(formatTwice("%@还未在系统中提交邮箱地址信息，请通知%@完善个人信息", name, pronoun)), Value());
            return;
        }
        URLOpener::shared().openURL(*link);
        return;
    }
    Value mobile = info.get("Mobile");
    std::optional<std::string> link;
    if (QXCommonUtil::checkNotNull(mobile))
        link = purpose == ActorPurpose::Call ? QXContactLinks::telephoneLink(mobile) : QXContactLinks::textMessageLink(mobile);
    if (!link) {
        QXProgressHUD::alertWithTitle(Value(formatTwice("%@还未在系统中提交电话号码信息，请通知%@完善个人信息", name, pronoun)), Value());
        return;
    }
    URLOpener::shared().openURL(*link);
}

void QXCommentViewController::openCamera()
{
    // Without a camera only the alert goes up; the album stays in the panel.
    if (!QXCameraCheck::checkCameraAvailable(true))
        return;
    if (!QXCommonUtil::checkCameraAuthStatus()) {
        // Only the alert goes: the thread stays open with its unsent messages and unsaved cache.
        auto alert = QXAlertView::initWithTitle(Value("无法开启摄像头"), Value("请在您手机的【设置】->【隐私】->【相机】选项中，允许【澄岚全协同】使用相机"),
            Value("知道了"), Value());
        alert->show();
        return;
    }
    auto camera = std::make_shared<CameraPickerViewController>();
    std::weak_ptr<CameraPickerViewController> weakCamera = camera;
    camera->setPickedBlock(weakLambda(this, weakCamera, [](QXCommentViewController& self, CameraPickerViewController& camera, const Image& image) {
        // The shot is kept in the photo album, as the phone keeps it. An album that cannot keep it
        // (no album folder, a full disk there) costs only the album's copy: the message is sent
        // from the shot as taken, and why the album refused goes to the log, never to an alert,
        // which speaks the app's language.
        std::string albumError;
        if (auto asset = PhotoAlbum::shared().saveImage(image, {}, &albumError)) {
            self.saveImageToSandBoxWithAsset(asset);
        } else {
            Log::warning("The camera shot could not be saved in the photo album (" + albumError + "); it is sent as taken.");
            auto bytes = image.jpegData(1.0);
            self.sendPicture(std::string(bytes.begin(), bytes.end()));
        }
        camera.dismissViewControllerAnimated(true);
    }));
    camera->setCancelledBlock(qx::weakLambda(weakCamera, [](CameraPickerViewController& camera) {
        camera.dismissViewControllerAnimated(false);
    }));
    presentViewController(camera, true);
}

void QXCommentViewController::openAlbum()
{
    if (!QXCommonUtil::checkAlbumAuthStatus()) {
        auto alert = QXAlertView::initWithTitle(Value("无法查看相册"), Value("请在您手的【设置】->【隐私】-> 【照片】选项中，允许【澄岚全协同】查看相册"),
            Value("知道了"), Value());
        alert->show();
        return;
    }
    auto picker = std::make_shared<AlbumPickerViewController>();
    picker->setMaximumNumberOfSelection(1);
    auto navigation = QXNavigationController::create(picker);
    std::weak_ptr<QXNavigationController> weakNavigation = navigation;
    picker->setPickedBlock(weakLambda(this, weakNavigation, [](QXCommentViewController& self, QXNavigationController& navigation, const std::vector<std::shared_ptr<PhotoAsset>>& assets) {
        if (!assets.empty())
            self.saveImageToSandBoxWithAsset(assets.front());
        navigation.dismissViewControllerAnimated(true);
    }));
    picker->setCancelledBlock(qx::weakLambda(weakNavigation, [](QXNavigationController& navigation) {
        navigation.dismissViewControllerAnimated(false);
    }));
    presentViewController(navigation, true);
}

void QXCommentViewController::saveImageToSandBoxWithAsset(const std::shared_ptr<PhotoAsset>& asset)
{
    if (!asset || !m_thread)
        return;
    std::string error;
    auto bytes = asset->fileBytes(&error);
    if (!bytes) {
        // The file system's reason is for the log; the user reads the app's own words.
        Log::warning("The photo could not be read (" + error + "); it is not sent.");
        QXProgressHUD::alertWithTitle(Value("图片无法发送"), Value());
        return;
    }
    sendPicture(std::string(bytes->begin(), bytes->end()));
}

void QXCommentViewController::sendPicture(const std::string& pictureBytes)
{
    if (!m_thread)
        return;
    // The thread says in the app's language why a picture cannot be sent.
    std::string error;
    if (!m_thread->sendImageMessage(pictureBytes, &error))
        QXProgressHUD::alertWithTitle(Value(error.empty() ? std::string("图片无法发送") : error), Value());
}

// MARK: - Touches on the rows

void QXCommentViewController::chatCellLongTapSenderPortrait(QXCommentTableViewCell& cell, const std::shared_ptr<CommentChatMessage>& message)
{
    // A second long press on the same row mentions nobody twice; rows are reused, so the test is
    // on the row, not on the message.
    if (m_currentCell.lock().get() == &cell)
        return;
    m_currentCell = qx::sharedFrom(&cell);
    appendMention(message->userName(), message->userId(), message->positionId());
}

void QXCommentViewController::chatCellSingleTapSenderPortrait(QXCommentTableViewCell&, const std::shared_ptr<CommentChatMessage>& message)
{
    QXScreenRegistry::openUserPage(*this, Value(message->userId()));
}

void QXCommentViewController::chatCellLongTapCell(QXCommentTableViewCell&, const std::shared_ptr<CommentChatMessage>& message)
{
    std::string content = message->messageContent();
    std::string text = m_inputTextView->text();
    if (content.empty() || text.find(content) != std::string::npos)
        return;
    setInputText(text + content);
    focusInputText();
}

void QXCommentViewController::chatCellSingleTapCell(QXCommentTableViewCell&, const std::shared_ptr<CommentChatMessage>& message)
{
    switch (message->messageType()) {
    case MessageType::Image:
    case MessageType::Video: {
        // This user's picture still shown as its sending record has no stored copy to browse yet.
        if (message->isSending())
            return;
        auto browser = std::make_shared<QXImageBrowseViewController>();
        std::vector<std::shared_ptr<QXImageMessageFile>> files;
        int64_t first = 0;
        if (m_thread) {
            for (auto& image : m_thread->allImageMessages()) {
                if (std::static_pointer_cast<CommentChatMessage>(image) == message)
                    first = static_cast<int64_t>(files.size());
                files.push_back(std::make_shared<QXCommentImageMessageFile>(image));
            }
        }
        browser->setImageMessages(std::move(files));
        browser->setFirstIndex(first);
        browser->setImageBrowseType(QXImageBrowseType::CommentImages);
        browser->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
        presentViewController(browser, true);
        break;
    }
    case MessageType::Voice:
        if (m_voicePlayer)
            m_voicePlayer->playOrStopVoice(message);
        break;
    case MessageType::Text:
    case MessageType::Unknown:
        break;
    }
    endInput();
}

void QXCommentViewController::chatCellReSend(QXCommentTableViewCell&, const std::shared_ptr<CommentChatMessage>& message)
{
    auto sending = std::dynamic_pointer_cast<QXSendingConmmentMessage>(message);
    if (sending && m_thread)
        m_thread->resendMessage(sending);
}
