// A hold of the server layer's alerts: what the sender says while a hold lives stays off the screen
// until the hold ends, or is taken by its owner, who then tells the user in its own words.

#include "net/QXServerAlertHold.h"

#include "tests/net/ServerTestFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

class ServerAlertHoldTest : public ServerTest {
protected:
    // Sends a save of a new record of the demonstration form and says how it ended.
    QXOutcome save()
    {
        std::optional<QXOutcome> heard;
        QXInternetConnecter::requestWithBaseUrl(dataEndpoint(),
            qx::Value::dictionary({ { "action", "saveFormData" }, { "formTplId", "tpl-attendance" }, { "isSubmit", "true" }, { "forceFill", "forceempty" },
                { "formInstanceId", "" }, { "JsonFormData", R"({"Note":"暂存的备注"})" } }),
            [&](const QXEnvelopeAnswer&, const QXOutcome& outcome) { heard = outcome; });
        EXPECT_TRUE(waitFor([&] { return heard.has_value(); }));
        settle();
        return heard.value_or(QXOutcome::failed());
    }

    static std::vector<std::string> titles(const std::vector<QXServerAlertHold::Alert>& alerts)
    {
        std::vector<std::string> list;
        for (auto& alert : alerts)
            list.push_back(alert.title);
        return list;
    }
};

} // namespace

TEST_F(ServerAlertHoldTest, TheSendersNoticesWaitForTheHoldsEndOrGoToItsOwner)
{
    logOn();
    server.setFault(devserver::FaultKind::DropAfterStoring, { "saveFormData", -1 });
    struct Case {
        const char* name;
        // The owner takes the alerts before the hold ends.
        bool taken;
        std::vector<std::string> shownAtTheEnd;
    } cases[] = {
        { "a hold that ends shows what it kept", false, { QXInternetConnecter::unknownOutcomeTitle } },
        { "a hold whose alerts were taken shows nothing", true, {} },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown.alerts.clear();
        auto hold = std::make_unique<QXServerAlertHold>();
        EXPECT_TRUE(save().answerWasLost());
        EXPECT_TRUE(shown.alerts.empty()) << ::testing::PrintToString(shown.alerts);
        EXPECT_EQ(titles(hold->alerts()), std::vector<std::string> { QXInternetConnecter::unknownOutcomeTitle });
        if (c.taken) {
            EXPECT_EQ(titles(hold->takeAlerts()), std::vector<std::string> { QXInternetConnecter::unknownOutcomeTitle });
        }
        hold.reset();
        EXPECT_EQ(shown.alerts, c.shownAtTheEnd);
    }

    // Holds nest: the newest keeps what comes, and what it shows at its end goes to the one before.
    shown.alerts.clear();
    auto outer = std::make_unique<QXServerAlertHold>();
    auto inner = std::make_unique<QXServerAlertHold>();
    save();
    EXPECT_EQ(inner->alerts().size(), 1u);
    EXPECT_TRUE(outer->alerts().empty());
    inner.reset();
    EXPECT_EQ(titles(outer->alerts()), std::vector<std::string> { QXInternetConnecter::unknownOutcomeTitle });
    EXPECT_TRUE(shown.alerts.empty());
    outer.reset();
    EXPECT_EQ(shown.alerts, std::vector<std::string> { QXInternetConnecter::unknownOutcomeTitle });

    // A hold released before it goes shows what it kept then, and holds nothing after.
    shown.alerts.clear();
    auto released = std::make_shared<QXServerAlertHold>();
    save();
    EXPECT_TRUE(shown.alerts.empty());
    released->release();
    EXPECT_EQ(shown.alerts, std::vector<std::string> { QXInternetConnecter::unknownOutcomeTitle });
    save();
    EXPECT_EQ(shown.alerts.size(), 2u) << "a released hold keeps nothing";
    EXPECT_TRUE(released->alerts().empty());
    released.reset();
    EXPECT_EQ(shown.alerts.size(), 2u) << "nor shows anything twice";

    // Without a hold the notice shows at once.
    shown.alerts.clear();
    save();
    EXPECT_EQ(shown.alerts, std::vector<std::string> { QXInternetConnecter::unknownOutcomeTitle });
}
