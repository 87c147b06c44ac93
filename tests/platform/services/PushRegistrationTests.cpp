/*
 * Drives the shared push registration object through its public calls and compares the ordered
 * text log that a recording delegate keeps with the expected one. Requests made by the program are
 * answered from the main run loop, so those tests run the loop before they look at the log, while
 * answers fed in by hand reach the delegate during the call. The fixture resets the shared object
 * around its tests, because delegate, token and settings support would otherwise carry over.
 */
#include "ServicesTestSupport.h"

#include "platform/services/PushRegistrationDelegate.h"
#include "platform/services/RemoteNotificationTypes.h"

using namespace qx;

namespace {

class RecordingPushDelegate : public PushRegistrationDelegate {
public:
    void didRegisterUserNotificationSettings(unsigned types) override
    {
        // The types are logged as a decimal bit mask: badge, sound and alert together give
        // "settings 7".
        events.push_back("settings " + std::to_string(types));
        // What the application does on the platforms with settings.
        PushRegistration::shared().registerForRemoteNotifications();
    }
    void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>& token) override
    {
        events.push_back("token " + PushRegistration::tokenDescription(token));
    }
    void didFailToRegisterForRemoteNotificationsWithError(const std::string& error) override { events.push_back("failed " + error); }
    void didReceiveRemoteNotification(const Value& payload) override { events.push_back("payload " + payload.toJSON()); }

    std::vector<std::string> events;
};

} // namespace

TEST_F(ServicesTest, PushRegistrationAnswersFromTheRunLoopWithTheAutomaticToken)
{
    auto& push = PushRegistration::shared();
    auto delegate = std::make_shared<RecordingPushDelegate>();
    push.setDelegate(delegate);
    push.setAutomaticDeviceToken(std::vector<uint8_t> { 0x0a, 0xff });

    // The delegate asks for remote notifications inside its settings callback, so the token
    // request is made while the loop is already running. One runUntilIdle must therefore carry
    // both steps, settings first and token second.
    unsigned types = RemoteNotificationTypeBadge | RemoteNotificationTypeSound | RemoteNotificationTypeAlert;
    push.registerUserNotificationSettings(types);
    EXPECT_TRUE(delegate->events.empty()) << "answers come later, from the run loop";
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "settings 7", "token <0aff>" }));
    EXPECT_TRUE(push.isRegisteredForRemoteNotifications());
    EXPECT_EQ(push.registrationRequestCount(), 1);
    EXPECT_EQ(push.requestedTypes(), types);
}

TEST_F(ServicesTest, PushRegistrationStaysPendingUntilTheServiceAnswers)
{
    auto& push = PushRegistration::shared();
    auto delegate = std::make_shared<RecordingPushDelegate>();
    push.setDelegate(delegate);
    // Without settings support no settings event is expected, and with no automatic token set the
    // request has nothing to answer it, so the log stays empty even after the loop is idle.
    push.setSupportsUserNotificationSettings(false);
    push.registerForRemoteNotificationTypes(RemoteNotificationTypeAlert);
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(delegate->events.empty());
    EXPECT_FALSE(push.isRegisteredForRemoteNotifications());

    // Neither call needs a turn of the run loop. The failure does not end the story either: a
    // token that comes after it still marks the program as registered.
    push.failRegistration("no push service");
    push.deliverDeviceToken({ 0x01, 0x02, 0x03, 0x04, 0xab });
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "failed no push service", "token <01020304 ab>" }));
    EXPECT_TRUE(push.isRegisteredForRemoteNotifications());
}

TEST_F(ServicesTest, PushPayloadsMustBeDictionaries)
{
    auto& push = PushRegistration::shared();
    auto delegate = std::make_shared<RecordingPushDelegate>();
    push.setDelegate(delegate);

    struct Case {
        const char* json;
        bool delivered;
    };
    const Case cases[] = {
        { R"({"aps":{"alert":"消息:明天开会"}})", true },
        { R"({})", true },
        { R"(["aps"])", false },
        { R"("消息:明天开会")", false },
        { R"({"aps":)", false },
        { "", false },
    };
    for (auto& c : cases) {
        // The count taken before the call shows that a rejected payload never reaches the
        // delegate, besides returning false.
        size_t heard = delegate->events.size();
        std::string error;
        EXPECT_EQ(push.deliverRemoteNotificationJSON(c.json, &error), c.delivered) << c.json;
        EXPECT_EQ(delegate->events.size(), heard + (c.delivered ? 1 : 0)) << c.json;
        EXPECT_EQ(error.empty(), c.delivered) << c.json << ": " << error;
    }
    EXPECT_EQ(delegate->events, (std::vector<std::string> { R"(payload {"aps":{"alert":"消息:明天开会"}})", "payload {}" }));

    push.setLaunchNotification(Value::fromJSON(R"({"aps":{"alert":"任务：审批"}})"));
    EXPECT_EQ(push.launchNotification()["aps"]["alert"].asString(), "任务：审批");
    // A value that is not a dictionary clears the earlier launch notification instead of leaving
    // it in place.
    push.setLaunchNotification(Value("not a payload"));
    EXPECT_TRUE(push.launchNotification().isNone());
}

TEST(PushTokenDescriptionTest, PrintsBytesAsThePlatformDoes)
{
    struct Case {
        std::vector<uint8_t> bytes;
        const char* text;
    };
    // A space follows each full group of four bytes only if more bytes come: nine bytes print as
    // 4, 4 and 1, while exactly four print without a space.
    const Case cases[] = {
        { {}, "<>" },
        { { 0x0a, 0xff }, "<0aff>" },
        { { 0, 1, 2, 3 }, "<00010203>" },
        { { 0xde, 0xad, 0xbe, 0xef, 0x00, 0x11, 0x22, 0x33, 0x44 }, "<deadbeef 00112233 44>" },
    };
    for (auto& c : cases)
        EXPECT_EQ(PushRegistration::tokenDescription(c.bytes), c.text);
}
