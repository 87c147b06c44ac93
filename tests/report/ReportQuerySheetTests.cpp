// The query sheet over the development server: the query panel's editors writing into the
// conditions, the exact query strings the server receives, a query that closes the sheet and one
// that marks the required conditions, saving, and the history's rerun, deletion and clearing.
#include "foundation/QXColorMaker.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXHeadScrollView.h"
#include "foundation/QXLabel.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXProgressHUDView.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "report/QXSelectButton.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportListCellModel.h"
#include "report/model/QXReportQueryModel.h"
#include "report/query/QXFilterHistoryRender.h"
#include "report/query/QXFilterHistoryTableViewCell.h"
#include "report/query/QXFilterHistoryViewController.h"
#include "report/query/QXFilterRender.h"
#include "report/query/QXReportFilterViewController.h"
#include "report/query/QXReportQueryTableViewCell.h"
#include "tests/net/ServerTestFixture.h"
#include "tests/report/ReportQueryTestSupport.h"

#include <algorithm>
#include <functional>
#include "tests/report/DemoReports.h"

using qx::Value;

using demoReports::salesReport;
using demoReports::visitsReport;
using demoReports::alertTexts;

namespace {

std::string failureAnswer(const std::string& message)
{
    return R"({"dto":{"success":false,"message":")" + message + R"("}})";
}

} // namespace

class ReportQuerySheetTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        logOn();
        regions.install();
        window = std::make_shared<qx::Window>(qx::Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
        opener = std::make_shared<qx::ViewController>();
        window->setRootViewController(opener);
        QXProgressHUD::setCurrentViewControllerSource([this] { return topScreen(); });
    }

    void TearDown() override
    {
        QXProgressHUD::setCurrentViewControllerSource(nullptr);
        for (auto& alert : qx::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        window->setRootViewController(nullptr);
        window.reset();
        sheet.reset();
        opener.reset();
        processor.reset();
        regions.remove();
        ServerTest::TearDown();
    }

    std::shared_ptr<qx::ViewController> topScreen() const
    {
        std::shared_ptr<qx::ViewController> top = opener;
        while (top && top->presentedViewController())
            top = top->presentedViewController();
        return top;
    }

    void settleAll()
    {
        settle();
        qx::RunLoop::main().advance(1);
        qx::RunLoop::main().runUntilIdle();
    }

    void loadReport(const char* tplId)
    {
        processor = QXReportDataProcessor::create();
        processor->setReportTplId(Value(tplId));
        bool done = false;
        processor->loadDataWithFinishedBlock([&](const QXOutcome&) { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }, 120));
        settleAll();
        server.clearRequests();
    }

    void presentSheet()
    {
        sheet = QXReportFilterViewController::create(processor);
        sheet->setFilterDoneBlock([this] { ++filterDone; });
        opener->presentViewController(sheet, false);
        settleAll();
        sheet->view()->layoutIfNeeded();
        panel = sheet->filterRender();
        ASSERT_TRUE(panel);
        panel->layoutIfNeeded();
        panel->tableView()->layoutIfNeeded();
    }

    std::shared_ptr<QXReportQueryTableViewCell> row(long index)
    {
        panel->tableView()->layoutIfNeeded();
        return std::static_pointer_cast<QXReportQueryTableViewCell>(panel->tableView()->cellForRow(qx::IndexPath(index, 0)));
    }

    // Taps the delete button of the history screen's first entry.
    void tapFirstEntrysDelete(QXFilterHistoryViewController& screen)
    {
        auto render = screen.dataRender();
        render->setFrame(qx::Rect(0, 0, 320, 460));
        render->layoutIfNeeded();
        auto table = render->tableView();
        table->layoutIfNeeded();
        auto cell = std::static_pointer_cast<QXFilterHistoryTableViewCell>(table->cellForRow(qx::IndexPath(0, 0)));
        ASSERT_TRUE(cell);
        tapButton(cell->deleteButton());
    }

    std::shared_ptr<QXReportQueryModel> condition(long index) { return processor->reportQueryColumns()[static_cast<size_t>(index)]; }

    // Picks the entry with the text from the open choice list.
    void choose(const std::string& text)
    {
        auto list = panel->selectMenuView();
        ASSERT_TRUE(list->superview()) << "no choice list is open";
        const auto& entries = panel->selectDataSource();
        for (size_t index = 0; index < entries.count(); ++index) {
            Value entry = entries.items()[index];
            if ((entry.isDictionary() ? entry.get("Name") : entry).description() == text) {
                panel->tableViewDidSelectRow(*list, qx::IndexPath(static_cast<long>(index), 0));
                return;
            }
        }
        FAIL() << "no entry " << text;
    }

    void tapLabel(const std::shared_ptr<QXLabel>& label) { label->action()(*label); }

    // Types into the open text input and presses return.
    void typeAndReturn(const std::string& text)
    {
        auto field = panel->inputTextField();
        ASSERT_TRUE(field->isFirstResponder());
        field->setText("");
        field->insertText(text);
        field->returnKeyPressed();
        settleAll();
    }

    void pickDate(int year, int month, int day)
    {
        ASSERT_TRUE(panel->dateSelectWindow()->superview()) << "no date window is open";
        panel->datePicker()->setDate(qx::Date::fromComponents(year, month, day));
        panel->selectDateDone();
    }

    std::string hudText()
    {
        auto top = topScreen();
        auto hud = top ? QXProgressHUDView::HUDForView(*top->view()) : nullptr;
        return hud ? hud->labelText() : std::string();
    }

    void tapButton(const std::shared_ptr<qx::Button>& button) { button->sendActionsForControlEvents(qx::ControlEventTouchUpInside); }

    void tapAlertButton(long index)
    {
        auto alerts = qx::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        alerts[0]->buttonAtIndex(index)->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    }

    RegionTreeResource regions;
    std::shared_ptr<qx::Window> window;
    std::shared_ptr<qx::ViewController> opener;
    std::shared_ptr<QXReportDataProcessor> processor;
    std::shared_ptr<QXReportFilterViewController> sheet;
    std::shared_ptr<QXFilterRender> panel;
    int filterDone { 0 };
};

TEST_F(ReportQuerySheetTest, ShowsTwoTabsOverTheConditionsOfTheReport)
{
    loadReport(salesReport);
    presentSheet();
    EXPECT_EQ(sheet->title(), "查询");
    auto strip = sheet->headScrollView();
    EXPECT_EQ(strip->frame(), qx::Rect(0, 64, 320, 504));
    ASSERT_EQ(strip->numberOfTabs(), 2);
    EXPECT_EQ(std::static_pointer_cast<qx::Label>(strip->tabCellViewAtIndex(0))->text(), "编辑查询");
    EXPECT_EQ(std::static_pointer_cast<qx::Label>(strip->tabCellViewAtIndex(1))->text(), "查询历史");
    EXPECT_EQ(strip->selectedIndex(), 0);

    // One row per condition, popular ones first, each as high as its condition.
    EXPECT_EQ(panel->frame().size, qx::Size(320, 460));
    ASSERT_EQ(panel->tableView()->numberOfRowsInSection(0), 5);
    std::vector<std::string> headers;
    for (long index = 0; index < 5; ++index) {
        headers.push_back(row(index)->headerLabel()->text());
        EXPECT_EQ(panel->tableView()->rectForRow(qx::IndexPath(index, 0)).size.height, condition(index)->height());
    }
    EXPECT_EQ(headers, (std::vector<std::string> { "客户", "等级", "金额", "下单日期", "区域" }));
    EXPECT_EQ(row(4)->addressButtons().size(), 2u);

    // The action bar floats 15 points above the bottom, its two buttons either side of the middle.
    EXPECT_EQ(panel->bottomActionWindow()->frame(), qx::Rect(20, 410, 280, 35));
    EXPECT_EQ(panel->filterButton()->frame(), qx::Rect(0, 0, 120, 35));
    EXPECT_EQ(panel->saveButton()->frame(), qx::Rect(160, 0, 120, 35));
    EXPECT_EQ(panel->filterButton()->currentTitle(), "查询");
    EXPECT_EQ(panel->saveButton()->currentTitle(), "记住本次查询");
}

TEST_F(ReportQuerySheetTest, EditorsFillTheConditionsAndTheQuerySendsThemAndClosesTheSheet)
{
    loadReport(salesReport);
    presentSheet();
    auto host = sheet->view();

    // A text value through the input over the keyboard.
    tapLabel(row(0)->valueLabelStart());
    ASSERT_TRUE(panel->inputWindow()->superview() == host);
    EXPECT_EQ(panel->inputDeclareLabel()->text(), "请输入 客户");
    ASSERT_TRUE(panel->coverView());
    EXPECT_EQ(panel->coverView()->frame(), host->bounds());
    typeAndReturn("南");
    EXPECT_EQ(condition(0)->destValue().stringValue(), "南");
    EXPECT_EQ(row(0)->valueLabelStart()->text(), "南");
    EXPECT_FALSE(panel->inputWindow()->superview());
    EXPECT_FALSE(panel->coverView());

    // A choice among the values the form field holds, loaded from the server once.
    tapButton(row(1)->pullDownButton());
    settleAll();
    ASSERT_EQ(server.requestsForAction("getDistinctField").size(), 1u);
    EXPECT_EQ(server.requestsForAction("getDistinctField")[0].field("formTplId"), "form-sales-order");
    EXPECT_EQ(panel->selectDataSource().count(), 4u);
    choose("良");
    EXPECT_EQ(condition(1)->destValue().stringValue(), "良");
    EXPECT_FALSE(panel->selectMenuView()->superview());

    // A number range: the operator list turns the row into two values.
    row(2)->operatorButton()->touchesEnded({});
    EXPECT_EQ(panel->selectDataSource().count(), 7u);
    choose("数值范围");
    EXPECT_EQ(condition(2)->operatorName().stringValue(), "range");
    EXPECT_GE(condition(2)->height(), 90);
    tapLabel(row(2)->valueLabelStart());
    typeAndReturn("1000");
    tapLabel(row(2)->valueLabelEnd());
    typeAndReturn("60000");

    // A date range through the picker, written at midnight.
    row(3)->operatorButton()->touchesEnded({});
    choose("时间段");
    row(3)->dateButtonStart()->touchesEnded({});
    pickDate(2026, 3, 1);
    row(3)->dateButtonEnd()->touchesEnded({});
    pickDate(2026, 6, 30);
    EXPECT_EQ(row(3)->dateButtonStart()->title(), "2026-03-01");

    // Two address levels.
    row(4)->addressButtons()[0]->touchesEnded({});
    choose("中国");
    row(4)->addressButtons()[1]->touchesEnded({});
    choose("广东省");

    tapButton(panel->filterButton());
    EXPECT_FALSE(panel->filterButton()->isUserInteractionEnabled());
    // A second tap before the answer sends nothing more.
    tapButton(panel->filterButton());
    settleAll();
    auto queries = server.requestsForAction("doReportQuery");
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].field("queryString"),
        R"([{"Id":"q-customer","Operator":"like","DestValue":"南"},{"Id":"q-grade","Operator":"select","DestValue":"良"},)"
        R"({"Id":"q-amount","Operator":"range","DestValue":"","StartValue":"1000","EndValue":"60000"},)"
        R"({"Id":"q-date","Operator":"range","DestValue":"","StartValue":"2026-03-01T00:00:00","EndValue":"2026-06-30T00:00:00"},)"
        R"({"Id":"q-region","Operator":"select","DestValue":"中国|广东省"}])");
    EXPECT_EQ(queries[0].field("start"), "0");
    // The server filtered: every row shown matches.
    ASSERT_GT(processor->totalReportDataCount(), 0);
    EXPECT_LT(processor->totalReportDataCount(), 100);
    EXPECT_FALSE(opener->presentedViewController());
    EXPECT_EQ(filterDone, 1);
    EXPECT_EQ(hudText(), "筛选完成");
    EXPECT_TRUE(alertTexts().empty());
}

// The text input lies over the top of the sheet, whether it asks for a value or for the title of a
// remembered query: the rows move down under it while it is open, so the first row stays in sight
// below the field, and come back when it closes.
TEST_F(ReportQuerySheetTest, TheTextInputCoversNoConditionRow)
{
    loadReport(salesReport);
    presentSheet();
    auto host = sheet->view();
    auto firstRowInHost = [&] { return host->convertRectFrom(row(0)->bounds(), row(0).get()); };
    qx::Rect before = firstRowInHost();
    struct Case {
        const char* name;
        std::function<void()> open;
    } cases[] = {
        { "a value", [&] { tapLabel(row(0)->valueLabelStart()); } },
        { "a query's title", [&] { tapButton(panel->saveButton()); } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        window->layoutNow();
        ASSERT_TRUE(panel->inputWindow()->superview() == host);
        qx::Rect input = panel->inputWindow()->frame();
        EXPECT_GE(firstRowInHost().y(), input.maxY());
        EXPECT_GT(input.maxY(), before.y()) << "the input would cover the row where it stands";
        panel->endEdit();
        settleAll();
        window->layoutNow();
        EXPECT_EQ(firstRowInHost(), before);
    }
}

TEST_F(ReportQuerySheetTest, ChoiceListsOpenWhereThereIsRoomAndTheCoverClosesEveryEditor)
{
    loadReport(salesReport);
    presentSheet();
    auto host = sheet->view();

    // The top row's operator list drops below the button, as tall as its eight entries.
    auto top = row(0);
    top->operatorButton()->touchesEnded({});
    auto list = panel->selectMenuView();
    qx::Rect anchor = host->convertRectFrom(top->operatorButton()->frame(), top->operatorButton()->superview().get());
    qx::RunLoop::main().advance(QXFilterRender::choiceListDuration);
    EXPECT_EQ(list->frame(), qx::Rect(anchor.origin.x, anchor.origin.y + 30, 90, 8 * 40));
    // A tap on the cover closes it without writing anything.
    ASSERT_TRUE(panel->coverView());
    auto tap = panel->coverView()->gestureRecognizers()[0];
    EXPECT_TRUE(panel->gestureRecognizerShouldBegin(*tap));
    EXPECT_FALSE(list->superview());
    EXPECT_FALSE(panel->coverView());
    EXPECT_TRUE(condition(0)->operatorName().stringValue().empty());

    // The date row's sixteen operators open upwards when there is more room above, cut to it.
    panel->tableView()->setContentOffset(qx::Point(0, 150));
    panel->tableView()->layoutIfNeeded();
    auto date = row(3);
    date->operatorButton()->touchesEnded({});
    anchor = host->convertRectFrom(date->operatorButton()->frame(), date->operatorButton()->superview().get());
    double below = host->bounds().size.height - anchor.origin.y - 30 - 55;
    double above = anchor.origin.y - 5;
    qx::RunLoop::main().advance(QXFilterRender::choiceListDuration);
    if (below > above)
        EXPECT_EQ(list->frame(), qx::Rect(anchor.origin.x, anchor.origin.y + 30, 90, std::min(16 * 40.0, below)));
    else
        EXPECT_EQ(list->frame(), qx::Rect(anchor.origin.x, anchor.origin.y - std::min(16 * 40.0, above), 90, std::min(16 * 40.0, above)));
    EXPECT_LT(list->frame().size.height, 16 * 40.0);
    panel->endEdit();

    // A date window opened on a condition without a date starts today at midnight; 取消 keeps the
    // value, 确定 writes today at midnight, never the time of day.
    qx::RunLoop::main().advance(14 * 3600 + 23 * 60 + 51);
    date->setValue(Value("时间段"), Value("range"), date->operatorButton());
    date = row(3);
    date->dateButtonStart()->touchesEnded({});
    EXPECT_EQ(panel->datePicker()->date(), qx::Date::now().startOfDay());
    EXPECT_EQ(panel->dateSelectWindow()->frame(), qx::Rect(0, host->bounds().size.height - 246, 320, 246));
    panel->cancelSelectDate();
    EXPECT_TRUE(condition(3)->startValue().isNone() || condition(3)->startValue().stringValue().empty());
    EXPECT_FALSE(panel->dateSelectWindow()->superview());
    date->dateButtonStart()->touchesEnded({});
    panel->selectDateDone();
    auto today = qx::Date::now().components();
    char expected[32];
    std::snprintf(expected, sizeof(expected), "%04d-%02d-%02dT00:00:00", today.year, today.month, today.day);
    EXPECT_EQ(condition(3)->startValue().stringValue(), expected);

    // A tap on the cover also closes a text input without writing.
    panel->tableView()->setContentOffset(qx::Point(0, 0));
    tapLabel(row(0)->valueLabelStart());
    panel->inputTextField()->insertText("未写入");
    ASSERT_TRUE(panel->coverView());
    panel->gestureRecognizerShouldBegin(*panel->coverView()->gestureRecognizers()[0]);
    settleAll();
    EXPECT_FALSE(panel->inputWindow()->superview());
    EXPECT_TRUE(condition(0)->destValue().isNone());

    // A condition whose choices the server refuses opens no list, says why, and its button takes
    // taps again.
    server.setCannedAnswer({ "getDistinctField", 1, 200, "application/json; charset=utf-8", failureAnswer("字段不存在！"), {} });
    tapButton(row(0)->pullDownButton());
    settleAll();
    EXPECT_EQ(server.requestsForAction("getDistinctField").size(), 1u);
    EXPECT_FALSE(panel->selectMenuView()->superview());
    EXPECT_FALSE(panel->coverView());
    EXPECT_TRUE(row(0)->pullDownButton()->isUserInteractionEnabled());
    EXPECT_EQ(shown.alerts, (std::vector<std::string> { "加载失败|字段不存在！" }));

    // An empty value sets a single-value condition back to its default (none here).
    tapLabel(row(0)->valueLabelStart());
    typeAndReturn("");
    EXPECT_TRUE(condition(0)->destValue().isNone());
}

// A text or choice condition offers its list arrow only where it has a list to read: the distinct
// values of the form field its template names. A condition whose template names no form has no
// arrow and sends nothing (the user types its value); a request without the form and field could
// only fail ("缺少参数：formTplId"). A value picked from a list is one the report's rows hold, so
// the query it makes finds rows; the visits report's required 客户 lists the customers its visits
// name, where it once offered no arrow and left the user to type a name the report might not hold.
TEST_F(ReportQuerySheetTest, AConditionOffersAListOnlyWhereItsTemplateNamesAFormField)
{
    const std::vector<std::string> customers { "东海船舶", "中原食品", "北辰物流", "华东建工集团", "南方电气股份", "天山纺织", "岭南医药",
        "海峡贸易", "珠江电子", "西部矿业", "长江化工", "黄河机械" };
    struct Case {
        const char* what;
        const char* report;
        const char* conditionId;
        // The form and field asked for, none where nothing may be sent.
        const char* form;
        const char* field;
        // A value the list holds, and the whole list in order of its texts.
        const char* listed;
        std::vector<std::string> every;
    } cases[] = {
        { "the popular 客户", salesReport, "q-customer", "form-sales-order", "Customer", "华东建工集团", customers },
        { "等级, a choice", salesReport, "q-grade", "form-sales-order", "Grade", "优", { "中", "优", "差", "良" } },
        { "客户 of the visits, required", visitsReport, "q-visit-customer", "form-sales-order", "Customer", "北辰物流", customers },
        { "品名 of the stock, named by no form", demoReports::stockReport, "q-item", nullptr, nullptr, nullptr, {} },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        loadReport(test.report);
        presentSheet();
        filterDone = 0;
        std::shared_ptr<QXReportQueryTableViewCell> cell;
        for (long index = 0; index < panel->tableView()->numberOfRowsInSection(0); ++index) {
            if (row(index)->queryModel()->Id() == Value(test.conditionId))
                cell = row(index);
        }
        ASSERT_NE(cell, nullptr);
        bool offered = cell->pullDownButton()->superview() == cell->contentView();
        EXPECT_EQ(offered, test.form != nullptr);
        // The arrow's own action, as a tap on it would run it, and the model asked directly.
        tapButton(cell->pullDownButton());
        settleAll();
        bool answered = false;
        std::vector<std::string> choices;
        cell->queryModel()->getDataSourceWithFinishedBlock([&](const Value& list) {
            answered = true;
            for (auto& item : list.items())
                choices.push_back(item.description());
        });
        settleAll();
        auto asked = server.requestsForAction("getDistinctField");
        EXPECT_TRUE(shown.alerts.empty());
        if (!test.form) {
            EXPECT_TRUE(asked.empty()) << "a request that can only fail was sent";
            EXPECT_FALSE(panel->selectMenuView()->superview());
            EXPECT_FALSE(answered);
        } else {
            ASSERT_EQ(asked.size(), 1u) << "the list is read once";
            EXPECT_EQ(asked[0].field("formTplId"), test.form);
            EXPECT_EQ(asked[0].field("field"), test.field);
            EXPECT_TRUE(answered);
            std::sort(choices.begin(), choices.end());
            EXPECT_EQ(choices, test.every);
            ASSERT_TRUE(panel->selectMenuView()->superview());
            choose(test.listed);
            EXPECT_EQ(cell->queryModel()->destValue(), Value(test.listed));
            // The picked value makes a query that finds rows and closes the sheet.
            tapButton(panel->filterButton());
            settleAll();
            EXPECT_TRUE(alertTexts().empty()) << alertTexts()[0];
            EXPECT_EQ(filterDone, 1);
            EXPECT_GT(processor->totalReportDataCount(), 0);
        }
        for (auto& alert : qx::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        if (opener->presentedViewController())
            opener->dismissViewControllerAnimated(false);
        settleAll();
    }
}

TEST_F(ReportQuerySheetTest, AFailedQueryKeepsTheSheetAndMarksTheRequiredConditions)
{
    loadReport(visitsReport);
    presentSheet();
    auto customer = condition(0);
    ASSERT_EQ(customer->header().stringValue(), "客户");
    customer->setNullabel(true);
    panel->refreshUI();
    EXPECT_EQ(row(0)->headerLabel()->textColor(), QXColorMaker::gray171717WithAlpha(1));

    tapButton(panel->filterButton());
    EXPECT_EQ(hudText(), "");
    settleAll();
    EXPECT_EQ(alertTexts(), (std::vector<std::string> { "筛选失败|请输入查询条件：[客户]" }));
    EXPECT_EQ(opener->presentedViewController(), sheet);
    EXPECT_EQ(filterDone, 0);
    EXPECT_FALSE(customer->nullabel());
    EXPECT_EQ(row(0)->headerLabel()->textColor(), QXColorMaker::redFF3B30WithAlpha(1));
    EXPECT_TRUE(panel->filterButton()->isUserInteractionEnabled());
    qx::AlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(0, false);

    // Filled in, the query goes through and closes the sheet.
    tapLabel(row(0)->valueLabelStart());
    typeAndReturn("北辰物流");
    tapButton(panel->filterButton());
    settleAll();
    EXPECT_EQ(server.requestsForAction("doReportQuery").back().field("queryString"),
        R"([{"Id":"q-visit-customer","Operator":"=","DestValue":"北辰物流"},{"Id":"q-visit-date","DestValue":"","StartValue":"","EndValue":""}])");
    EXPECT_FALSE(opener->presentedViewController());
    EXPECT_EQ(filterDone, 1);
    EXPECT_GT(processor->totalReportDataCount(), 0);
}

TEST_F(ReportQuerySheetTest, SavingAsksForATitleAndReportsARefusal)
{
    loadReport(salesReport);
    presentSheet();
    // Without any value there is no default title either: an empty title is refused and the input
    // stays open.
    tapButton(panel->saveButton());
    EXPECT_EQ(panel->inputTextField()->placeholder(), "");
    typeAndReturn("");
    EXPECT_EQ(alertTexts(), (std::vector<std::string> { "标题不能为空|" }));
    EXPECT_TRUE(panel->inputWindow()->superview());
    EXPECT_TRUE(server.requestsForAction("saveReportInstance").empty());
    tapAlertButton(0);
    panel->endEdit();
    settleAll();
    EXPECT_FALSE(panel->inputWindow()->superview());

    tapLabel(row(0)->valueLabelStart());
    typeAndReturn("北辰");

    tapButton(panel->saveButton());
    EXPECT_TRUE(panel->saveButton()->isUserInteractionEnabled());
    EXPECT_EQ(panel->inputDeclareLabel()->text(), "请设置一个便于识别的个性标题");
    EXPECT_EQ(panel->inputTextField()->tag(), QXFilterRender::titleInputTag);
    EXPECT_EQ(panel->inputTextField()->placeholder(), "默认：[客户包含北辰]");
    // Nothing typed: the default title.
    typeAndReturn("");
    ASSERT_EQ(server.requestsForAction("saveReportInstance").size(), 1u);
    auto saved = server.requestsForAction("saveReportInstance")[0];
    EXPECT_EQ(saved.field("name"), "[客户包含北辰]");
    EXPECT_EQ(saved.field("data"), processor->queryString().stringValue());
    EXPECT_EQ(hudText(), "已加入查询历史");
    ASSERT_EQ(processor->historyListData().size(), 1u);

    // A refused save takes the busy indicator down and says why.
    qx::RunLoop::main().advance(3);
    tapLabel(row(0)->valueLabelStart());
    typeAndReturn("西部");
    server.setCannedAnswer({ "saveReportInstance", 1, 200, "application/json; charset=utf-8", failureAnswer("标题过长") });
    tapButton(panel->saveButton());
    server.setFault(devserver::FaultKind::Delay, { "saveReportInstance", 1, std::chrono::milliseconds(300) });
    auto field = panel->inputTextField();
    field->insertText("西部客户");
    field->returnKeyPressed();
    qx::RunLoop::main().runUntilIdle();
    EXPECT_EQ(hudText(), "正在执行");
    settleAll();
    EXPECT_EQ(hudText(), "");
    qx::RunLoop::main().advance(1);
    EXPECT_EQ(QXProgressHUDView::HUDForView(*sheet->view()), nullptr);
    EXPECT_EQ(alertTexts(), (std::vector<std::string> { "保存失败|标题过长" }));
    EXPECT_EQ(processor->historyListData().size(), 1u);
}

// A save of the sheet's query whose answer is lost reads the history again: an entry that was not
// there before and holds the query and the title is the save's, told as saved, the one message of
// the tap; where the history was never read before, an earlier entry of the same query and title
// cannot be told from it, and the sender's "unknown" stands. Either way the history then holds what
// the server holds, so a second save replaces the entry rather than adding one beside it. (The
// history was left as before the save: the entry was unlisted, and a second save kept two.)
TEST_F(ReportQuerySheetTest, ASaveWhoseAnswerIsLostIsFoundInTheHistoryOrToldAsUnknown)
{
    struct Case {
        const char* name;
        devserver::FaultKind fault;
        // The history read when the report loads fails, so nothing is known of it before the save.
        bool historyUnread;
        const char* checkmark;
        std::vector<std::string> senderAlerts;
        size_t listedAfterSave;
    } cases[] = {
        { "stored, history read before", devserver::FaultKind::DropAfterStoring, false, "已加入查询历史", {}, 1 },
        { "not stored", devserver::FaultKind::DropConnection, false, nullptr, { QXInternetConnecter::unknownOutcomeTitle }, 0 },
        { "stored, history never read", devserver::FaultKind::DropAfterStoring, true, nullptr, { QXInternetConnecter::unknownOutcomeTitle }, 1 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.historyUnread)
            server.setFault(devserver::FaultKind::ServerError, { "getListReportData", 1 });
        loadReport(salesReport);
        for (auto& alert : qx::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        server.clearFaults();
        presentSheet();
        tapLabel(row(0)->valueLabelStart());
        typeAndReturn("北辰");
        shown = {};
        server.setFault(c.fault, { "saveReportInstance", 1 });
        tapButton(panel->saveButton());
        typeAndReturn("北辰的单");
        ASSERT_TRUE(waitFor([&] { return !shown.alerts.empty() || hudText() == "已加入查询历史"; }, 120));
        std::string told = hudText();
        settleAll();
        EXPECT_EQ(server.requestsForAction("saveReportInstance").size(), 1u);
        EXPECT_EQ(processor->historyListData().size(), c.listedAfterSave) << "the history is read again";
        EXPECT_EQ(shown.alerts, c.senderAlerts);
        EXPECT_EQ(alertTexts(), std::vector<std::string> {}) << "the screen adds no alert of its own";
        EXPECT_EQ(told, c.checkmark ? c.checkmark : "");
        if (c.checkmark) {
            ASSERT_EQ(processor->historyListData().size(), 1u);
            EXPECT_EQ(processor->reportInstanceId(), processor->historyListData()[0]->Id());
        }

        // The same query saved again: one entry of it, whatever became of the first.
        shown = {};
        qx::RunLoop::main().advance(3);
        tapButton(panel->saveButton());
        typeAndReturn("北辰的单");
        ASSERT_TRUE(waitFor([&] { return hudText() == "已加入查询历史"; }, 120));
        settleAll();
        EXPECT_EQ(shown.alerts, std::vector<std::string> {});
        ASSERT_EQ(processor->historyListData().size(), 1u);
        EXPECT_EQ(processor->historyListData()[0]->name().stringValue(), "北辰的单");

        // Clean up for the next case.
        bool cleared = false;
        processor->clearFilterHistoryDataWithFinishedBlock([&](const QXOutcome&) { cleared = true; });
        ASSERT_TRUE(waitFor([&] { return cleared; }));
        opener->dismissViewControllerAnimated(false);
        settleAll();
        qx::RunLoop::main().advance(3);
        settleAll();
    }
}

TEST_F(ReportQuerySheetTest, HistoryRerunsDeletesAndClears)
{
    loadReport(salesReport);
    // Two saved queries.
    for (auto [title, customer] : { std::pair { "北辰的单", "北辰物流" }, std::pair { "西部的单", "西部矿业" } }) {
        condition(0)->setDestValue(Value(customer));
        processor->packageReportQueryString();
        bool done = false;
        processor->saveReportDataWithTitle(Value(title), [&](const QXOutcome&) { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
    }
    condition(0)->setDestValue(Value());
    settleAll();
    presentSheet();
    auto strip = sheet->headScrollView();
    strip->didSelectedAtIndex(1);
    settleAll();
    auto history = sheet->historyRender();
    ASSERT_TRUE(history);
    history->setFrame(qx::Rect(0, 0, 320, 460));
    history->layoutIfNeeded();
    auto table = history->tableView();
    table->layoutIfNeeded();
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_TRUE(history->bottomActionWindow()->superview());
    EXPECT_EQ(history->bottomActionWindow()->frame(), qx::Rect(20, 410, 280, 35));
    auto first = std::static_pointer_cast<QXFilterHistoryTableViewCell>(table->cellForRow(qx::IndexPath(0, 0)));
    auto second = std::static_pointer_cast<QXFilterHistoryTableViewCell>(table->cellForRow(qx::IndexPath(1, 0)));
    std::set<std::string> titles { first->titleLabel()->text(), second->titleLabel()->text() };
    EXPECT_EQ(titles, (std::set<std::string> { "北辰的单", "西部的单" }));
    EXPECT_EQ(first->deleteButton()->frame(), qx::Rect(270, 0, 50, 50));

    // A refused deletion says why and keeps the entry; the button waits for the answer.
    server.setCannedAnswer({ "deleteReportInstance", 1, 200, "application/json; charset=utf-8", failureAnswer("没有删除权限") });
    std::string firstId = first->listModel()->Id().stringValue();
    tapButton(first->deleteButton());
    EXPECT_FALSE(first->deleteButton()->isUserInteractionEnabled());
    tapButton(first->deleteButton());
    settleAll();
    ASSERT_EQ(server.requestsForAction("deleteReportInstance").size(), 1u);
    EXPECT_EQ(server.requestsForAction("deleteReportInstance")[0].field("ids"), firstId);
    EXPECT_EQ(alertTexts(), (std::vector<std::string> { "删除失败|没有删除权限" }));
    EXPECT_NE(hudText(), "已删除");
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_TRUE(first->deleteButton()->isUserInteractionEnabled());
    qx::AlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(0, false);

    // Accepted, the entry leaves the list.
    table->layoutIfNeeded();
    first = std::static_pointer_cast<QXFilterHistoryTableViewCell>(table->cellForRow(qx::IndexPath(0, 0)));
    tapButton(first->deleteButton());
    settleAll();
    EXPECT_EQ(hudText(), "已删除");
    ASSERT_EQ(table->numberOfRowsInSection(0), 1);

    // Clearing asks first: 取消 changes nothing; a refused clearing is no "已清空".
    tapButton(history->clearButton());
    auto alerts = qx::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "温馨提示");
    EXPECT_EQ(alerts[0]->message(), "您确定要删除全部查询历史吗？\n删除之后不可恢复哦！");
    alerts[0]->buttonAtIndex(0)->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    settleAll();
    EXPECT_EQ(server.requestsForAction("deleteReportInstance").size(), 2u);
    server.setCannedAnswer({ "deleteReportInstance", 1, 200, "application/json; charset=utf-8", failureAnswer("服务器忙") });
    qx::RunLoop::main().advance(3);
    tapButton(history->clearButton());
    tapAlertButton(1);
    settleAll();
    EXPECT_EQ(alertTexts(), (std::vector<std::string> { "清空失败|服务器忙" }));
    EXPECT_NE(hudText(), "已清空");
    qx::AlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);

    // Rerunning the entry that is left sends its saved query and closes the sheet.
    table->layoutIfNeeded();
    auto left = std::static_pointer_cast<QXFilterHistoryTableViewCell>(table->cellForRow(qx::IndexPath(0, 0)))->listModel();
    history->tableViewDidSelectRow(*table, qx::IndexPath(0, 0));
    settleAll();
    EXPECT_EQ(server.requestsForAction("doReportQuery").back().field("queryString"), left->data().stringValue());
    EXPECT_EQ(processor->reportInstanceId(), left->Id());
    EXPECT_FALSE(opener->presentedViewController());
    EXPECT_EQ(filterDone, 1);
    EXPECT_EQ(hudText(), "筛选完成");
}

// A filter or a save from the sheet, a rerun, a deletion or a clearing from the history that fails
// says why once and keeps its screen: a refusal in the screen's alert with the server's message, a
// dropped connection in the sender's alert alone (a save's, a deletion's and a clearing's, changes sent
// once, as the unknown result). The busy notice goes either way. (A dropped connection brought
// "筛选失败", "保存失败", "删除失败" or "清空失败" beside the sender's alert.)
TEST_F(ReportQuerySheetTest, FailedFiltersAndClearingsSayWhyOnce)
{
    loadReport(salesReport);
    condition(0)->setDestValue(Value("北辰物流"));
    processor->packageReportQueryString();
    bool saved = false;
    processor->saveReportDataWithTitle(Value("北辰的单"), [&](const QXOutcome&) { saved = true; });
    ASSERT_TRUE(waitFor([&] { return saved; }));
    settleAll();

    std::shared_ptr<QXFilterHistoryViewController> historyScreen;
    auto openHistory = [&] {
        historyScreen = QXFilterHistoryViewController::create(processor);
        opener->presentViewController(historyScreen, false);
        settleAll();
        historyScreen->dataRender()->layoutIfNeeded();
    };
    struct Case {
        const char* name;
        const char* action;
        std::function<void()> open;
        std::function<void()> act;
        const char* title;
        const char* senderAlertOnDrop;
    } cases[] = {
        { "the sheet's filter", "doReportQuery", [&] { presentSheet(); }, [&] { tapButton(panel->filterButton()); }, "筛选失败",
            QXInternetConnecter::networkFailureTitle },
        { "a rerun from the history", "doReportQuery", openHistory,
            [&] { historyScreen->dataRender()->tableViewDidSelectRow(*historyScreen->dataRender()->tableView(), qx::IndexPath(0, 0)); }, "筛选失败",
            QXInternetConnecter::networkFailureTitle },
        { "clearing the history", "deleteReportInstance", openHistory,
            [&] {
                tapButton(historyScreen->dataRender()->clearButton());
                tapAlertButton(1);
            },
            "清空失败", QXInternetConnecter::unknownOutcomeTitle },
        { "deleting an entry of the history", "deleteReportInstance",
            [&] {
                // A dropped change reads the history again; the entry to delete is saved anew.
                if (processor->historyListData().empty()) {
                    bool again = false;
                    processor->saveReportDataWithTitle(Value("北辰的单"), [&](const QXOutcome&) { again = true; });
                    ASSERT_TRUE(waitFor([&] { return again; }));
                    settleAll();
                }
                openHistory();
            },
            [&] {
                tapFirstEntrysDelete(*historyScreen);
            },
            "删除失败", QXInternetConnecter::unknownOutcomeTitle },
        { "saving the sheet's query", "saveReportInstance", [&] { presentSheet(); },
            [&] {
                tapButton(panel->saveButton());
                typeAndReturn("西部客户");
            },
            "保存失败", QXInternetConnecter::unknownOutcomeTitle },
    };
    for (auto& c : cases) {
        for (bool refused : { true, false }) {
            SCOPED_TRACE(std::string(c.name) + (refused ? ", refused" : ", connection dropped"));
            c.open();
            auto shownScreen = topScreen();
            shown = {};
            if (refused)
                server.setCannedAnswer({ c.action, 1, 200, "application/json; charset=utf-8", failureAnswer("服务器忙") });
            else
                server.setFault(devserver::FaultKind::DropConnection, { c.action, -1 });
            c.act();
            ASSERT_TRUE(waitFor([&] { return !alertTexts().empty() || !shown.alerts.empty(); }, 120));
            settleAll();
            EXPECT_EQ(screenAlertTexts(), refused ? std::vector<std::string> { std::string(c.title) + "|服务器忙" } : std::vector<std::string> {});
            EXPECT_EQ(shown.alerts, refused ? std::vector<std::string> {} : std::vector<std::string> { c.senderAlertOnDrop });
            EXPECT_EQ(hudText(), "") << "the busy notice stays";
            EXPECT_EQ(topScreen(), shownScreen) << "the screen closed";
            for (auto& alert : qx::AlertView::visibleAlerts())
                alert->dismissWithClickedButtonIndex(0, false);
            server.clearFaults();
            server.clearCannedAnswers();
            opener->dismissViewControllerAnimated(false);
            settleAll();
            qx::RunLoop::main().advance(3);
            settleAll();
        }
    }
}

// A deletion or a clearing of the history whose answer is lost reads the history again. Made on the
// server, it is told as done, the one message of the tap, and the entry is gone from the list as from
// the server; not made, the sender's "unknown" stands and the list still shows the entry. (The
// sender's "unknown" stood beside a list that still showed an entry the server had deleted.)
TEST_F(ReportQuerySheetTest, ADeletionWhoseAnswerIsLostIsFoundMadeInTheHistory)
{
    loadReport(salesReport);
    condition(0)->setDestValue(Value("北辰物流"));
    processor->packageReportQueryString();
    std::shared_ptr<QXFilterHistoryViewController> historyScreen;
    auto deleteEntry = [&] { tapFirstEntrysDelete(*historyScreen); };
    auto clearHistory = [&] {
        tapButton(historyScreen->dataRender()->clearButton());
        tapAlertButton(1);
    };
    const std::vector<std::string> unknown { QXInternetConnecter::unknownOutcomeTitle };
    struct Case {
        const char* name;
        std::function<void()> act;
        devserver::FaultKind fault;
        const char* told;
        std::vector<std::string> senderAlerts;
        size_t listedAfter;
    } cases[] = {
        { "deleting an entry, made", deleteEntry, devserver::FaultKind::DropAfterStoring, "已删除", {}, 0 },
        { "clearing the history, made", clearHistory, devserver::FaultKind::DropAfterStoring, "已清空", {}, 0 },
        { "deleting an entry, not made", deleteEntry, devserver::FaultKind::DropConnection, "", unknown, 1 },
        { "clearing the history, not made", clearHistory, devserver::FaultKind::DropConnection, "", unknown, 1 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool saved = false;
        processor->saveReportDataWithTitle(Value("北辰的单"), [&](const QXOutcome&) { saved = true; });
        ASSERT_TRUE(waitFor([&] { return saved; }));
        settleAll();
        ASSERT_EQ(processor->historyListData().size(), 1u);
        historyScreen = QXFilterHistoryViewController::create(processor);
        opener->presentViewController(historyScreen, false);
        settleAll();
        historyScreen->dataRender()->layoutIfNeeded();

        shown = {};
        server.clearRequests();
        server.setFault(c.fault, { "deleteReportInstance", 1 });
        c.act();
        ASSERT_TRUE(waitFor([&] { return !shown.alerts.empty() || (*c.told && hudText() == c.told); }, 120));
        std::string told = hudText();
        settleAll();
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(shown.alerts, c.senderAlerts);
        EXPECT_EQ(alertTexts(), std::vector<std::string> {});
        EXPECT_EQ(processor->historyListData().size(), c.listedAfter);
        EXPECT_EQ(historyScreen->dataRender()->tableView()->numberOfRowsInSection(0), static_cast<long>(c.listedAfter));
        EXPECT_EQ(server.requestsForAction("deleteReportInstance").size(), 1u) << "sent once, never again by itself";
        server.clearFaults();
        if (c.listedAfter) {
            bool cleared = false;
            processor->clearFilterHistoryDataWithFinishedBlock([&](const QXOutcome&) { cleared = true; });
            ASSERT_TRUE(waitFor([&] { return cleared; }));
        }
        opener->dismissViewControllerAnimated(false);
        settleAll();
        qx::RunLoop::main().advance(3);
        settleAll();
    }
}

TEST_F(ReportQuerySheetTest, ClearingTheHistoryEmptiesTheListAndRerunFailuresKeepTheScreen)
{
    loadReport(salesReport);
    condition(0)->setDestValue(Value("北辰物流"));
    processor->packageReportQueryString();
    bool done = false;
    processor->saveReportDataWithTitle(Value("北辰的单"), [&](const QXOutcome&) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    settleAll();

    // The history screen of its own: the list under the bar, reloaded as the screen appears.
    auto screen = QXFilterHistoryViewController::create(processor);
    screen->setTitle("查询历史");
    opener->presentViewController(screen, false);
    settleAll();
    auto history = screen->dataRender();
    ASSERT_TRUE(history);
    EXPECT_EQ(history->frame(), qx::Rect(0, 64, 320, 504));
    history->layoutIfNeeded();
    auto table = history->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 1);

    // A rerun the server refuses keeps the screen and says why.
    server.setCannedAnswer({ "doReportQuery", 1, 200, "application/json; charset=utf-8", failureAnswer("查询超时") });
    history->tableViewDidSelectRow(*table, qx::IndexPath(0, 0));
    settleAll();
    EXPECT_EQ(alertTexts(), (std::vector<std::string> { "筛选失败|查询超时" }));
    EXPECT_EQ(opener->presentedViewController(), screen);
    qx::AlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(0, false);

    tapButton(history->clearButton());
    tapAlertButton(1);
    settleAll();
    EXPECT_EQ(hudText(), "已清空");
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);
    EXPECT_FALSE(history->bottomActionWindow()->superview());
    EXPECT_EQ(table->backgroundColor(), qx::Color::clearColor());
    EXPECT_FALSE(history->emptyImageView()->isHidden());
    EXPECT_GT(history->emptyImageView()->frame().size.height, 0);
    // With nothing left the button does nothing.
    tapButton(history->clearButton());
    EXPECT_TRUE(qx::AlertView::visibleAlerts().empty());

    // The bar's left button closes the screen.
    auto bar = customNavigationBar(*screen);
    ASSERT_TRUE(bar);
    tapButton(bar->leftButton());
    settleAll();
    EXPECT_FALSE(opener->presentedViewController());
}

TEST_F(ReportQuerySheetTest, Snapshots)
{
    loadReport(salesReport);
    presentSheet();
    std::filesystem::create_directories("snapshots");
    row(2)->operatorButton()->touchesEnded({});
    choose("数值范围");
    row(3)->operatorButton()->touchesEnded({});
    choose("时间段");
    row(3)->dateButtonStart()->touchesEnded({});
    pickDate(2026, 3, 1);
    condition(0)->setDestValue(Value("北辰"));
    condition(2)->setStartValue(Value("1000"));
    panel->refreshUI();
    qx::RunLoop::main().advance(1);
    EXPECT_TRUE(qx::Renderer::writeSnapshot(*window, "snapshots/report-query-panel.png"));

    row(4)->addressButtons()[0]->touchesEnded({});
    qx::RunLoop::main().advance(1);
    EXPECT_TRUE(qx::Renderer::writeSnapshot(*window, "snapshots/report-query-choice.png"));
    choose("中国");

    row(3)->dateButtonEnd()->touchesEnded({});
    qx::RunLoop::main().advance(1);
    EXPECT_TRUE(qx::Renderer::writeSnapshot(*window, "snapshots/report-query-date.png"));
    panel->cancelSelectDate();

    tapLabel(row(0)->valueLabelStart());
    qx::RunLoop::main().advance(1);
    EXPECT_TRUE(qx::Renderer::writeSnapshot(*window, "snapshots/report-query-input.png"));
    typeAndReturn("北辰物流");

    tapButton(panel->saveButton());
    typeAndReturn("北辰的单");
    sheet->headScrollView()->didSelectedAtIndex(1);
    qx::RunLoop::main().advance(1);
    EXPECT_TRUE(qx::Renderer::writeSnapshot(*window, "snapshots/report-query-history.png"));
    opener->dismissViewControllerAnimated(false);
    settleAll();

    // The visits report's required 客户 with its arrow, and the customers it lists.
    loadReport(visitsReport);
    presentSheet();
    tapButton(row(0)->pullDownButton());
    settleAll();
    ASSERT_TRUE(panel->selectMenuView()->superview());
    // The fixture counts the busy indicator's dismissals instead of taking it off the screen; the
    // app's notices take it off when the list comes, as the window tests show.
    EXPECT_GT(shown.hudDismissals, 0);
    QXProgressHUD::hudDismiss();
    settleAll();
    EXPECT_TRUE(qx::Renderer::writeSnapshot(*window, "snapshots/report-query-visit-customers.png"));
}
