#include "RuleTestForm.h"
#include "form/model/QXPassiveMessageModel.h"
#include "platform/base/NotificationCenter.h"

#include <atomic>
#include <thread>

using qx::Value;

namespace {

// Counts the computed values a field takes.
struct SetCounter {
    explicit SetCounter(const std::shared_ptr<QXFormFieldCellModel>& field)
    {
        field->addIsModifyObserver([this](bool modified) { count += modified ? 1 : 0; });
    }
    int count { 0 };
};

// Records the names of the rule notifications in the order they are posted.
struct PostRecorder {
    PostRecorder()
    {
        token = qx::NotificationCenter::defaultCenter().addObserver("", [this](const qx::Notification& notification) {
            for (const char* kind : { "PassiveAppearance", "PassiveDataSource", "PassiveAutoFill" }) {
                if (notification.name.rfind(kind, 0) == 0) {
                    names.push_back(notification.name);
                    return;
                }
            }
        });
    }
    ~PostRecorder() { qx::NotificationCenter::defaultCenter().removeObserver(token); }
    std::vector<std::string> names;
    uint64_t token;
};

} // namespace

class QXRuleMessagingTest : public RuleTest {
protected:
    // C = [A] + [B], A and B numbers.
    void buildSum()
    {
        a = form.add("A", { { "DataType", 1 } });
        b = form.add("B", { { "DataType", 1 } });
        c = form.add("C", { { "DataType", 1 }, { "PassiveValueType", 2 }, { "Formulation", "[A]+[B]" } });
        RuleTestForm::link(form.autoFillHash, "A", { "C" });
        RuleTestForm::link(form.autoFillHash, "B", { "C" });
        form.wire();
    }

    RuleTestForm form;
    std::shared_ptr<QXFormFieldCellModel> a, b, c;
};

TEST_F(QXRuleMessagingTest, BurstFromOneControllerRunsTheRuleOnceWithTheLatestValue)
{
    buildSum();
    SetCounter runs(c);
    a->setValue("1");
    advanceMilliseconds(4);
    a->setValue("5");
    b->setValue("2");
    settle();
    // A's two messages make one run; B's message, from another sender, takes over the pending run.
    EXPECT_EQ(c->value(), Value("7"));
    EXPECT_EQ(runs.count, 1);

    b->setValue("3");
    settle();
    EXPECT_EQ(c->value(), Value("8"));
    EXPECT_EQ(runs.count, 2);
}

TEST_F(QXRuleMessagingTest, StalePendingEntryDoesNotSwallowTheNextMessage)
{
    buildSum();
    a->setValue("1"); // t = 0: A pending, its timer due at 10 ms.
    advanceMilliseconds(2);
    b->setValue("2"); // t = 2: B takes over; its timer is due at 12 ms.
    advanceMilliseconds(8.5); // A's timer finds B's id: A's entry is stale.
    a->setValue("4"); // t = 10.5: A again, while B still waits.
    settle();
    // Without removing the stale entry neither A's nor B's message would run.
    EXPECT_EQ(c->value(), Value("6"));
}

TEST_F(QXRuleMessagingTest, SettingTheSameValueSendsAgain)
{
    buildSum();
    a->setValue("1");
    settle();
    c->setValue("99");
    a->setValue("1");
    settle();
    EXPECT_EQ(c->value(), Value("1"));
}

TEST_F(QXRuleMessagingTest, FormulasThatReadEachOtherStop)
{
    struct Case {
        const char* formulaOfX;
        const char* formulaOfY;
        // The messages the pair sends, and the times X is set: exact where the results settle.
        int messages;
        int setsOfX;
    } cases[] = {
        // Equal results are not sent on: X's edit reaches Y, Y's result reaches X, and X, computing
        // the value it already holds, neither takes it nor sends anything more.
        { "[Y]", "[X]", 2, 1 },
        // Results that keep changing are stopped by the depth guard.
        { "[Y]+1", "[X]+1", -1, -1 },
    };
    for (auto& testCase : cases) {
        RuleTestForm loop;
        auto x = loop.add("X", { { "DataType", 1 }, { "PassiveValueType", 2 }, { "Formulation", testCase.formulaOfX } });
        auto y = loop.add("Y", { { "DataType", 1 }, { "PassiveValueType", 2 }, { "Formulation", testCase.formulaOfY } });
        RuleTestForm::link(loop.autoFillHash, "X", { "Y" });
        RuleTestForm::link(loop.autoFillHash, "Y", { "X" });
        loop.wire();
        SetCounter runsOfX(x);
        PostRecorder posts;
        x->setValue("1");
        ASSERT_TRUE(QXRuleQueue::shared().waitUntilIdle(120)) << testCase.formulaOfX;
        if (testCase.messages >= 0) {
            EXPECT_EQ(static_cast<int>(posts.names.size()), testCase.messages) << testCase.formulaOfX;
            EXPECT_EQ(runsOfX.count, testCase.setsOfX) << testCase.formulaOfX;
            EXPECT_EQ(y->value(), Value("1"));
        } else {
            EXPECT_LE(runsOfX.count, QXPassiveMessageModel::maximumChainDepth + 2) << testCase.formulaOfX;
        }
    }
}

TEST_F(QXRuleMessagingTest, ChainThroughPassedOnMessagesStopsBeforeItsStart)
{
    // A and B reset each other's option lists; an edit of A resets B, which does not reset A again.
    auto a = form.add("A", { { "DataSourceType", 3 }, { "PassiveDataSourceController", "B" } });
    auto b = form.add("B", { { "DataSourceType", 3 }, { "PassiveDataSourceController", "A" } });
    RuleTestForm::link(form.dataSourceHash, "A", { "B" });
    RuleTestForm::link(form.dataSourceHash, "B", { "A" });
    form.wire();
    b->setValue("old");
    settle();
    a->setValue("new");
    settle();
    EXPECT_EQ(a->value(), Value("new"));
    EXPECT_TRUE(b->value().isNoneOrNull());
    EXPECT_FALSE(a->isReceiver());
    EXPECT_FALSE(b->isReceiver());
}

TEST_F(QXRuleMessagingTest, SendOrderIsAppearanceThenOptionListsThenAutomaticValues)
{
    auto a = form.add("A");
    form.add("Shown", { { "PassiveAppearanceMode", "2" }, { "PassiveAppearanceController", "A" }, { "PassiveAppearanceRule", "==\"x\"" } });
    form.add("Listed", { { "DataSourceType", 3 }, { "PassiveDataSourceController", "A" } });
    form.add("Filled", { { "PassiveValueType", 2 }, { "Formulation", "[A]" } });
    RuleTestForm::link(form.appearanceHash, "A", { "Shown" });
    RuleTestForm::link(form.dataSourceHash, "A", { "Listed" });
    RuleTestForm::link(form.autoFillHash, "A", { "Filled" });
    form.wire();
    PostRecorder posts;
    a->setValue("x");
    ASSERT_GE(posts.names.size(), 3u);
    EXPECT_EQ(posts.names[0], "PassiveAppearanceAShown");
    EXPECT_EQ(posts.names[1], "PassiveDataSourceAListed");
    EXPECT_EQ(posts.names[2], "PassiveAutoFillAFilled");
    settle();
    EXPECT_FALSE(form.map->at("Shown")->isHidde());
    EXPECT_EQ(form.map->at("Filled")->value(), Value("x"));
}

TEST_F(QXRuleMessagingTest, RuleResultsArePublishedOnTheMainQueue)
{
    buildSum();
    std::atomic<int> offMain { 0 };
    std::atomic<int> reloads { 0 };
    auto token = qx::NotificationCenter::defaultCenter().addObserver("ReloadTableView", [&](const qx::Notification&) {
        ++reloads;
        if (!qx::RunLoop::main().isMainThread())
            ++offMain;
    });
    for (int i = 0; i < 20; ++i) {
        a->setValue(Value(std::to_string(i)));
        advanceMilliseconds(11);
    }
    settle();
    qx::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(c->value(), Value("19"));
    EXPECT_GT(reloads.load(), 0);
    EXPECT_EQ(offMain.load(), 0);
}

TEST_F(QXRuleMessagingTest, LineFilterLetsMainFormMessagesReachEveryLineAndLineMessagesOnlyTheirOwn)
{
    // A column model (line 0) and lines 2 and 3, each with its own controller, all hidden by mode 2.
    std::map<int64_t, std::shared_ptr<QXFormFieldCellModel>> targets;
    std::vector<std::shared_ptr<QXFormFieldCellModel>> controllers;
    std::vector<QXFormFieldMapPointer> lines;
    for (int64_t line : { 0, 2, 3 }) {
        auto sameLine = std::make_shared<QXFormFieldMap>();
        auto controller = QXFormFieldCellModel::create(RuleTestForm::definition("A", {}), line, true);
        auto target = QXFormFieldCellModel::create(RuleTestForm::definition("T",
                                                       { { "PassiveAppearanceMode", "2" }, { "PassiveAppearanceController", "A" },
                                                           { "PassiveAppearanceRule", "==\"show\"" } }),
            line, true);
        (*sameLine)["A"] = controller;
        (*sameLine)["T"] = target;
        for (auto& field : { controller, target }) {
            field->setFormDicWithFieldId(form.map);
            field->setSameLineFieldsDic(sameLine);
        }
        controller->setValue("show");
        target->setIsHidde(true);
        targets[line] = target;
        controllers.push_back(controller);
        lines.push_back(sameLine);
        if (line == 2)
            (*form.map)["A"] = controller;
    }
    auto post = [](int64_t line) {
        auto message = QXPassiveMessageModel::createWithSender("A", line, "PassiveAppearance", false);
        qx::NotificationCenter::defaultCenter().post("PassiveAppearanceAT", message);
    };
    post(2);
    settle();
    EXPECT_TRUE(targets[0]->isHidde());
    EXPECT_FALSE(targets[2]->isHidde());
    EXPECT_TRUE(targets[3]->isHidde());
    post(0);
    settle();
    EXPECT_FALSE(targets[0]->isHidde());
    EXPECT_FALSE(targets[3]->isHidde());
}
