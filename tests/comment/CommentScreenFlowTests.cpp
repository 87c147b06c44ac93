// The comment screen's ways in and out and the user's moves between its modes: mentions from any
// mode, the close question, start-up failures, the picture browser, a resend, keyboards too low to
// count, the server clock after a return to the application, and a machine without sound devices.

#include "attachments/QXImageBrowseViewController.h"
#include "comment/CommentMessageFiles.h"
#include "comment/QXChooseCommentActorViewController.h"
#include "foundation/ViewControllerNewProperties.h"
#include "comment/QXCommentMessage.h"
#include "comment/QXCommentNotifications.h"
#include "comment/QXCommentTableViewCell.h"
#include "comment/QXCommentThread.h"
#include "comment/QXEmojiKeyboardView.h"
#include "comment/QXSendingConmmentMessage.h"
#include "comment/QXShareKeyboardView.h"
#include "net/QXDataService.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/AudioRecorder.h"
#include "platform/media/CameraDevice.h"
#include "platform/media/CameraPickerViewController.h"
#include "platform/media/PcmStream.h"
#include "platform/media/PhotoAlbum.h"
#include "platform/services/ApplicationState.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextView.h"
#include "tests/comment/CommentScreenTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

using qx::Value;
using Mode = QXCommentViewController::InputBarType;

namespace {

// The alerts on screen whose title is the text given.
size_t alertsTitled(const std::string& title)
{
    qx::RunLoop::main().runUntilIdle();
    size_t count = 0;
    for (auto& alert : qx::AlertView::visibleAlerts()) {
        if (alert->title() == title)
            ++count;
    }
    return count;
}

void dismissAlerts()
{
    for (auto& alert : qx::AlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);
    qx::RunLoop::main().runUntilIdle();
}

std::shared_ptr<QXSendingConmmentMessage> othersText(const char* content)
{
    return QXSendingConmmentMessage::messageWithDicData(Value::dictionary({ { "UserId", "e8b80df8-fd8f-53ab-8e8f-51e42b400dfb" },
        { "PositionId", "p-lina" }, { "UserName", "李娜" }, { "MessageType", static_cast<int64_t>(MessageType::Text) },
        { "MessageContent", content }, { "SendingTime", "2026-12-13 09:30:00" } }));
}

// Taps the alert's button as a finger would, so that the alert tells what was chosen.
void tapAlertButton(qx::Window& window, qx::AlertView& alert, const std::string& title)
{
    auto views = alert.findViewsWithText(title);
    ASSERT_FALSE(views.empty()) << title;
    window.tapView(*views.front());
    qx::RunLoop::main().runUntilIdle();
}

} // namespace

class CommentScreenFlowTest : public CommentScreenTest {
protected:
    bool showsKeyboardImage(qx::Button& button) const
    {
        return button.imageForState(qx::ControlStateNormal)->isIdenticalTo(qx::ImageCatalog::named("icon_chat_input_keyboard0"));
    }
};

// However the mention comes (a long press on a portrait, the chooser, a long press on a bubble), the
// text view takes the keyboard from the mode the bar is in: an open panel goes down and its button
// shows its own picture again, and voice mode gives way to the text before the mention goes in.
TEST_F(CommentScreenFlowTest, AMentionTakesTheKeyboardFromWhateverModeTheBarIsIn)
{
    open(devserver::DevServer::emptyThreadTplId, devserver::DevServer::emptyThreadInstanceId);
    enum class Way { Portrait, Chooser, Bubble };
    struct Case {
        const char* name;
        Mode from;
        Way way;
        const char* text;
    };
    const Case cases[] = {
        { "portrait over the emoji panel", Mode::Emoji, Way::Portrait, "@李娜 " },
        { "portrait over the share panel", Mode::Share, Way::Portrait, "@李娜 " },
        { "portrait in voice mode", Mode::Voice, Way::Portrait, "@李娜 " },
        { "chooser from the share panel", Mode::Share, Way::Chooser, "@王强 " },
        { "chooser in voice mode", Mode::Voice, Way::Chooser, "@王强 " },
        { "bubble over the emoji panel", Mode::Emoji, Way::Bubble, "明天到货" },
        { "bubble in voice mode", Mode::Voice, Way::Bubble, "明天到货" },
    };
    std::map<Mode, qx::Button*> buttons { { Mode::Voice, screen->voiceButton().get() }, { Mode::Emoji, screen->emojiButton().get() },
        { Mode::Share, screen->attachmentsButton().get() } };
    for (auto& row : cases) {
        SCOPED_TRACE(row.name);
        screen->inputTextView()->setText("");
        screen->inputTypeChange(*buttons[row.from]);
        finishAnimations();
        ASSERT_EQ(screen->inputBarType(), row.from);
        auto message = othersText("明天到货");
        // A new row each time: the same row long-pressed twice mentions once.
        auto cell = std::make_shared<QXCommentTableViewCell>();
        switch (row.way) {
        case Way::Portrait:
            screen->chatCellLongTapSenderPortrait(*cell, message);
            break;
        case Way::Chooser:
            screen->actorChosen(QXCommentViewController::ActorPurpose::Mention, Value::dictionary({ { "UserName", "王强" }, { "UserId", "u-wq" }, { "PositionId", "p-wq" } }));
            break;
        case Way::Bubble:
            screen->chatCellLongTapCell(*cell, message);
            break;
        }
        finishAnimations();
        EXPECT_EQ(screen->inputBarType(), Mode::Text);
        EXPECT_TRUE(screen->inputTextView()->isFirstResponder());
        EXPECT_FALSE(screen->inputTextView()->isHidden());
        EXPECT_TRUE(screen->voiceRecorder()->recordButton()->isHidden());
        EXPECT_EQ(screen->inputTextView()->text(), row.text);
        for (auto& [mode, button] : buttons)
            EXPECT_FALSE(showsKeyboardImage(*button)) << "the button of mode " << static_cast<int>(mode);
        EXPECT_DOUBLE_EQ(screen->emojiKeyboardView()->frame().y(), 568);
        EXPECT_DOUBLE_EQ(screen->shareKeyboardView()->frame().y(), 568);
        EXPECT_DOUBLE_EQ(screen->inputWindow()->frame().maxY(), 568 - 216) << "the bar stands on the keyboard";
        screen->endInput();
        finishAnimations();
    }
}

// The voice is stamped when its recorder is made: its file id names the recorder's file, and its
// sending time is the server clock of the press, however long the finger stays down.
TEST_F(CommentScreenFlowTest, AVoiceCarriesTheFileIdAndTimeOfThePressNotOfTheRelease)
{
    open(devserver::DevServer::emptyThreadTplId, devserver::DevServer::emptyThreadInstanceId);
    screen->inputTypeChange(*screen->voiceButton());
    finishAnimations();
    std::string pressedAt = screen->thread()->serverTime().format(QXCommentThread::sendingTimeFormat);
    screen->voiceRecorder()->recordBegin();
    ASSERT_TRUE(screen->voiceRecorder()->recordStart());
    std::string fileId = screen->thread()->commentBaseMessage().get("FileId").stringValue();
    ASSERT_FALSE(fileId.empty()) << "the file id is taken with the recorder";
    EXPECT_EQ(screen->thread()->commentBaseMessage().get("SendingTime").stringValue(), pressedAt);
    EXPECT_EQ(screen->voiceRecorder()->audioRecorder()->path(), CommentMessageFiles::sendingVoicePath(fileId).value_or(""));
    step(5);
    screen->voiceRecorder()->recordDone();
    qx::RunLoop::main().runUntilIdle();
    ASSERT_EQ(screen->thread()->sendList().size(), 1u);
    auto voice = screen->thread()->sendList().front();
    EXPECT_EQ(voice->fileId(), fileId);
    EXPECT_EQ(voice->sendingTime(), pressedAt);
    EXPECT_EQ(voice->recordDuration(), 5);
    EXPECT_TRUE(waitFor([&] { settle(); return voice->status() == QXSendingConmmentMessage::Status::Sent; }, 120));
    auto saved = Value::fromJSON(server.requestsForAction("saveFormData").back().field("JsonFormData"));
    EXPECT_EQ(saved.get("CmtFileId").stringValue(), fileId);
    EXPECT_EQ(saved.get("CmtSendingTime").stringValue(), pressedAt);
}

// White space of every kind is blank, for the send key and for the thread alike.
TEST_F(CommentScreenFlowTest, ATextOfAnyWhiteSpaceIsNeverSent)
{
    open(devserver::DevServer::emptyThreadTplId, devserver::DevServer::emptyThreadInstanceId);
    const char* blanks[] = { " \t\r\n", "\u3000", "\u00A0\u3000 ", "\n\u2003\n" };
    for (const char* blank : blanks) {
        SCOPED_TRACE(blank);
        std::string error;
        EXPECT_FALSE(screen->thread()->sendTextMessage(blank, &error));
        EXPECT_EQ(error, "不能发送空白消息");
        screen->inputTextView()->becomeFirstResponder();
        screen->inputTextView()->setText(blank);
        window->pressReturn();
        EXPECT_EQ(alertsTitled("不能发送空白消息"), 1u);
        dismissAlerts();
        EXPECT_EQ(screen->inputTextView()->text(), "");
    }
    EXPECT_TRUE(screen->thread()->sendList().empty());
    ASSERT_TRUE(screen->thread()->sendTextMessage("\u3000好\u3000")) << "a text with a character in it is sent";
}

// Closing with a message unsent asks first: "留下" keeps the thread, "关闭" closes it and tells the
// lists; with nothing unsent the close button closes at once.
TEST_F(CommentScreenFlowTest, ClosingWithUnsentMessagesAsksToStayOrClose)
{
    open(devserver::DevServer::emptyThreadTplId, devserver::DevServer::emptyThreadInstanceId);
    server.setFault(devserver::FaultKind::ServerError, { "saveFormData", 1 });
    screen->thread()->sendTextMessage("没发出去");
    settle();
    ASSERT_TRUE(screen->thread()->hasUnsentMessages());
    int told = 0;
    auto subscription = qx::NotificationCenter::defaultCenter().subscribe(QXCommentNotifications::haveReadCommentMessage, [&](const qx::Notification&) { ++told; });

    screen->backAction();
    qx::RunLoop::main().runUntilIdle();
    auto alerts = qx::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_FALSE(alerts.front()->findViewsWithText("留下").empty());
    EXPECT_FALSE(alerts.front()->findViewsWithText("关闭").empty());
    EXPECT_FALSE(alerts.front()->findViewsWithText(QXCommentThread::unsentMessagesQuestion).empty());
    tapAlertButton(*window, *alerts.front(), "留下");
    finishAnimations();
    EXPECT_TRUE(qx::AlertView::visibleAlerts().empty());
    EXPECT_EQ(root->presentedViewController(), screen) << "留下";
    EXPECT_TRUE(screen->thread()->isRunning());
    EXPECT_EQ(told, 0);

    screen->backAction();
    qx::RunLoop::main().runUntilIdle();
    alerts = qx::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    tapAlertButton(*window, *alerts.front(), "关闭");
    finishAnimations();
    EXPECT_EQ(root->presentedViewController(), nullptr) << "关闭";
    EXPECT_FALSE(screen->thread()->isRunning());
    EXPECT_EQ(told, 1);
}

TEST_F(CommentScreenFlowTest, WithNothingUnsentTheCloseButtonClosesAtOnce)
{
    open(devserver::DevServer::emptyThreadTplId, devserver::DevServer::emptyThreadInstanceId);
    screen->backAction();
    finishAnimations();
    EXPECT_TRUE(qx::AlertView::visibleAlerts().empty());
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// A thread without a configuration says so, and the alert's button closes the screen.
class CommentScreenStartTest : public CommentScreenFlowTest {
protected:
    void present()
    {
        screen = std::make_shared<QXCommentViewController>();
        screen->setObjTplId(Value(devserver::DevServer::emptyThreadTplId));
        screen->setObjInstanceId(Value(devserver::DevServer::emptyThreadInstanceId));
        screen->setManagedObjectContext(context());
        root->presentViewController(screen, false);
        screen->loadViewIfNeeded();
        settle();
        finishAnimations();
    }
};

TEST_F(CommentScreenStartTest, WithoutAConfigurationTheAlertClosesTheScreen)
{
    QXDataService::resetClientConfigCache();
    present();
    auto alerts = qx::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front()->title(), QXCommentThread::notConfiguredTitle);
    EXPECT_EQ(alerts.front()->message(), QXCommentThread::notConfiguredMessage);
    EXPECT_FALSE(screen->chatListTableView());
    tapAlertButton(*window, *alerts.front(), "知道了");
    finishAnimations();
    EXPECT_EQ(root->presentedViewController(), nullptr) << "acknowledging closes the screen";
}

// A configured storage form that cannot be loaded (its template names no id) is told with
// "页面加载失败！"; the screen stays open with nothing running and nothing built.
TEST_F(CommentScreenStartTest, AStorageFormThatCannotLoadIsTold)
{
    QXDataService::resetClientConfigCache();
    QXDataService::createClientConfigCache();
    server.setCannedAnswer({ "getFullClientConfigByNameInCaptionValue", 1, 200, "application/json; charset=utf-8",
        R"({"dto":{"success":true,"data":{"ConfigData":[{"ConfigItemName":"#评论信息存储单模板","FormTplId":"storage-without-id",)"
        R"("FormTplData":{"Name":"评论信息存储单","Fields":[]},"FormDatas":[]}]}}})",
        {} });
    QXDataService::getClientConfigWithFunctionName(QXCommentThread::configName);
    settle();
    present();
    auto alerts = qx::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front()->title(), QXCommentThread::formLoadFailedTitle);
    EXPECT_EQ(alerts.front()->message(), "");
    EXPECT_FALSE(screen->chatListTableView()) << "the screen was built without its storage form";
    EXPECT_FALSE(screen->thread()->isRunning());
    EXPECT_EQ(root->presentedViewController(), screen) << "the screen stays open";
}

// A tap on a stored picture opens the browser over the thread's pictures at that picture; a tap on
// this user's picture still being sent does nothing at all, and the keyboard stays up.
TEST_F(CommentScreenFlowTest, APictureOpensTheBrowserAtItselfUnlessItIsStillBeingSent)
{
    open();
    auto& pictures = screen->thread()->allImageMessages();
    ASSERT_GE(pictures.size(), 2u);
    auto cell = std::make_shared<QXCommentTableViewCell>();
    screen->chatCellSingleTapCell(*cell, pictures[1]);
    auto browser = std::dynamic_pointer_cast<QXImageBrowseViewController>(screen->presentedViewController());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->firstIndex(), 1);
    EXPECT_EQ(browser->imageBrowseType(), QXImageBrowseType::CommentImages);
    EXPECT_EQ(browser->modalTransitionStyle(), qx::ModalTransitionStyle::CrossDissolve);
    browser->dismissViewControllerAnimated(false);
    finishAnimations();

    server.setFault(devserver::FaultKind::Delay, { "getFileUploadRequest", 1, std::chrono::milliseconds(300) });
    auto photo = qx::Image::solidColor(qx::Color::fromRGB255(89, 111, 215), { 64, 48 }).jpegData(0.9);
    auto sending = screen->thread()->sendImageMessage(std::string(photo.begin(), photo.end()));
    ASSERT_TRUE(sending);
    screen->inputTextView()->becomeFirstResponder();
    finishAnimations();
    screen->chatCellSingleTapCell(*cell, sending);
    finishAnimations();
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_TRUE(screen->inputTextView()->isFirstResponder()) << "the keyboard stays up";
    settle();
}

// A failed message resent goes to the end of the list and of the send list, and is sent.
TEST_F(CommentScreenFlowTest, AResentMessageMovesToTheEnd)
{
    open(devserver::DevServer::emptyThreadTplId, devserver::DevServer::emptyThreadInstanceId);
    server.setFault(devserver::FaultKind::ServerError, { "saveFormData", 1 });
    auto failed = screen->thread()->sendTextMessage("第一条");
    settle();
    ASSERT_EQ(failed->status(), QXSendingConmmentMessage::Status::Failed);
    auto later = screen->thread()->sendTextMessage("第二条");
    settle();
    ASSERT_EQ(screen->thread()->dataSourceArray().back(), later);
    auto cell = std::make_shared<QXCommentTableViewCell>();
    screen->chatCellReSend(*cell, failed);
    EXPECT_EQ(screen->thread()->dataSourceArray().back(), failed);
    EXPECT_EQ(screen->thread()->sendList().back(), failed);
    EXPECT_EQ(std::count(screen->thread()->dataSourceArray().begin(), screen->thread()->dataSourceArray().end(), failed), 1);
    settle();
    EXPECT_EQ(failed->status(), QXSendingConmmentMessage::Status::Sent);
}

// A keyboard lower than the panels (an accessory bar, a floating keyboard) moves nothing.
TEST_F(CommentScreenFlowTest, KeyboardsLowerThanThePanelsMoveNothing)
{
    open(devserver::DevServer::emptyThreadTplId, devserver::DevServer::emptyThreadInstanceId);
    qx::Keyboard::shared().setHeight(120);
    screen->inputTextView()->becomeFirstResponder();
    finishAnimations();
    EXPECT_DOUBLE_EQ(screen->inputWindow()->frame().y(), 568 - 50);
    EXPECT_DOUBLE_EQ(screen->chatListTableView()->frame().height(), 568);
    qx::Keyboard::shared().setHeight(215);
    finishAnimations();
    EXPECT_DOUBLE_EQ(screen->inputWindow()->frame().y(), 568 - 50);
    qx::Keyboard::shared().setHeight(260);
    finishAnimations();
    EXPECT_DOUBLE_EQ(screen->inputWindow()->frame().y(), 568 - 260 - 50);
    EXPECT_DOUBLE_EQ(screen->chatListTableView()->frame().height(), 568 - 260);
    qx::Keyboard::shared().setHeight(216);
}

// Back in the application, the thread reads the server's clock again and stamps by it.
TEST_F(CommentScreenFlowTest, BecomingActiveAgainReadsTheServerClockAgain)
{
    open(devserver::DevServer::emptyThreadTplId, devserver::DevServer::emptyThreadInstanceId);
    server.setServerTime("2027/03/01 08:00:00");
    qx::ApplicationState::shared().enterBackground();
    settle();
    EXPECT_EQ(sent("getServerTime"), 0u);
    qx::ApplicationState::shared().becomeActive();
    settle();
    EXPECT_EQ(sent("getServerTime"), 1u);
    EXPECT_EQ(screen->thread()->serverTime().format(QXCommentThread::sendingTimeFormat), "2027-03-01 08:00:00");
    auto text = screen->thread()->sendTextMessage("回来了");
    EXPECT_EQ(text->sendingTime(), "2027-03-01 08:00:00");
    settle();
    server.setServerTime(std::nullopt);
}

// What the user is told where there is no microphone or no speaker.
constexpr const char* recordingUnavailableTitle = "无法录音";
constexpr const char* recordingUnavailableMessage = "这里没有可用的麦克风（声音服务未运行），无法录制语音";
constexpr const char* playbackUnavailableTitle = "无法播放语音";
constexpr const char* playbackUnavailableMessage = "这里没有可用的扬声器（声音服务未运行），无法播放语音";

// Where the sound server does not run, the user is told that recording or playing is not possible
// here; no recording of silence is made or sent, and a voice that cannot play is not taken for playing.
TEST_F(CommentScreenFlowTest, WithoutSoundDevicesTheUserIsToldAndNoSilentVoiceIsSent)
{
    open();
    qx::AudioDevices::setSourceFactory([](uint32_t) { return std::unique_ptr<qx::PcmSource>(); });
    qx::AudioDevices::setSinkFactory([](uint32_t, uint16_t) { return std::unique_ptr<qx::PcmSink>(); });
    screen->inputTypeChange(*screen->voiceButton());
    finishAnimations();
    screen->voiceRecorder()->recordBegin();
    ASSERT_EQ(alertsTitled(recordingUnavailableTitle), 1u);
    EXPECT_FALSE(qx::AlertView::visibleAlerts().front()->findViewsWithText(recordingUnavailableMessage).empty());
    EXPECT_FALSE(screen->voiceRecorder()->recordStart());
    EXPECT_FALSE(screen->voiceRecorder()->recordStatusWidow() && screen->voiceRecorder()->recordStatusWidow()->superview());
    EXPECT_EQ(screen->voiceRecorder()->recordButton()->currentTitle(), "按住 说话");
    step(4);
    screen->voiceRecorder()->recordDone();
    qx::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(screen->thread()->sendList().empty()) << "no silent voice";
    // A second press says it once more, not twice at once.
    screen->voiceRecorder()->recordBegin();
    EXPECT_EQ(alertsTitled(recordingUnavailableTitle), 1u);
    dismissAlerts();

    auto voices = screen->thread()->allVoiceMessages();
    ASSERT_FALSE(voices.empty());
    screen->voicePlayer()->playOrStopVoice(voices[0]);
    ASSERT_TRUE(waitFor([&] { settle(); return alertsTitled(playbackUnavailableTitle) == 1; }, 120));
    EXPECT_FALSE(qx::AlertView::visibleAlerts().front()->findViewsWithText(playbackUnavailableMessage).empty());
    EXPECT_FALSE(voices[0]->playing());
    EXPECT_EQ(screen->voicePlayer()->playingMessage(), nullptr);
    EXPECT_FALSE(screen->voicePlayer()->audioPlayer());
    EXPECT_FALSE(qx::ProximitySensor::shared().isProximityMonitoringEnabled());
    dismissAlerts();

    // With the devices back, the same voice plays.
    qx::AudioDevices::reset();
    screen->voicePlayer()->playOrStopVoice(voices[0]);
    ASSERT_TRUE(waitFor([&] { settle(); return voices[0]->playing(); }, 120));
    screen->voicePlayer()->stopAudioPlay();
}

// Typing "@" while the keyboard is up: the chooser comes, and after the choice the mention is in the
// text and the bar stands on the keyboard again.
TEST_F(CommentScreenFlowTest, AfterTheChooserTheBarStandsOnTheKeyboardAgain)
{
    open();
    screen->inputTextView()->becomeFirstResponder();
    finishAnimations();
    window->insertText("收到，明天上午到货 ");
    window->insertText("@");
    auto chooser = std::dynamic_pointer_cast<QXChooseCommentActorViewController>(screen->presentedViewController());
    ASSERT_TRUE(chooser);
    finishAnimations();
    settle();
    ASSERT_GT(chooser->actors().count(), 0u);
    chooser->tableViewDidSelectRow(*tableView(*chooser), qx::IndexPath::forRow(0, 0));
    for (int i = 0; i < 6; ++i)
        finishAnimations();
    EXPECT_EQ(screen->inputTextView()->text().rfind("收到，明天上午到货 @", 0), 0u);
    EXPECT_TRUE(screen->inputTextView()->isFirstResponder());
    EXPECT_DOUBLE_EQ(screen->inputWindow()->frame().maxY(), 568 - 216);
}

// A camera shot the photo album cannot keep (its folder gone) is sent all the same, as taken; why
// the album refused goes to the log and no alert shows. (The album's English reason was kept for
// the alert of a failed send and never logged.)
TEST_F(CommentScreenFlowTest, ACameraShotTheAlbumCannotKeepIsSentAndTheReasonIsLogged)
{
    open();
    auto folder = std::filesystem::temp_directory_path() / ("qx-comment-camera-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "album");
    auto shot = qx::Image::solidColor(qx::Color::fromRGB255(40, 160, 90), { 64, 48 }).jpegData(0.9);
    ASSERT_TRUE(qx::FileSystem::writeAtomically((folder / "shot.jpg").string(), std::string(shot.begin(), shot.end())));
    ASSERT_TRUE(qx::CameraDevice::shared().setSource((folder / "shot.jpg").string()));
    std::string previousAlbum = qx::PhotoAlbum::shared().folder();
    ASSERT_TRUE(qx::PhotoAlbum::shared().setFolder((folder / "album").string()));
    std::filesystem::remove_all(folder / "album");
    std::vector<std::string> warnings;
    auto previousLevel = qx::Log::level();
    qx::Log::setLevel(qx::Log::Level::Warning);
    qx::Log::setSink([&](qx::Log::Level level, std::string_view line) {
        if (level >= qx::Log::Level::Warning)
            warnings.emplace_back(line);
    });
    size_t messages = screen->thread()->dataSourceArray().size();

    screen->openCamera();
    finishAnimations();
    auto camera = std::dynamic_pointer_cast<qx::CameraPickerViewController>(screen->presentedViewController());
    ASSERT_TRUE(camera);
    camera->takePicture();
    finishAnimations();
    qx::Log::setSink({});
    qx::Log::setLevel(previousLevel);
    qx::CameraDevice::shared().setSource({});
    if (!previousAlbum.empty())
        qx::PhotoAlbum::shared().setFolder(previousAlbum);
    std::filesystem::remove_all(folder);

    EXPECT_EQ(screen->presentedViewController(), nullptr) << "the camera closes";
    ASSERT_EQ(screen->thread()->dataSourceArray().size(), messages + 1) << "the shot was not sent";
    auto sent = std::dynamic_pointer_cast<QXSendingConmmentMessage>(screen->thread()->dataSourceArray().back());
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->messageType(), MessageType::Image);
    EXPECT_TRUE(qx::AlertView::visibleAlerts().empty()) << qx::AlertView::visibleAlerts().front()->title();
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const std::string& line) { return line.find("photo album") != std::string::npos; }))
        << "the album's reason was not logged";
    settle();
}
