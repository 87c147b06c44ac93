/*
 * Checks what QXCommonUtil answers about camera, album, location and microphone by replacing the
 * hooks of the shared QXDevicePermissions object. Alerts are recorded as text instead of being
 * shown. The fixture resets the shared object before and after each test, since its hooks capture
 * the fixture or a test's locals and must not outlive them.
 */
#include "foundation/QXCommonUtil.h"
#include "foundation/QXDevicePermissions.h"

#include <gtest/gtest.h>

namespace {

using Status = QXDevicePermissions::AuthorizationStatus;

class QXDevicePermissionsTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto& permissions = QXDevicePermissions::shared();
        permissions.reset();
        // Each alert becomes one string of the form "title|message|button", so a test can count
        // alerts and check their ends. The hook is set after the reset, which starts the object
        // afresh.
        permissions.showAlert = [this](const std::string& title, const std::string& message, const std::string& button) {
            alerts.push_back(title + "|" + message + "|" + button);
        };
    }
    void TearDown() override { QXDevicePermissions::shared().reset(); }

    std::vector<std::string> alerts;
};

TEST_F(QXDevicePermissionsTest, CameraAllowsAllButRestrictedAndDenied)
{
    // A status the user has not decided on yet counts as allowed. The two refusals are silent,
    // unlike those for the location.
    const std::pair<Status, bool> cases[] = {
        { Status::NotDetermined, true },
        { Status::Authorized, true },
        { Status::Restricted, false },
        { Status::Denied, false },
    };
    for (auto [status, allowed] : cases) {
        QXDevicePermissions::shared().cameraStatus = [status] { return status; };
        EXPECT_EQ(QXCommonUtil::checkCameraAuthStatus(), allowed);
    }
    EXPECT_TRUE(alerts.empty());
}

TEST_F(QXDevicePermissionsTest, AlbumNeedsBothSources)
{
    EXPECT_TRUE(QXCommonUtil::checkAlbumAuthStatus());
    // The first check passes with the hooks as reset leaves them, so turning off this one source
    // is what causes the refusal.
    QXDevicePermissions::shared().savedPhotosAlbumAvailable = [] { return false; };
    EXPECT_FALSE(QXCommonUtil::checkAlbumAuthStatus());
}

TEST_F(QXDevicePermissionsTest, LocationAnswersAndAlerts)
{
    struct Case {
        bool servicesOn;
        Status status;
        bool allowed;
        const char* alertTitle; // nullptr: no alert
    };
    const Case cases[] = {
        { true, Status::NotDetermined, true, nullptr },
        { true, Status::Authorized, true, nullptr },
        { true, Status::AuthorizedWhenInUse, true, nullptr },
        { true, Status::Denied, false, "无法获取地理位置" },
        { true, Status::Restricted, false, "无法获取地理位置" },
        { false, Status::Authorized, false, "请打开【定位服务】来允许【澄岚全协同】确定您的位置" },
    };
    for (auto& c : cases) {
        alerts.clear();
        // Both hooks hold c by reference, which works because each pass replaces them before it
        // asks. In the last case the services are off, and that outweighs the status Authorized.
        QXDevicePermissions::shared().locationServicesEnabled = [&c] { return c.servicesOn; };
        QXDevicePermissions::shared().locationStatus = [&c] { return c.status; };
        EXPECT_EQ(QXCommonUtil::checkLocationServicesAuthStatus(), c.allowed);
        if (c.alertTitle) {
            ASSERT_EQ(alerts.size(), 1u);
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test. The next check takes 10 bytes: the separator and three characters of 3
            // bytes each in UTF-8.
            EXPECT_EQ(alerts[0].rfind(std::string(c.alertTitle) + "|", 0), 0u);
            EXPECT_EQ(alerts[0].substr(alerts[0].size() - 10), "|知道了");
        } else {
            EXPECT_TRUE(alerts.empty());
        }
    }
}

TEST_F(QXDevicePermissionsTest, MicrophoneCallsItsBlockOnceAlertingBeforeARefusal)
{
    std::vector<std::string> events;
    auto& permissions = QXDevicePermissions::shared();
    permissions.showAlert = [&](const std::string& title, const std::string&, const std::string& button) { events.push_back(title + "/" + button); };

    // A platform that answers twice still gets one call of the block.
    permissions.requestRecordPermission = [](std::function<void(bool)> answer) {
        answer(false);
        answer(true);
    };
    QXCommonUtil::checkMicrophoePermission([&](bool granted) { events.push_back(granted ? "yes" : "no"); });
    // Only the first answer counts, and the alert comes before the block hears the refusal.
    EXPECT_EQ(events, (std::vector<std::string> { "无法录音/确定", "no" }));

    events.clear();
    // With no hook to ask, the permission counts as granted and no alert comes.
    permissions.requestRecordPermission = nullptr;
    QXCommonUtil::checkMicrophoePermission([&](bool granted) { events.push_back(granted ? "yes" : "no"); });
    EXPECT_EQ(events, (std::vector<std::string> { "yes" }));
}

} // namespace
