/*
 * Exercises the log-on, session, password and captcha rules of a running DevServer. Tests reach it
 * by two routes: logOn, post, action and get send HTTP requests that carry m_cookie along, while
 * direct calls on m_server flip switches, expire sessions or read the captcha text. Order matters
 * inside a test, because the cookie, failure count and switches left by one step decide the next
 * answer. Outcomes are mostly read from dto.success and dto.message in the JSON answer.
 */
#include "DevServerTestSupport.h"

#include <regex>

namespace {

using devserver::DevServer;

constexpr const char* logonPath = "/BPMService/BPMServiceHandler.ashx";

TEST_F(DevServerTest, LogOnSetsTheSessionCookieAndAnswersTheSessionUser)
{
    Json answer = logOn();
    ASSERT_TRUE(answer["dto"]["success"].get<bool>()) << answer.dump();
    EXPECT_FALSE(m_cookie.empty());

    // The reference is const, so looking up an absent key is undefined behaviour instead of
    // inserting null; the ASSERT on success keeps a refused answer from getting this far.
    const Json& data = answer["dto"]["data"];
    EXPECT_EQ(data["user"]["Name"], "张伟");
    EXPECT_EQ(data["user"]["CurrentPositionId"], data["positionInfo"]["PositionId"]);
    EXPECT_EQ(data["tenant"]["DisplayName"], "青禾建材有限公司");
    EXPECT_EQ(data["tenant"]["GISProvider"], "baidu");
    EXPECT_EQ(data["positionInfo"]["OUName"], "销售部");
    EXPECT_EQ(data["positionInfo"]["PositionName"], "销售经理");
    // ASSERT, since index 1 below would read past the end of a shorter array.
    ASSERT_EQ(data["positionInfo"]["UserPositions"].size(), 2u);
    // A position switch splits these names at "-" into unit and position.
    EXPECT_EQ(data["positionInfo"]["UserPositions"][1]["PositionName"], "总经办-总经理助理");
    EXPECT_TRUE(data["ExtendInfo"].is_array());

    // Passes only if post kept the cookie from the log-on and sends it back here.
    Json menus = action("getSystemMenus");
    EXPECT_TRUE(menus["dto"]["success"].get<bool>()) << menus.dump();
}

TEST_F(DevServerTest, RefusedLogOnsSetNoCookie)
{
    struct Case {
        const char* name;
        Fields fields;
        const char* message;
    };
    // A wrong password, a missing one and an unknown user share one message, while tenant problems
    // have their own. Adding more password failures may reach DevServer::captchaAfterFailures,
    // after which the answer changes to checkCodeErrorMessage.
    std::vector<Case> cases {
        { "wrong password", { { "tenantName", "qxdemo" }, { "userName", "zhangwei" }, { "password", "123456" } }, DevServer::passwordErrorMessage },
        { "no password", { { "tenantName", "qxdemo" }, { "userName", "zhangwei" } }, DevServer::passwordErrorMessage },
        { "unknown user", { { "tenantName", "qxdemo" }, { "userName", "nobody" }, { "password", "qx2026" } }, DevServer::passwordErrorMessage },
        { "unknown tenant", { { "tenantName", "other" }, { "userName", "zhangwei" }, { "password", "qx2026" } }, "租户不存在！" },
        { "no tenant", { { "userName", "zhangwei" }, { "password", "qx2026" } }, "租户名和用户名不能为空！" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls post directly because logOn always fills in tenant, user and password and returns
        // only the parsed body, not the headers.
        auto result = post(logonPath, "logOn", c.fields);
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->has_header("Set-Cookie"));
        Json answer = parsed(result);
        EXPECT_FALSE(answer["dto"]["success"].get<bool>());
        EXPECT_EQ(answer["dto"]["message"], c.message);
    }
    EXPECT_TRUE(m_cookie.empty());
}

TEST_F(DevServerTest, TryOutAccountsLogOnWithoutPassword)
{
    Json products = action("getForExperienceTenants", { { "appName", "QXBPM" } });
    ASSERT_TRUE(products["dto"]["success"].get<bool>());
    const Json& position = products["dto"]["data"][0]["Positions"][0];
    // With start position 0, rfind can match only at index 0, so this checks that the image URL
    // begins with this server's own address.
    EXPECT_EQ(products["dto"]["data"][0]["ImageUrl"].get<std::string>().rfind(m_server.baseUrl(), 0), 0u);

    Json answer = parsed(post(logonPath, "logOn", { { "tenantName", position["TenantName"] }, { "userName", position["LoginName"] } }));
    EXPECT_TRUE(answer["dto"]["success"].get<bool>()) << answer.dump();
}

TEST_F(DevServerTest, ActionsWithoutAValidSessionAskForLogOn)
{
    for (std::string cookie : { "", "0123456789abcdef0123456789abcdef" }) {
        SCOPED_TRACE(cookie);
        // Set by hand instead of through logOn, so the value sent belongs to no session opened by
        // a log-on.
        m_cookie = cookie;
        Json answer = action("getSystemMenus");
        EXPECT_FALSE(answer["dto"]["success"].get<bool>());
        EXPECT_EQ(answer["dto"]["message"], DevServer::sessionExpiredMessage);
    }
}

TEST_F(DevServerTest, ExpiredSessionsAskForLogOnUntilTheNextLogOn)
{
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    m_server.expireSessions();
    EXPECT_EQ(action("getMyMessageCount")["dto"]["message"], DevServer::sessionExpiredMessage);

    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    EXPECT_TRUE(action("getMyMessageCount")["dto"]["success"].get<bool>());

    m_server.setSessionLifetime(std::chrono::seconds(0));
    // The zero lifetime must also end the session opened just above; the pause lets its age grow
    // past zero.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(action("getMyMessageCount")["dto"]["message"], DevServer::sessionExpiredMessage);
}

TEST_F(DevServerTest, RefusePasswordSwitch)
{
    m_server.setRefusePassword(true);
    EXPECT_EQ(logOn()["dto"]["message"], DevServer::passwordErrorMessage);
    m_server.setRefusePassword(false);
    EXPECT_TRUE(logOn()["dto"]["success"].get<bool>());
}

TEST_F(DevServerTest, PasswordChangedElsewhereEndsOpenSessions)
{
    ASSERT_TRUE(logOn()["dto"]["success"].get<bool>());
    ASSERT_TRUE(m_server.changePassword("zhangwei", "new-pass"));
    EXPECT_FALSE(m_server.changePassword("nobody", "x"));

    // The cookie from before the change is still sent, but the answer gives the password, not
    // expiry, as the reason.
    Json answer = action("getSystemMenus");
    EXPECT_FALSE(answer["dto"]["success"].get<bool>());
    EXPECT_EQ(answer["dto"]["message"], DevServer::passwordErrorMessage);

    EXPECT_EQ(logOn()["dto"]["message"], DevServer::passwordErrorMessage);
    EXPECT_TRUE(logOn("new-pass")["dto"]["success"].get<bool>());
    EXPECT_TRUE(action("getSystemMenus")["dto"]["success"].get<bool>());
}

TEST_F(DevServerTest, CaptchaIsAPngAndIsNeededAfterRepeatedPasswordFailures)
{
    // The failure that reaches the limit still gets the password message: with a limit of 3, tries
    // one to three would answer that way and the fourth would ask for the captcha.
    for (int i = 0; i < DevServer::captchaAfterFailures; ++i)
        EXPECT_EQ(logOn("wrong")["dto"]["message"], DevServer::passwordErrorMessage);
    // From now on even the right password needs the captcha.
    EXPECT_EQ(logOn()["dto"]["message"], DevServer::checkCodeErrorMessage);

    auto image = get("/checkCode.ashx?0.250000");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->status, 200);
    EXPECT_EQ(image->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(image->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_FALSE(m_cookie.empty());
    std::string text = m_server.lastCaptchaText();
    EXPECT_TRUE(std::regex_match(text, std::regex("[0-9]{4}"))) << text;

    std::string lower = text;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(c));
    // A wrong code does not use up the captcha: the next log-on succeeds with the text of the same
    // image.
    EXPECT_EQ(logOn(DevServer::demoPassword, DevServer::demoUser, { { "checkCode", "XXXX" } })["dto"]["message"], DevServer::checkCodeErrorMessage);
    EXPECT_TRUE(logOn(DevServer::demoPassword, DevServer::demoUser, { { "checkCode", lower } })["dto"]["success"].get<bool>());
    // A successful log-on resets the count.
    EXPECT_EQ(logOn("wrong")["dto"]["message"], DevServer::passwordErrorMessage);
}

TEST_F(DevServerTest, RequireCaptchaSwitch)
{
    m_server.setRequireCaptcha(true);
    EXPECT_EQ(logOn()["dto"]["message"], DevServer::checkCodeErrorMessage);
    // Fetched first so that lastCaptchaText() below gives the text of the captcha just served.
    ASSERT_TRUE(get("/checkCode.ashx?0.1"));
    EXPECT_TRUE(logOn(DevServer::demoPassword, DevServer::demoUser, { { "checkCode", m_server.lastCaptchaText() } })["dto"]["success"].get<bool>());
}

} // namespace
