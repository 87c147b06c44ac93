// A request that ends after whoever asked for it has gone: a tool that gave up waiting, a screen
// that was closed, a processor that was released. The server holds the answer back until the
// caller has gone, then the request ends, with its answer or cancelled with every other one (as a
// log-out or a tool's end cancels them). What the caller held is gone by then, and nothing of it
// may be touched: under AddressSanitizer a completion that writes into it stops the test. (The
// workflow tool gave up on a slow list after 60 s and, when the list's request ended later, its
// completion wrote into the frame of the function that had waited, and the tool died.)

#include "WorkflowTestSupport.h"

#include "foundation/QXNavigationController.h"
#include "foundation/QXProgressHUD.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "tools/ToolWait.h"
#include "workflow/QXWFListViewController.h"
#include "workflow/QXWFTplListViewController.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

using namespace qx;
using namespace workflowdemo;

namespace {

// How the request ends once its caller has gone.
enum class Ending {
    Answered,
    Cancelled,
};

struct EndingCase {
    const char* name;
    Ending ending;
};

constexpr EndingCase endings[] = {
    { "answered", Ending::Answered },
    { "cancelled with every request", Ending::Cancelled },
};

class RequestOwnerTest : public WorkflowServerTest {
protected:
    // Holds the next page of a workflow list on the server until the request is ended.
    void holdTheListPage()
    {
        server.clearRequests();
        server.setFault(devserver::FaultKind::Delay, { "getListWorkflowData", 1, std::chrono::minutes(10) });
        answersHeldBack = 1;
    }

    bool listPageSent()
    {
        return waitFor([&] { return !server.requestsForAction("getListWorkflowData").empty(); });
    }

    void endTheRequest(Ending ending)
    {
        if (ending == Ending::Answered)
            server.releaseHeldAnswers();
        else
            QXInternetConnecter::cancelAllRequests();
        answersHeldBack = 0;
        settle();
    }
};

} // namespace

// A tool's wait gives up on a processor's list, and the function that waited returns: its locals,
// which the completion writes, are gone. The completion that comes later does nothing.
TEST_F(RequestOwnerTest, ACompletionOfAToolWaitThatGaveUpReachesNothing)
{
    logOnAs("zhangwei");
    struct Case {
        EndingCase end;
        // The processor outlives the wait (a tool's member) or goes with the waiting function.
        bool processorKept;
    } cases[] = {
        { endings[0], true },
        { endings[0], false },
        { endings[1], true },
        { endings[1], false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.end.name) + (c.processorKept ? ", the processor kept" : ", the processor released"));
        holdTheListPage();
        auto processor = QXWFDataProcessor::create();
        processor->setWFTplId(Value(leaveTpl));
        // What the waiting function holds, as a tool's function holds its locals.
        struct Frame {
            std::optional<QXOutcome> ended;
            std::string said;
            qxtools::ToolWait wait;
        };
        auto frame = std::make_unique<Frame>();
        processor->loadWFInstanceListDataWithFinishedBlock(frame->wait.completion([&frame = *frame](const QXOutcome& outcome) {
            frame.ended = outcome;
            frame.said = outcome.success() ? "listed" : "failed";
        }));
        ASSERT_TRUE(listPageSent());
        EXPECT_FALSE(frame->wait.wait(0)) << "the page is held back";
        EXPECT_FALSE(frame->wait.isOpen());
        frame.reset();
        if (!c.processorKept)
            processor.reset();
        endTheRequest(c.end.ending);
    }
}

// A wait that is not given up hears its completion, also one called before the wait began.
TEST_F(RequestOwnerTest, AToolWaitHearsItsCompletion)
{
    logOnAs("zhangwei");
    auto processor = QXWFDataProcessor::create();
    processor->setWFTplId(Value(leaveTpl));
    std::optional<QXOutcome> ended;
    qxtools::ToolWait list;
    processor->loadWFInstanceListDataWithFinishedBlock(list.completion([&ended](const QXOutcome& outcome) { ended = outcome; }));
    ASSERT_TRUE(list.wait(qxtools::ToolWait::operationSeconds));
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->success()) << ended->failureText();
    EXPECT_GT(processor->listDataCount(), 0);

    // A search for nothing ends at once, inside the call.
    std::optional<QXOutcome> searched;
    qxtools::ToolWait search;
    processor->searchWFInstanceListDataWithQueryKeys(Value::array(), search.completion([&searched](const QXOutcome& outcome) { searched = outcome; }));
    EXPECT_TRUE(search.hasCome());
    EXPECT_TRUE(search.wait(0));
    ASSERT_TRUE(searched);
    EXPECT_FALSE(searched->success());
}

// A processor released while its page is on its way is gone at once: the request holds nothing of
// it. When the request ends, the caller's block hears no success (no list holds the page) and at
// most one failure, and nothing of the processor is touched.
TEST_F(RequestOwnerTest, AProcessorReleasedBeforeItsRequestEndsIsGoneAndTouchedNoMore)
{
    logOnAs("zhangwei");
    for (auto& end : endings) {
        SCOPED_TRACE(end.name);
        holdTheListPage();
        auto processor = QXWFDataProcessor::create();
        processor->setWFTplId(Value(leaveTpl));
        struct Heard {
            int successes { 0 };
            int failures { 0 };
        };
        auto heard = std::make_shared<Heard>();
        processor->loadWFInstanceListDataWithFinishedBlock([heard](const QXOutcome& outcome) { ++(outcome.success() ? heard->successes : heard->failures); });
        ASSERT_TRUE(listPageSent());
        std::weak_ptr<QXWFDataProcessor> released = processor;
        processor.reset();
        EXPECT_TRUE(released.expired()) << "the request holds the processor";
        endTheRequest(end.ending);
        EXPECT_EQ(heard->successes, 0);
        EXPECT_LE(heard->failures, 1);
    }
}

// A screen closed while its request is on its way goes at once, and the request, answered or
// cancelled later, reaches nothing of it: no row, no alert. The instance list asks through the
// processor it owns, the template list straight through the sender.
TEST_F(RequestOwnerTest, AScreenClosedBeforeItsRequestEndsIsGoneAndTouchedNoMore)
{
    logOnAs("zhangwei");
    auto window = std::make_shared<Window>(Screen::mainScreen().bounds());
    window->makeKeyAndVisible();
    struct Screen {
        const char* name;
        const char* action;
        std::function<std::shared_ptr<ViewController>()> make;
    } screens[] = {
        { "the instance list", "getListWorkflowData",
            [] {
                auto list = std::make_shared<QXWFListViewController>();
                list->setTitle("请假");
                list->setWFTplId(Value(leaveTpl));
                return list;
            } },
        { "the template list", "getStartOrActorWFTemplate",
            [] {
                auto templates = std::make_shared<QXWFTplListViewController>();
                templates->setTitle("我发起的");
                templates->setIsStart(Value("true"));
                return templates;
            } },
    };
    for (auto& screen : screens) {
        for (auto& end : endings) {
            SCOPED_TRACE(std::string(screen.name) + ", " + end.name);
            server.clearRequests();
            server.setFault(devserver::FaultKind::Delay, { screen.action, 1, std::chrono::minutes(10) });
            answersHeldBack = 1;
            auto shown = screen.make();
            window->setRootViewController(QXNavigationController::create(shown));
            ASSERT_TRUE(waitFor([&] { return !server.requestsForAction(screen.action).empty(); }));
            std::weak_ptr<ViewController> closed = shown;
            window->setRootViewController(nullptr);
            shown.reset();
            settle();
            EXPECT_TRUE(closed.expired()) << "the request holds the closed screen";
            endTheRequest(end.ending);
            EXPECT_TRUE(AlertView::visibleAlerts().empty());
        }
    }
    QXProgressHUD::setCurrentViewControllerSource(nullptr);
    window.reset();
}
