/*
 * Checks the registry through which one part of the application opens another's screens without
 * knowing them. An opener is registered per screen, and an open call either passes its arguments
 * on to it and reports Opened, or finds none, logs an error and reports NotAvailable. A single
 * table describes every entry with a recorder, a call and the text the recorder must have heard,
 * and the first two tests walk through it, once with nothing registered and once with everything.
 * The registry is global, so the fixture empties it before and after each test.
 */
#include "tests/platform/ui/UITestSupport.h"

#include "foundation/QXScreenRegistry.h"
#include "platform/base/Log.h"
#include "platform/media/ZBarReaderDelegate.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <string>
#include <vector>

using qx::Value;
using qx::ViewController;
using OpenResult = QXScreenRegistry::OpenResult;

namespace {

class ScreenRegistryTest : public UITest {
protected:
    void SetUp() override
    {
        UITest::SetUp();
        QXScreenRegistry::unregisterAll();
        // The log level and the sink are global as well. The level is saved here to be restored in
        // TearDown.
        m_level = qx::Log::level();
        qx::Log::setLevel(qx::Log::Level::Warning);
        // Keeps errors only, so warnings do not disturb the checks that count the messages.
        qx::Log::setSink([this](qx::Log::Level level, std::string_view message) {
            if (level == qx::Log::Level::Error)
                m_errors.emplace_back(message);
        });
    }

    void TearDown() override
    {
        // The sink writes into this fixture's m_errors and must be detached before the fixture
        // goes away.
        qx::Log::setSink(nullptr);
        qx::Log::setLevel(m_level);
        QXScreenRegistry::unregisterAll();
        UITest::TearDown();
    }

    qx::Log::Level m_level {};
    std::vector<std::string> m_errors;
    // Stands for the screen that asks for another one to be opened. The openers receive it by
    // reference.
    std::shared_ptr<ViewController> m_from { std::make_shared<ViewController>() };
};

// One entry: how to register a recorder of its call, how to open it, and what the recorder must
// have heard.
struct Entry {
    // Names the entry in failure traces, and must also occur in the error logged when the screen
    // is not available.
    const char* screen;
    // The registered opener keeps a reference to the string, so the string has to outlive the
    // registration.
    std::function<void(std::string& heard)> registerRecorder;
    std::function<OpenResult(ViewController&)> open;
    // The arguments as the recorder joins them with bars, which shows a swapped or dropped
    // argument as a different text.
    const char* expected;
};

// Uses the description, so the recorder can write down any kind of value and not just strings.
std::string text(const Value& value) { return value.description(); }

std::vector<Entry> entries()
{
    return {
        { "the workflow instance",
            [](std::string& heard) {
                QXScreenRegistry::setWorkflowInstanceOpener([&heard](ViewController&, const Value& title, const Value& tpl, const Value& instance, const Value& item) {
                    // Reading one key out of the item shows that the dictionary itself reaches the
                    // opener.
                    heard = text(title) + "|" + text(tpl) + "|" + text(instance) + "|" + text(item.get("creatorName"));
                });
            },
            [](ViewController& from) { return QXScreenRegistry::openWorkflowInstance(from, "请假", "wf-1", "in-1", Value::dictionary({ { "creatorName", "张伟" } })); },
            "请假|wf-1|in-1|张伟" },
        { "the comment thread",
            [](std::string& heard) {
                QXScreenRegistry::setCommentThreadOpener([&heard](ViewController&, const Value& title, const Value& tpl, const Value& instance) {
                    heard = text(title) + "|" + text(tpl) + "|" + text(instance);
                });
            },
            [](ViewController& from) { return QXScreenRegistry::openCommentThread(from, "沟通", "wf-1", "in-1"); },
            "沟通|wf-1|in-1" },
        { "the user page",
            [](std::string& heard) {
                QXScreenRegistry::setUserPageOpener([&heard](ViewController&, const Value& userId) { heard = text(userId); });
            },
            [](ViewController& from) { return QXScreenRegistry::openUserPage(from, "u-7"); },
            "u-7" },
        { "the web page",
            [](std::string& heard) {
                QXScreenRegistry::setWebPageOpener([&heard](ViewController&, const Value& title, const Value& url) { heard = text(title) + "|" + text(url); });
            },
            [](ViewController& from) { return QXScreenRegistry::openWebPage(from, "网页", "http://example.test/a"); },
            "网页|http://example.test/a" },
        { "the form instance",
            [](std::string& heard) {
                QXScreenRegistry::setFormInstanceOpener([&heard](ViewController&, const Value& title, const Value& tpl, const Value& instance, bool editable) {
                    // The flag is written out because the caller passes false, and a lost argument
                    // would turn up as YES.
                    heard = text(title) + "|" + text(tpl) + "|" + text(instance) + "|" + (editable ? "YES" : "NO");
                });
            },
            [](ViewController& from) { return QXScreenRegistry::openFormInstance(from, "报销单", "f-1", "r-2", false); },
            "报销单|f-1|r-2|NO" },
        { "the report",
            [](std::string& heard) {
                QXScreenRegistry::setReportOpener([&heard](ViewController&, const Value& title, const Value& tpl) { heard = text(title) + "|" + text(tpl); });
            },
            [](ViewController& from) { return QXScreenRegistry::openReport(from, "销售", "r-9"); },
            "销售|r-9" },
        { "the report pick",
            [](std::string& heard) {
                // The two callbacks are taken as generic parameters, so their types need not be
                // spelled out. The caller passes nullptr for both, and they must arrive as empty
                // functions that can be tested, hence "none|none".
                QXScreenRegistry::setReportPickOpener([&heard](ViewController&, const Value& title, const Value& tpl, const auto& processor, const auto& field) {
                    heard = text(title) + "|" + text(tpl) + "|" + (processor ? "processor" : "none") + "|" + (field ? "field" : "none");
                });
            },
            [](ViewController& from) { return QXScreenRegistry::openReportPick(from, "选择产品", "r-3", nullptr, nullptr); },
            "选择产品|r-3|none|none" },
        { "the address map",
            [](std::string& heard) {
                QXScreenRegistry::setAddressMapOpener([&heard](ViewController&, const Value& title, const Value& address, QXScreenRegistry::AddressChosen chosen,
                                                          bool editable) {
                    // The address has bars of its own, so the expected text is the title followed
                    // by the address unchanged. The missing "|read-only" shows that the map is
                    // editable when the caller leaves that argument out.
                    heard = text(title) + "|" + text(address) + (editable ? "" : "|read-only");
                    // Answers at once, from inside the opener, which runs the caller's callback
                    // before the open call returns. The callback compares the chosen address
                    // itself.
                    chosen("中国|江苏|南京|玄武|中山路1号||32.05,118.78");
                });
            },
            [](ViewController& from) {
                return QXScreenRegistry::openAddressMap(from, "地址", "中国|江苏|南京|||", [](const Value& value) {
                    EXPECT_EQ("中国|江苏|南京|玄武|中山路1号||32.05,118.78", value.stringValue());
                });
            },
            "地址|中国|江苏|南京|||" },
        { "the location amend",
            [](std::string& heard) {
                QXScreenRegistry::setLocationAmendOpener([&heard](ViewController&, const Value& title, QXScreenRegistry::PlaceChosen chosen, std::function<void()> cancelled) {
                    // Records that the cancel callback arrives as a callable function. It is not
                    // called here, since this opener answers with a place.
                    heard = text(title) + (cancelled ? "|cancellable" : "");
                    chosen("[位置]#@(#中山路1号#@)#");
                });
            },
            [](ViewController& from) {
                return QXScreenRegistry::openLocationAmend(
                    from, "位置", [](const std::string& place) { EXPECT_EQ("[位置]#@(#中山路1号#@)#", place); }, [] { });
            },
            "位置|cancellable" },
        { "the article page",
            [](std::string& heard) {
                QXScreenRegistry::setArticleOpener([&heard](ViewController&, const Value& title, const Value& articleId) { heard = text(title) + "|" + text(articleId); });
            },
            [](ViewController& from) { return QXScreenRegistry::openArticle(from, "通知.pdf", "a-4"); },
            "通知.pdf|a-4" },
        { "the code reader",
            [](std::string& heard) {
                // This entry registers two functions, one to open the reader and one to stop its
                // animation. Both append instead of assigning, so the text also records their
                // order.
                QXScreenRegistry::setCodeReaderOpener(
                    [&heard](ViewController&, bool animated, std::weak_ptr<qx::ZBarReaderDelegate>) { heard += animated ? "open animated" : "open"; },
                    [&heard] { heard += "|stop"; });
            },
            [](ViewController& from) {
                auto result = QXScreenRegistry::openCodeReader(from, true, {});
                // The stop is asked for only after a successful opening. With nothing registered,
                // the result of the opening is returned directly, which leaves it as the only call
                // that entry makes.
                return result == OpenResult::Opened ? QXScreenRegistry::stopCodeReaderAnimation() : result;
            },
            "open animated|stop" },
    };
}

} // namespace

TEST_F(ScreenRegistryTest, UnregisteredScreensReportNotAvailableAndLogTheirName)
{
    for (auto& entry : entries()) {
        SCOPED_TRACE(entry.screen);
        // Cleared for every entry, so the single error counted below belongs to this one.
        m_errors.clear();
        EXPECT_EQ(OpenResult::NotAvailable, entry.open(*m_from));
        ASSERT_EQ(1u, m_errors.size());
        EXPECT_NE(std::string::npos, m_errors[0].find(entry.screen)) << m_errors[0];
    }
}

TEST_F(ScreenRegistryTest, RegisteredScreensGetTheCallersIdsAndAnswer)
{
    auto all = entries();
    // Sized once and never grown, because the recorders hold references to its elements and a
    // reallocation would leave them dangling.
    std::vector<std::string> heard(all.size());
    // Everything is registered before anything is opened. If two entries shared a slot, the later
    // registration would displace the earlier one and the wrong recorder would answer.
    for (size_t i = 0; i < all.size(); ++i)
        all[i].registerRecorder(heard[i]);
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].screen);
        EXPECT_EQ(OpenResult::Opened, all[i].open(*m_from));
        EXPECT_EQ(all[i].expected, heard[i]);
    }
    // Successful openings must not log errors.
    EXPECT_TRUE(m_errors.empty());

    // Registering replaces the earlier opener; forgetting them all makes every entry unavailable again.
    std::string second;
    // Takes the place of the recorder from the table, so the next call reaches only this lambda.
    QXScreenRegistry::setUserPageOpener([&second](ViewController&, const Value& userId) { second = userId.stringValue(); });
    QXScreenRegistry::openUserPage(*m_from, "u-8");
    EXPECT_EQ("u-8", second);
    QXScreenRegistry::unregisterAll();
    EXPECT_EQ(OpenResult::NotAvailable, QXScreenRegistry::openUserPage(*m_from, "u-9"));
}

TEST_F(ScreenRegistryTest, AnOpenerMayReplaceItselfWhileItRuns)
{
    int calls = 0;
    // The opener removes itself during its own call. The registry therefore has to keep the
    // callable alive until the call returns and not run it straight from the slot being
    // overwritten.
    QXScreenRegistry::setWebPageOpener([&calls](ViewController&, const Value&, const Value&) {
        ++calls;
        QXScreenRegistry::setWebPageOpener(nullptr);
    });
    // The running call still counts as Opened, and the removal shows only in the next one, so the
    // opener is called exactly once.
    EXPECT_EQ(OpenResult::Opened, QXScreenRegistry::openWebPage(*m_from, "网页", "http://example.test"));
    EXPECT_EQ(OpenResult::NotAvailable, QXScreenRegistry::openWebPage(*m_from, "网页", "http://example.test"));
    EXPECT_EQ(1, calls);
}
