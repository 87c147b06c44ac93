// The select, date and address field cells on the form screen, against the development server on
// the virtual clock: each cell's round trip through the input panel, the exact values stored, and
// what the next save sends, read from the server's request log.

#include "../../net/ServerTestFixture.h"

#include "form/model/QXFormDataProcessor.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXRuleQueue.h"
#include "form/ui/cells/QXBaseFormFieldTableViewCell.h"
#include "form/ui/cells/QXFormAddressFieldCell.h"
#include "form/ui/cells/QXFormDateFieldCell.h"
#include "form/ui/cells/QXFormSelectFieldCell.h"
#include "form/ui/panel/QXTalkerView.h"
#include "form/ui/screen/QXFormDataRender.h"
#include "form/ui/screen/QXFormDataViewController.h"
#include "form/ui/screen/QXFormFieldCellRegistry.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXImageView.h"
#include "foundation/QXLabel.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXScreenRegistry.h"
#include "form/model/QXFormDataGroupModel.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

#include <filesystem>
#include <functional>

using namespace qx;

namespace qx {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to sit in namespace qx and not
// in the unnamed namespace below. A failed comparison of two Values then prints their JSON text.
inline void PrintTo(const Value& value, std::ostream* out) { *out << value.toJSON(); }
}

namespace {

// Holds the screen and the window weakly, so the installed session never keeps them alive. Once
// the fixture resets its own pointers, lock() gives null here.
class CellsTestSession : public TestSession {
public:
    std::shared_ptr<ViewController> currentViewController() const override { return top.lock(); }
    std::shared_ptr<Window> window() const override { return shownWindow.lock(); }

    std::weak_ptr<ViewController> top;
    std::weak_ptr<Window> shownWindow;
};

// The fixture plays the user. A test opens a form, fetches the model with field() and the cell
// with cellOf(), opens the panel through the cell, commits through the panel, and compares the
// model's value or, after save(), sentValue(). The panel is one shared object for all tests, so
// whatever a test leaves on it must be undone in TearDown.
class ValueCellsTest : public ServerTest {
protected:
    // The base SetUp comes first because the server's address is read from it. The session is
    // installed before logOn(), which comes last.
    void SetUp() override
    {
        ServerTest::SetUp();
        window = std::make_shared<Window>(Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
        cellsSession = std::make_shared<CellsTestSession>();
        cellsSession->setBaseUrl(server.baseUrl());
        cellsSession->shownWindow = window;
        session = cellsSession;
        QXSessionState::install(session);
        // The lambda reads the screen member when it is called, so it may be set before a form
        // exists and follows each new screen. It holds this, which is why TearDown takes it out
        // again.
        QXProgressHUD::setCurrentViewControllerSource([this] { return std::static_pointer_cast<ViewController>(screen); });
        QXCustomNavigationBar::setFirstShowFlagsSource([] { return Value::dictionary({ { "HaveShowMoreButtonGuide", 1 } }); });
        panel = QXTalkerView::sharedTalkerView();
        logOn();
    }

    // The base TearDown comes last, because run() still needs the server and the run loop while
    // the panel closes. The sources that were set for this fixture are cleared before the fixture
    // itself goes away.
    void TearDown() override
    {
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        panel->hideTalkerView();
        run(1);
        // A test may end in the middle of a load. A busy flag left on the shared panel would keep
        // it shut for the next test.
        panel->setIsBusy(false);
        QXScreenRegistry::unregisterAll();
        QXProgressHUD::setCurrentViewControllerSource(nullptr);
        QXCustomNavigationBar::setFirstShowFlagsSource(nullptr);
        Keyboard::shared().reset();
        window->setRootViewController(nullptr);
        screen.reset();
        window.reset();
        ServerTest::TearDown();
    }

    // Lets the answers, the field rules' work (on their own queue) and the table's reloads end.
    void run(double seconds = 1)
    {
        // The rule queue is waited for twice: first for the work already under way, then for what
        // the timers fired by the advance have queued. The last settle() takes in the requests and
        // reloads those rules caused. A queue that doesn't become idle fails the test but doesn't
        // end it.
        settle();
        EXPECT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));
        RunLoop::main().advance(seconds);
        EXPECT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));
        settle();
    }

    // An instance id opens a stored form; an empty Value opens the template with no stored
    // answers, for the tests of empty fields.
    void open(const Value& instanceId) { openForm("tpl-controls", "全部控件演示", instanceId); }

    // ASSERT_TRUE leaves only this helper, not the test that called it. The form's first load must
    // be over before run(), since the rules and the table have nothing to work on until then.
    void openForm(const char* templateId, const char* title, const Value& instanceId)
    {
        screen = std::make_shared<QXFormDataViewController>();
        screen->setTitle(title);
        screen->setFormTplId(Value(templateId));
        screen->setFormInstanceId(instanceId);
        window->setRootViewController(NavigationController::create(screen));
        cellsSession->top = screen;
        ASSERT_TRUE(waitFor([&] { return !screen->isLoading(); }));
        run();
    }

    // The model outlives the cells that show it, so a test may keep this pointer through several
    // edits while it fetches the cell anew each time.
    std::shared_ptr<QXFormFieldCellModel> field(const std::string& id) { return screen->dataProcessor()->fieldWithId(id); }

    // Finds the row by comparing model pointers: the group's index is the section and the field's
    // index is the row. It gives null when the field is in no group or when the row's cell is of
    // another class. Call it again after an edit, because a reload may have given the row another
    // cell.
    template<typename Cell>
    std::shared_ptr<Cell> cellOf(const std::string& fieldId)
    {
        auto wanted = field(fieldId);
        auto table = screen->dataRender()->tableView();
        auto& groups = screen->dataProcessor()->packagedFields();
        for (size_t section = 0; section < groups.size(); ++section) {
            auto& fields = groups[section]->fieldsArray();
            for (size_t index = 0; index < fields.size(); ++index) {
                if (fields[index] != wanted)
                    continue;
                IndexPath path(static_cast<long>(index), static_cast<long>(section));
                // Scrolling and an immediate layout come before cellForRow, so that a row outside
                // the visible part has its cell by then.
                table->scrollToRow(path, TableViewScrollPosition::Middle, false);
                window->layoutNow();
                return std::dynamic_pointer_cast<Cell>(table->cellForRow(path));
            }
        }
        return nullptr;
    }

    // The entries the wheel shows, less its empty first entry.
    std::vector<std::string> wheelTexts()
    {
        std::vector<std::string> texts;
        auto& entries = panel->dataSource();
        // Starts at 1, so texts[k] is row k + 1 of the wheel. For the rows "", 重要客户, 普通客户 the
        // result is the last two, and 重要客户 is wheel row 1. An empty source gives an empty result.
        for (size_t i = 1; i < entries.count(); ++i)
            texts.push_back(panel->textOfEntry(entries.at(i)));
        return texts;
    }

    // Unlike wheelTexts(), this counts from 0, so i is the row number the picker expects. The
    // first entry with the text is taken and confirmed. If there is none the test is marked failed
    // and the panel stays as it was.
    void pickWheelEntry(const std::string& text)
    {
        auto& entries = panel->dataSource();
        for (size_t i = 0; i < entries.count(); ++i) {
            if (panel->textOfEntry(entries.at(i)) == text) {
                panel->pickerView()->selectRow(static_cast<long>(i), 0, false);
                panel->sureButtonClicked();
                run();
                return;
            }
        }
        ADD_FAILURE() << "no entry " << text;
    }

    // The search bar must have the focus before the text goes in: the confirm button then filters
    // the wheel, where otherwise it would store the selected row. The panel stays open, so a
    // pickWheelEntry() can follow.
    void search(const std::string& text)
    {
        panel->searchBar()->becomeFirstResponder();
        run();
        panel->searchBar()->insertText(text);
        panel->sureButtonClicked();
        run();
    }

    // Replaces the whole text instead of adding to it, so an empty string clears the part being
    // edited. The talker type decides which of the panel's two inputs is the one in use.
    void typeAndCommit(const std::string& text)
    {
        if (panel->talkerType() == talkerTypeTextView) {
            panel->inputTextView()->setText(text);
        } else {
            panel->inputTextField()->setText(text);
        }
        panel->sureButtonClicked();
        run();
    }

    // The value the last save sent for the field (by its field name), from the server's log.
    std::string sentValue(const std::string& fieldName)
    {
        // The three bracketed results keep apart cases that would otherwise look alike: no save at
        // all, a save without this field, and a field sent as null. A field sent as empty text
        // comes back as "".
        auto saves = server.requestsForAction("saveFormData");
        if (saves.empty())
            return "<no save>";
        Value sent = Value::fromJSON(saves.back().field("JsonFormData"));
        if (!sent.isDictionary() || sent.get(fieldName).isNone())
            return "<not sent>";
        Value value = sent.get(fieldName);
        return value.isNull() ? std::string("<null>") : value.stringValue();
    }

    // The wait ends as soon as the log holds any save, so it suits a test that saves once. The
    // half second after it lets the answer arrive and the screen act on it.
    void save()
    {
        screen->saveFormButtonClicked();
        ASSERT_TRUE(waitFor([&] { return !server.requestsForAction("saveFormData").empty(); }));
        run(0.5);
    }

    std::shared_ptr<Window> window;
    // Null until openForm() has run; the window and the session's weak pointer then refer to the
    // same screen.
    std::shared_ptr<QXFormDataViewController> screen;
    // The same object as the base fixture's session, kept under its own type so that top and
    // shownWindow can be set.
    std::shared_ptr<CellsTestSession> cellsSession;
    std::shared_ptr<QXTalkerView> panel;
};

// Checks both steps of the registry: from control type to class name, then from class name to a
// cell that reports that same name. Types 2, 4 and 13 share the select cell.
TEST_F(ValueCellsTest, TheThreeKindsAreRegisteredForTheirControlTypes)
{
    for (auto [type, cell] : std::vector<std::pair<int, std::string>> { { 2, "QXFormSelectFieldCell" }, { 4, "QXFormSelectFieldCell" },
             { 13, "QXFormSelectFieldCell" }, { 3, "QXFormDateFieldCell" }, { 9, "QXFormAddressFieldCell" } }) {
        EXPECT_EQ(QXFormFieldCellRegistry::fieldCellClassForControlType(type), cell) << type;
        EXPECT_EQ(QXFormFieldCellRegistry::makeCell(cell, TableViewCellStyle::Subtitle)->className(), cell);
    }
}

TEST_F(ValueCellsTest, SelectListLoadsItsOptionsWhileThePanelIsBusyAndSearchesByPinyinInitials)
{
    open(Value("inst-1001"));
    auto level = field("f-level");
    // Fetched before the select cell, because cellOf() scrolls the table. This way the level row
    // is the last one brought into view before its list opens.
    auto date = cellOf<QXFormDateFieldCell>("f-visit-time");
    ASSERT_TRUE(date);
    auto cell = cellOf<QXFormSelectFieldCell>("f-level");
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->valueLabel()->text(), "重要客户");
    // Opening the form may already have asked for dictionaries, so only the difference from this
    // count is checked later.
    size_t loads = server.requestsForAction("getDictionaryDatas").size();

    cell->showTalkerViewSelect();
    // Nothing has run since the call, so no answer can have come in: the busy flag and the
    // indicator must be set by the call itself.
    EXPECT_TRUE(panel->isBusy());
    ASSERT_TRUE(cell->loadingIndicator());
    EXPECT_TRUE(cell->loadingIndicator()->isAnimating());
    EXPECT_EQ(cell->loadingIndicator()->superview().get(), screen->view().get());
    // The indicator is 30 points square and centred: on a screen 320 points wide its x is 320 / 2
    // - 15 = 145. Its top lies 150 points above the lower edge.
    EXPECT_EQ(cell->loadingIndicator()->frame(), Rect(Screen::mainScreen().bounds().width() / 2 - 15, Screen::mainScreen().bounds().height() - 150, 30, 30));
    // Any other opening of the panel waits for the load.
    date->showTalkerViewDate();
    EXPECT_FALSE(panel->isShown());
    ASSERT_TRUE(waitFor([&] { return !panel->isBusy(); }));
    run();
    EXPECT_EQ(server.requestsForAction("getDictionaryDatas").size(), loads + 1);
    EXPECT_FALSE(cell->loadingIndicator());
    ASSERT_TRUE(panel->isShown());
    EXPECT_EQ(panel->talkerType(), talkerTypePicker);
    EXPECT_EQ(wheelTexts(), (std::vector<std::string> { "重要客户", "普通客户" }));
    // The stored 重要客户 is the first option, and the empty entry takes row 0, so the wheel must open
    // on row 1.
    EXPECT_EQ(panel->pickerView()->selectedRowInComponent(0), 1);

    // The same option again changes nothing.
    panel->sureButtonClicked();
    run();
    EXPECT_FALSE(level->isModify());

    // Initials in lower case find the option; the literal hits would come first.
    cell = cellOf<QXFormSelectFieldCell>("f-level");
    cell->showTalkerViewSelect();
    run();
    search("pt");
    // 普通客户 is read pu tong ke hu, so its initials begin with pt. Neither the text nor the initials
    // of 重要客户 match.
    EXPECT_EQ(wheelTexts(), std::vector<std::string> { "普通客户" });
    pickWheelEntry("普通客户");
    EXPECT_EQ(level->value().toJSON(), Value("普通客户").toJSON());
    EXPECT_TRUE(level->isModify());

    // The empty entry empties the value and shows the placeholder. The pick above may have started
    // loads of its own (the dependent list); the panel opens once they are in.
    ASSERT_TRUE(waitFor([&] { return !panel->isBusy() && qx::HTTPClient::shared().operationCount() == 0; }));
    cell = cellOf<QXFormSelectFieldCell>("f-level");
    cell->showTalkerViewSelect();
    ASSERT_TRUE(waitFor([&] { return !panel->isBusy() && panel->isShown(); }));
    run();
    panel->pickerView()->selectRow(0, 0, false);
    panel->sureButtonClicked();
    // Checked before run(), on the same cell: the label must change with the commit itself and not
    // wait for a table reload.
    EXPECT_EQ(cell->valueLabel()->text(), "请选择");
    EXPECT_EQ(cell->valueLabel()->textColor(), QXColorMaker::grayA3A3A3WithAlpha(1));
    run();
    // None, null and empty text all count as an emptied field here.
    EXPECT_TRUE(level->value().isNoneOrNull() || level->value() == Value(""));

    cell = cellOf<QXFormSelectFieldCell>("f-level");
    cell->showTalkerViewSelect();
    run();
    pickWheelEntry("普通客户");
    save();
    // The save is keyed by the field's name, "Level", and not by the id "f-level" used to look up
    // the model.
    EXPECT_EQ(sentValue("Level"), "普通客户");
}

// Calls the filter directly, with no form open. It makes two passes over the options, first for
// the literal text and then for the initials, and an option found by the first is not listed again
// by the second.
TEST_F(ValueCellsTest, LocalSearchPutsLiteralHitsBeforeInitialHits)
{
    Value options = Value::array({ Value::dictionary({ { "text", "北京仓" } }), Value::dictionary({ { "text", "BJ二号" } }),
        Value::dictionary({ { "text", "上海仓" } }), Value::dictionary({ { "text", "八角" } }) });
    auto texts = [](const Value& list) {
        std::vector<std::string> result;
        for (auto& option : list.items())
            result.push_back(option.get("text").stringValue());
        return result;
    };
    // Only BJ二号 contains "BJ" as written, so it moves to the front. 北京仓 and 八角 have the initials b
    // and j and follow in the order of the list; 上海仓 matches neither way.
    EXPECT_EQ(texts(QXFormSelectFieldCell::filterOptions(options, "text", "BJ")), (std::vector<std::string> { "BJ二号", "北京仓", "八角" }));
    EXPECT_EQ(texts(QXFormSelectFieldCell::filterOptions(options, "text", "仓")), (std::vector<std::string> { "北京仓", "上海仓" }));
    // Case matters for the literal pass only.
    EXPECT_EQ(texts(QXFormSelectFieldCell::filterOptions(options, "text", "bj")), (std::vector<std::string> { "北京仓", "BJ二号", "八角" }));
    // An empty search text gives no hits, not the whole list.
    EXPECT_TRUE(texts(QXFormSelectFieldCell::filterOptions(options, "text", "")).empty());
}

TEST_F(ValueCellsTest, TextWithOptionsKeepsPendingTextAndSearchesOnTheServer)
{
    open(Value("inst-1001"));
    auto customer = field("f-customer");
    auto cell = cellOf<QXFormSelectFieldCell>("f-customer");
    ASSERT_TRUE(cell);

    // The label opens the text field.
    window->tapView(*cell->valueLabel());
    run();
    ASSERT_TRUE(panel->isShown());
    EXPECT_EQ(panel->talkerType(), talkerTypeTextField);
    EXPECT_EQ(panel->placeholder(), "请输入客户");
    EXPECT_EQ(panel->inputTextField()->text(), "华南贸易");
    panel->inputTextField()->setText("华南贸易公司");
    // A tap outside the panel closes it without a commit. The typed text is kept in tempValue
    // while value stays 华南贸易, and the next opening offers the pending text again.
    window->tap(Point(10, 100));
    run();
    EXPECT_FALSE(panel->isShown());
    EXPECT_EQ(customer->tempValue().toJSON(), Value("华南贸易公司").toJSON());
    EXPECT_EQ(customer->value().toJSON(), Value("华南贸易").toJSON());
    cell->showTalkerViewInput();
    run();
    EXPECT_EQ(panel->inputTextField()->text(), "华南贸易公司");
    // Committing the stored value only drops the pending text.
    typeAndCommit("华南贸易");
    // The typed text equals the stored value, so there is nothing to store and the field must not
    // count as modified.
    EXPECT_TRUE(customer->tempValue().isNoneOrNull());
    EXPECT_FALSE(customer->isModify());

    // The arrow opens the wheel on the options the server lists for the customer level.
    cell->showTalkerViewSelect();
    ASSERT_TRUE(waitFor([&] { return !panel->isBusy(); }));
    run();
    ASSERT_TRUE(panel->isShown());
    EXPECT_EQ(wheelTexts(), (std::vector<std::string> { "华南贸易", "东方科技" }));
    size_t searches = server.requestsForAction("getListDataSource").size();
    // The steps of search() are written out here because the query goes to the server: the wait
    // for a new request has to stand between the confirm and the run.
    panel->searchBar()->becomeFirstResponder();
    run();
    panel->searchBar()->insertText("东方");
    panel->sureButtonClicked();
    ASSERT_TRUE(waitFor([&] { return server.requestsForAction("getListDataSource").size() > searches; }));
    run();
    auto asked = server.requestsForAction("getListDataSource").back();
    EXPECT_EQ(asked.field("query"), "东方");
    EXPECT_EQ(wheelTexts(), std::vector<std::string> { "东方科技" });
    // The field keeps its full list; "返回" brings it back without asking again.
    EXPECT_EQ(customer->realDataSource().count(), 2u);
    panel->cancelButtonClicked();
    // Checked with no run() in between, so the full list must come from what the field already
    // holds. The request count on the next line confirms it.
    EXPECT_EQ(wheelTexts(), (std::vector<std::string> { "华南贸易", "东方科技" }));
    EXPECT_EQ(server.requestsForAction("getListDataSource").size(), searches + 1);
    pickWheelEntry("东方科技");
    EXPECT_EQ(customer->value().toJSON(), Value("东方科技").toJSON());
    EXPECT_EQ(cell->valueLabel()->text(), "东方科技");
    EXPECT_EQ(cell->valueLabel()->textColor(), QXColorMaker::orangeFF5E5EWithAlpha(1));
}

// This select opens a list with check marks. A tap on a row turns its mark on or off, and the
// marked names are stored as one text, joined by commas.
TEST_F(ValueCellsTest, SearchableSelectOpensWithItsChoicesCheckedAndStoresTheRest)
{
    open(Value("inst-1001"));
    auto owner = field("f-owner");
    auto cell = cellOf<QXFormSelectFieldCell>("f-owner");
    ASSERT_TRUE(cell);
    // A user field shows the user's name, with no record id of the server's.
    EXPECT_EQ(cell->valueLabel()->text(), "李娜");
    window->tapView(*cell->valueLabel());
    ASSERT_TRUE(waitFor([&] { return !panel->isBusy(); }));
    run();
    ASSERT_TRUE(panel->isShown());
    EXPECT_EQ(panel->talkerType(), talkerTypeSearchList);
    EXPECT_TRUE(panel->isSelectedValue("李娜"));
    EXPECT_FALSE(panel->isSelectedValue("张伟"));
    // Row 0 is 张伟, not checked so far. The result puts him before 李娜, although she was the one
    // already chosen.
    panel->tableViewDidSelectRow(IndexPath(0, 0));
    panel->sureButtonClicked();
    run();
    EXPECT_EQ(owner->value().toJSON(), Value("张伟,李娜").toJSON());
    cell = cellOf<QXFormSelectFieldCell>("f-owner");
    cell->showTalkerViewSelect();
    run();
    // Both names are checked now, so a tap on each row clears both and the commit stores an empty
    // choice.
    panel->tableViewDidSelectRow(IndexPath(0, 0));
    panel->tableViewDidSelectRow(IndexPath(1, 0));
    panel->sureButtonClicked();
    run();
    EXPECT_EQ(cellOf<QXFormSelectFieldCell>("f-owner")->valueLabel()->text(), "请输入或选择");
    save();
    // An emptied choice is sent as empty text: neither left out of the save nor sent as null.
    EXPECT_EQ(sentValue("Owner"), "");
}

TEST_F(ValueCellsTest, DisabledSelectAndScannedCodes)
{
    open(Value("inst-1001"));
    auto level = field("f-level");
    auto cell = cellOf<QXFormSelectFieldCell>("f-level");
    ASSERT_TRUE(cell);
    level->setIsEnable(false);
    // The flag is changed on the model directly, so the cell is told to read it again before its
    // colour is checked.
    cell->refreshWithFieldModel(level);
    EXPECT_EQ(cell->valueLabel()->textColor(), QXColorMaker::grayA3A3A3WithAlpha(1));
    cell->onLabelTouchUpInside();
    cell->showTalkerViewSelect();
    run();
    EXPECT_FALSE(panel->isShown());
    // Not busy means the disabled field didn't even begin to load its options, besides not opening
    // the panel.
    EXPECT_FALSE(panel->isBusy());
    cell = cellOf<QXFormSelectFieldCell>("f-level");
    // A scanned code can arrive while the field is disabled, and is then dropped; so is an empty
    // code on an enabled field. On an enabled field CODE-1 is stored as it is, although it is none
    // of the listed options.
    cell->didReadCode("CODE-1", nullptr);
    EXPECT_EQ(level->value().toJSON(), Value("重要客户").toJSON());
    level->setIsEnable(true);
    cell->didReadCode("", nullptr);
    EXPECT_EQ(level->value().toJSON(), Value("重要客户").toJSON());
    cell->didReadCode("CODE-1", nullptr);
    EXPECT_EQ(level->value().toJSON(), Value("CODE-1").toJSON());

    // A scanning field makes room for the scan button.
    level->setEnableCodeScan(Value(true));
    cell->refreshWithFieldModel(level);
    double width = Screen::mainScreen().bounds().width();
    // On a screen 320 points wide the label gets 320 - 80 - 95 = 145 points, and the arrow starts
    // at 320 - 48 = 272. Without scanning the arrow sits directly at the label's right edge, as
    // checked further down.
    EXPECT_DOUBLE_EQ(cell->valueLabel()->frame().width(), width - width * 0.25 - 95);
    EXPECT_TRUE(cell->openScanImage()->superview());
    EXPECT_DOUBLE_EQ(cell->showDataImage()->frame().x(), width - 48);
    level->setEnableCodeScan(Value());
    cell->refreshWithFieldModel(level);
    EXPECT_FALSE(cell->openScanImage()->superview());
    EXPECT_DOUBLE_EQ(cell->showDataImage()->frame().x(), cell->valueLabel()->frame().maxX());
}

// The rules form's 金额 is its 单价 times its 数量, computed with every digit of the 单价: the
// evaluator carried 16 digits from one step to the next and showed 123456789012345.59.
TEST_F(ValueCellsTest, AComputedAmountKeepsEveryDigitOfItsPrice)
{
    openForm("tpl-rules", "规则演示", Value());
    // The price has 17 significant digits, 15 before the point and 2 after. It is set as text, so
    // none is lost before the rule reads it. With a quantity of 1 the amount must repeat it digit
    // for digit.
    field("r-price")->setValue(Value("123456789012345.64"));
    field("r-qty")->setValue(Value("1"));
    // The test never writes the amount: the rule does, on its own queue, so the queue has to be
    // idle before the value is read.
    run();
    EXPECT_EQ(field("r-amount")->value(), Value("123456789012345.64"));
    // Asked for by the base class, since only the label is needed and the kind of cell doesn't
    // matter.
    auto cell = cellOf<QXBaseFormFieldTableViewCell>("r-amount");
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->valueLabel()->text(), "123456789012345.64");
    std::filesystem::create_directories("snapshots");
    window->layoutNow();
    EXPECT_TRUE(Renderer::writeSnapshot(*window, "snapshots/form-rules-amount.png"));
}

TEST_F(ValueCellsTest, DateAndTimeHalvesEditThroughThePanelAndSave)
{
    open(Value("inst-1001"));
    auto visit = field("f-visit-time");
    auto cell = cellOf<QXFormDateFieldCell>("f-visit-time");
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->dateOnly());
    EXPECT_EQ(cell->valueLabel()->text(), "2026-11-20");
    EXPECT_EQ(cell->timeLabel()->text(), "10:30:00");

    std::filesystem::create_directories("snapshots");
    window->layoutNow();
    EXPECT_TRUE(Renderer::writeSnapshot(*window, "snapshots/form-values-320.png"));
    // A field with a time is edited in halves. Committing the date must leave the time half alone,
    // so 10:30:00 is still there after the new date.
    cell->showTalkerViewDate();
    run();
    ASSERT_TRUE(panel->isShown());
    EXPECT_EQ(panel->datePicker()->date().format("yyyy-MM-dd"), "2026-11-20");
    panel->datePicker()->setDate(Date::fromComponents(2026, 12, 1));
    panel->sureButtonClicked();
    run();
    EXPECT_EQ(visit->value().toJSON(), Value("2026-12-01 10:30:00").toJSON());

    cell = cellOf<QXFormDateFieldCell>("f-visit-time");
    cell->showTalkerViewTime();
    run();
    ASSERT_TRUE(panel->isShown());
    EXPECT_EQ(panel->timeZone(), "hourminute");
    EXPECT_EQ(panel->timeDataSourceArray().size(), 3u);
    // The third column has the single entry "00", so a picked time always ends in whole minutes.
    EXPECT_EQ(panel->timeDataSourceArray()[2], std::vector<std::string> { "00" });
    // The hour and minute columns start at 00, so the row number is the value: rows 14 and 45 give
    // 14:45, and the seconds column adds 00.
    panel->pickerView()->selectRow(14, 0, false);
    panel->pickerView()->selectRow(45, 1, false);
    panel->sureButtonClicked();
    run();
    EXPECT_EQ(visit->value().toJSON(), Value("2026-12-01 14:45:00").toJSON());

    // The date typed by hand, with the model's re-formatting of "/".
    cell = cellOf<QXFormDateFieldCell>("f-visit-time");
    // A tap on the label opens a text field for typing, while showTalkerViewDate() opens the date
    // picker. Both edit the same half.
    window->tapView(*cell->valueLabel());
    run();
    EXPECT_EQ(panel->talkerType(), talkerTypeTextField);
    EXPECT_EQ(panel->placeholder(), "输入格式: yyyy-mm-dd");
    EXPECT_EQ(panel->inputTextField()->text(), "2026-12-01");
    typeAndCommit("2026/12/24");
    EXPECT_EQ(visit->value().toJSON(), Value("2026-12-24 14:45:00").toJSON());
    save();
    EXPECT_EQ(sentValue("VisitTime"), "2026-12-24 14:45:00");
}

TEST_F(ValueCellsTest, DateHalvesThatAreStillTokens)
{
    open(Value());
    auto visit = field("f-visit-time");
    auto cell = cellOf<QXFormDateFieldCell>("f-visit-time");
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->valueLabel()->text(), "yyyy-mm-dd");
    EXPECT_EQ(cell->timeLabel()->text(), "hh:mm:ss");

    // Clearing one half while the other is a token stores no value at all.
    window->tapView(*cell->timeLabel());
    run();
    // The token shown in the label is no value: the input opens empty and the format appears only
    // in its placeholder.
    EXPECT_EQ(panel->inputTextField()->text(), "");
    EXPECT_EQ(panel->placeholder(), "输入格式: hh:mm:ss");
    typeAndCommit("");
    EXPECT_TRUE(visit->value().isNoneOrNull()) << visit->value().description();

    // A picked time alone gets today's date.
    cell = cellOf<QXFormDateFieldCell>("f-visit-time");
    cell->showTalkerViewTime();
    run();
    // Rows 8 and 5 must come out padded with zeros, as 08:05:00. With no date stored, the date
    // half is filled with today's.
    panel->pickerView()->selectRow(8, 0, false);
    panel->pickerView()->selectRow(5, 1, false);
    panel->sureButtonClicked();
    run();
    EXPECT_EQ(visit->value().toJSON(), Value(Date::now().format("yyyy-MM-dd") + " 08:05:00").toJSON());

    // A bare date shows the time token, and a new date keeps no trace of the old one.
    visit->setValue(Value("2026-11-20"));
    // Setting a bare date on the model adds no time to it. Only a commit through the panel
    // completes the value.
    EXPECT_EQ(visit->value().toJSON(), Value("2026-11-20").toJSON());
    run();
    cell = cellOf<QXFormDateFieldCell>("f-visit-time");
    cell->refreshWithFieldModel(visit);
    EXPECT_EQ(cell->valueLabel()->text(), "2026-11-20");
    EXPECT_EQ(cell->timeLabel()->text(), "hh:mm:ss");
    EXPECT_EQ(cell->timeLabel()->textColor(), QXColorMaker::grayA3A3A3WithAlpha(1));
    cell->showTalkerViewDate();
    run();
    panel->datePicker()->setDate(Date::fromComponents(2026, 12, 2));
    panel->sureButtonClicked();
    run();
    // The missing time is filled with 00:00:00. This differs from a time picked alone, where the
    // missing date becomes today's.
    EXPECT_EQ(visit->value().toJSON(), Value("2026-12-02 00:00:00").toJSON());
}

TEST_F(ValueCellsTest, DateModesLayoutAndDisabledFields)
{
    open(Value("inst-1001"));
    auto date = field("f-date");
    auto cell = cellOf<QXFormDateFieldCell>("f-date");
    ASSERT_TRUE(cell);
    double width = Screen::mainScreen().bounds().width();
    // The zone text decides whether the cell has a time half. The comparison minds case:
    // "fulltime" shows both halves, while "FullTime" counts as date only, as do "" and "day".
    struct Case {
        const char* zone;
        bool dateOnly;
    } cases[] = { { "", true }, { "fulltime", false }, { "FullTime", true }, { "quarter", false }, { "hour", false }, { "day", true } };
    for (auto& c : cases) {
        date->setTimeZone(Value(c.zone));
        cell->refreshWithFieldModel(date);
        EXPECT_EQ(cell->dateOnly(), c.dateOnly) << c.zone;
        EXPECT_EQ(static_cast<bool>(cell->timeLabel()->superview()), !c.dateOnly) << c.zone;
        EXPECT_EQ(static_cast<bool>(cell->showTimeImage()->superview()), !c.dateOnly) << c.zone;
        if (c.dateOnly) {
            // On a screen 320 points wide a date-only label ends at 255. With a time half the date
            // label is (320 - 80 - 90) / 2 + 5 = 80 points wide, and the time label begins 35
            // points after it.
            EXPECT_DOUBLE_EQ(cell->valueLabel()->frame().maxX(), width - 65) << c.zone;
        } else {
            EXPECT_DOUBLE_EQ(cell->valueLabel()->frame().width(), (width - width / 4 - 90) / 2 + 5) << c.zone;
            EXPECT_DOUBLE_EQ(cell->timeLabel()->frame().x(), cell->valueLabel()->frame().maxX() + 35) << c.zone;
        }
    }
    // Puts the field back to date only for the steps below. The changes of zone must not have
    // touched the stored date.
    date->setTimeZone(Value(""));
    cell->refreshWithFieldModel(date);
    EXPECT_EQ(cell->valueLabel()->text(), "2026-11-20");

    // Clearing a date-only field empties it and shows the format.
    cell->onLabelClicked(*cell->valueLabel());
    run();
    EXPECT_EQ(panel->talkerType(), talkerTypeTextField);
    EXPECT_EQ(panel->inputTextField()->text(), "2026-11-20");
    // With no time half there is nothing left to keep, so clearing the date clears the whole
    // value.
    typeAndCommit("");
    EXPECT_TRUE(date->value().isNoneOrNull());
    cell = cellOf<QXFormDateFieldCell>("f-date");
    EXPECT_EQ(cell->valueLabel()->text(), "格式：yyyy-mm-dd");

    // A disabled field shows its value in grey and opens nothing.
    auto visit = field("f-visit-time");
    visit->setIsEnable(false);
    auto timeCell = cellOf<QXFormDateFieldCell>("f-visit-time");
    timeCell->refreshWithFieldModel(visit);
    EXPECT_EQ(timeCell->valueLabel()->textColor(), QXColorMaker::grayA3A3A3WithAlpha(1));
    EXPECT_EQ(timeCell->timeLabel()->textColor(), QXColorMaker::grayA3A3A3WithAlpha(1));
    timeCell->showTalkerViewDate();
    timeCell->showTalkerViewTime();
    // The clicked label is passed in and tells the cell which half is meant. On a disabled field
    // this way of opening is refused as well.
    timeCell->onLabelClicked(*timeCell->timeLabel());
    run();
    EXPECT_FALSE(panel->isShown());
}

TEST_F(ValueCellsTest, AddressPickedDownToADistrictWithADetail)
{
    open(Value());
    auto address = field("f-address");
    auto cell = cellOf<QXFormAddressFieldCell>("f-address");
    ASSERT_TRUE(cell);
    auto& labels = cell->labelsArray();
    // A label's index is also the tag that opens its part. The stored text has seven pieces
    // between "|" signs; the last holds latitude and longitude with a comma between them, so the
    // eight labels share seven pieces and tags 6 and 7 edit the same one.
    ASSERT_EQ(labels.size(), 8u);
    EXPECT_EQ(labels[0]->text(), "中国");
    EXPECT_EQ(labels[1]->text(), "请输入或选择省份");
    EXPECT_EQ(labels[4]->text(), "请输入详细地址");
    EXPECT_EQ(labels[6]->text(), "请输入纬度");

    cell->showTalkerViewSelectWithTag(1);
    run();
    ASSERT_TRUE(panel->isShown());
    EXPECT_EQ(panel->showKey(), "Name");
    // China has 34 divisions at province level, so the list must be at least that long.
    EXPECT_GE(wheelTexts().size(), 34u);
    search("gd");
    EXPECT_EQ(wheelTexts(), std::vector<std::string> { "广东省" });
    pickWheelEntry("广东省");
    // 中国 was only displayed until now and is stored with the first pick. The empty pieces are
    // written out too, and the comma stands for coordinates that are both empty.
    EXPECT_EQ(address->value().toJSON(), Value("中国|广东省|||||,").toJSON());
    // Each level lists the children of the level above.
    cell = cellOf<QXFormAddressFieldCell>("f-address");
    cell->showTalkerViewSelectWithTag(2);
    run();
    auto cities = wheelTexts();
    // 深圳 lies in 广东 and 杭州 in 浙江, so finding the one without the other shows that the list was
    // narrowed to the chosen province.
    EXPECT_NE(std::find(cities.begin(), cities.end(), "深圳市"), cities.end());
    EXPECT_EQ(std::find(cities.begin(), cities.end(), "杭州市"), cities.end());
    pickWheelEntry("深圳市");
    cell = cellOf<QXFormAddressFieldCell>("f-address");
    cell->showTalkerViewSelectWithTag(3);
    run();
    pickWheelEntry("南山区");
    cell = cellOf<QXFormAddressFieldCell>("f-address");
    window->tapView(*cell->labelsArray()[4]);
    run();
    EXPECT_EQ(panel->talkerType(), talkerTypeTextView);
    EXPECT_EQ(panel->placeholder(), "请输入详细地址");
    typeAndCommit("科技园路1号");
    cell = cellOf<QXFormAddressFieldCell>("f-address");
    cell->showTalkerViewInputWithTag(6);
    run();
    EXPECT_EQ(panel->talkerType(), talkerTypeTextField);
    EXPECT_EQ(panel->keyBoardType(), KeyboardType::NumbersAndPunctuation);
    typeAndCommit("22.54");
    // Part 5 was never filled, which leaves "||" before the coordinates. The comma after 22.54
    // keeps the place of the missing longitude, so the number can't be taken for one.
    EXPECT_EQ(address->value().toJSON(), Value("中国|广东省|深圳市|南山区|科技园路1号||22.54,").toJSON());
    cell = cellOf<QXFormAddressFieldCell>("f-address");
    EXPECT_EQ(cell->labelsArray()[6]->text(), "纬度：22.54 N");
    EXPECT_EQ(cell->labelsArray()[7]->text(), "请输入经度");
    save();
    EXPECT_EQ(sentValue("Address"), "中国|广东省|深圳市|南山区|科技园路1号||22.54,");

    // Another province empties every part below it.
    cell = cellOf<QXFormAddressFieldCell>("f-address");
    cell->showTalkerViewSelectWithTag(1);
    run();
    // Reads the text of the row the wheel stands on: reopened, it must start at the stored
    // province and not at the empty entry.
    EXPECT_EQ(panel->textOfEntry(panel->dataSource().at(static_cast<size_t>(panel->pickerView()->selectedRowInComponent(0)))), "广东省");
    pickWheelEntry("浙江省");
    EXPECT_EQ(address->value().toJSON(), Value("中国|浙江省|||||,").toJSON());
    cell = cellOf<QXFormAddressFieldCell>("f-address");
    EXPECT_EQ(cell->labelsArray()[2]->text(), "请输入或选择城市");
    // The option lists are kept under "address" and the tag. With the city emptied there is no
    // parent for the districts, so "address3" is null, and opening tag 3 brings an alert in place
    // of the panel.
    EXPECT_EQ(cell->addressDataSourceDic().get("address3"), Value::null());
    // The emptied city leaves the district without a list.
    cell->showTalkerViewSelectWithTag(3);
    run();
    EXPECT_FALSE(panel->isShown());
    ASSERT_FALSE(AlertView::visibleAlerts().empty());
    EXPECT_EQ(AlertView::visibleAlerts().back()->title(), "无数据");
    EXPECT_EQ(AlertView::visibleAlerts().back()->message(), "抱歉！没有更多选择，请尝试先选择\"城市\"");
}

TEST_F(ValueCellsTest, TypedSeparatorsAndBlanksKeepThePartsInPlace)
{
    open(Value("inst-1001"));
    auto address = field("f-address");
    auto cell = cellOf<QXFormAddressFieldCell>("f-address");
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->labelsArray()[6]->text(), "纬度：22.54 N");
    EXPECT_EQ(cell->labelsArray()[7]->text(), "经度：113.95 E");
    // The picture stays in the build folder for a person to look at.
    std::filesystem::create_directories("snapshots");
    window->layoutNow();
    EXPECT_TRUE(Renderer::writeSnapshot(*window, "snapshots/form-address-320.png"));

    cell->showTalkerViewInputWithTag(4);
    run();
    EXPECT_EQ(panel->inputTextView()->text(), "科技园路1号");
    typeAndCommit("A座|3楼,301室");
    // "|" and "," separate the parts of the stored text. Typed ones are replaced by their
    // full-width forms ｜ and ，; otherwise A座|3楼,301室 would push the postcode and coordinates out
    // of their places.
    EXPECT_EQ(address->value().toJSON(), Value("中国|广东|深圳|南山|A座｜3楼，301室|518000|22.54,113.95").toJSON());
    cell = cellOf<QXFormAddressFieldCell>("f-address");
    EXPECT_EQ(cell->labelsArray()[4]->text(), "A座｜3楼，301室");
    EXPECT_EQ(cell->labelsArray()[5]->text(), "518000");
    EXPECT_EQ(cell->labelsArray()[7]->text(), "经度：113.95 E");

    // Blanks around a typed coordinate, or around the stored part, lose nothing.
    cell->showTalkerViewInputWithTag(7);
    run();
    typeAndCommit(" 113.96 ");
    // The blanks around 113.96 are cut off before it is stored, and the latitude beside it stays
    // as it was.
    EXPECT_EQ(address->value().toJSON(), Value("中国|广东|深圳|南山|A座｜3楼，301室|518000|22.54,113.96").toJSON());
    address->setValue(Value("中国|广东|深圳|南山|A座|518000| 22.5,-113.9 "));
    run();
    cell = cellOf<QXFormAddressFieldCell>("f-address");
    EXPECT_EQ(cell->labelsArray()[6]->text(), "纬度：22.5 N");
    // The sign turns into the letter: -113.9 is shown as 113.9 W. The blanks around the stored
    // pair don't keep it from being read.
    EXPECT_EQ(cell->labelsArray()[7]->text(), "经度：113.9 W");
}

TEST_F(ValueCellsTest, ShortAndUnreadableAddressValuesShowWhatTheyCanAndLoseNothing)
{
    open(Value("inst-1001"));
    auto address = field("f-address");
    address->setValue(Value("中国|广东"));
    run();
    // The two pieces are filled up to seven with empty ones. No comma is added to the last piece,
    // as nothing was edited.
    EXPECT_EQ(address->value().toJSON(), Value("中国|广东|||||").toJSON());
    auto cell = cellOf<QXFormAddressFieldCell>("f-address");
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->labelsArray()[1]->text(), "广东");
    EXPECT_EQ(cell->labelsArray()[2]->text(), "请输入或选择城市");
    // A province not in the tree has no cities to offer.
    EXPECT_EQ(cell->addressDataSourceDic().get("address2"), Value::null());

    // The semicolon means the last piece can't be split into two numbers, so both coordinate
    // labels show their placeholders. The province and city have their full names here, so the
    // district list is found.
    address->setValue(Value("中国|广东省|深圳市|南山区|A座|518000|abc;def"));
    run();
    cell = cellOf<QXFormAddressFieldCell>("f-address");
    EXPECT_EQ(cell->labelsArray()[6]->text(), "请输入纬度");
    EXPECT_EQ(cell->labelsArray()[7]->text(), "请输入经度");
    EXPECT_NE(cell->addressDataSourceDic().get("address3"), Value::null());
    // Another detail keeps the coordinates as they were stored.
    cell->showTalkerViewInputWithTag(4);
    run();
    typeAndCommit("B座");
    EXPECT_EQ(address->value().toJSON(), Value("中国|广东省|深圳市|南山区|B座|518000|abc;def").toJSON());

    // A plain text shows as the country; another country has no provinces.
    address->setValue(Value("火星基地"));
    run();
    cell = cellOf<QXFormAddressFieldCell>("f-address");
    EXPECT_EQ(cell->labelsArray()[0]->text(), "火星基地");
    cell->showTalkerViewSelectWithTag(1);
    run();
    ASSERT_FALSE(AlertView::visibleAlerts().empty());
    EXPECT_EQ(AlertView::visibleAlerts().back()->message(), "抱歉！目前只有国家为\"中国\"才有更多选择");
    // Closed here so that the alert isn't in the way of the country wheel opened next.
    AlertView::visibleAlerts().back()->dismissWithClickedButtonIndex(0, false);
    // Picking the country always stores it, and empties every later part.
    cell->showTalkerViewSelectWithTag(0);
    run();
    // Index 3 here is row 4 of the wheel, as wheelTexts() leaves out the empty entry.
    EXPECT_EQ(wheelTexts()[3], "中国");
    pickWheelEntry("中国");
    EXPECT_EQ(address->value().toJSON(), Value("中国||||||,").toJSON());
}

TEST_F(ValueCellsTest, AddressPartsAfterTheCoordinatesOutliveEveryEdit)
{
    open(Value("inst-1001"));
    auto address = field("f-address");
    std::shared_ptr<QXFormAddressFieldCell> cell;
    // Builds the edit but doesn't carry it out. The cell is captured by reference, because the
    // loop assigns it after the table of cases has been made; the part and the text are copied, as
    // they end with this call.
    auto typeInto = [&](int part, const std::string& text) {
        return [&, part, text] {
            cell->showTalkerViewInputWithTag(part);
            run();
            typeAndCommit(text);
        };
    };
    struct Case {
        const char* name;
        const char* stored;
        std::function<void()> edit;
        const char* expected;
    };
    // The stored texts have nine pieces, two more than the cell shows. Each edit must leave the
    // last two in place, even when the eighth is empty, as in the third case. In the last case the
    // new province empties pieces three to seven and leaves only the comma of the coordinates.
    const Case cases[] = {
        { "detail", "中国|广东省|深圳市|南山区|A座|518000|22.54,113.95|3号楼|备用", typeInto(4, "B座"),
            "中国|广东省|深圳市|南山区|B座|518000|22.54,113.95|3号楼|备用" },
        { "longitude", "中国|广东省|深圳市|南山区|A座|518000|22.54,113.95|3号楼|备用", typeInto(7, "114"),
            "中国|广东省|深圳市|南山区|A座|518000|22.54,114|3号楼|备用" },
        { "unreadable coordinates", "中国|广东省|深圳市|南山区|A座|518000|abc;def||备用", typeInto(5, "518057"),
            "中国|广东省|深圳市|南山区|A座|518057|abc;def||备用" },
        { "province", "中国|广东省|深圳市|南山区|A座|518000|22.54,113.95|3号楼|备用",
            [&] {
                cell->showTalkerViewSelectWithTag(1);
                run();
                pickWheelEntry("浙江省");
            },
            "中国|浙江省|||||,|3号楼|备用" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from its own stored text, so no case depends on the edit before it. The
        // cell is fetched after the reload that follows.
        address->setValue(Value(c.stored));
        run();
        cell = cellOf<QXFormAddressFieldCell>("f-address");
        ASSERT_TRUE(cell);
        c.edit();
        EXPECT_EQ(address->value().asString(), c.expected);
    }
    cell = cellOf<QXFormAddressFieldCell>("f-address");
    EXPECT_EQ(cell->labelsArray()[1]->text(), "浙江省");
    EXPECT_EQ(cell->labelsArray()[7]->text(), "请输入经度") << "the further parts show nowhere";
}

TEST_F(ValueCellsTest, TheAddressMapWritesBackOnlyWhileTheFieldMayBeEdited)
{
    open(Value("inst-1001"));
    auto address = field("f-address");
    // Empty until the map is opened, so testing it tells whether the opener was called.
    QXScreenRegistry::AddressChosen chosen;
    Value shownValue;
    std::string shownTitle;
    bool shownEditable = false;
    // Stands in for the map screen: it notes what the cell passed and keeps the callback, so the
    // test can choose a place at a moment of its own. The locals are captured by reference, so the
    // opener must not be called once the test body has ended.
    QXScreenRegistry::setAddressMapOpener([&](ViewController&, const Value& title, const Value& value, QXScreenRegistry::AddressChosen block, bool editable) {
        shownEditable = editable;
        shownTitle = title.stringValue();
        shownValue = value;
        chosen = std::move(block);
    });
    auto cell = cellOf<QXFormAddressFieldCell>("f-address");
    ASSERT_TRUE(cell);
    ASSERT_EQ(cell->imagesArray().size(), 5u);
    // The last of the five images is the map button; the one at index 1, tapped at the end, is a
    // pull-down.
    window->tapView(*cell->imagesArray()[4]);
    run();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(shownTitle, "地址");
    EXPECT_TRUE(shownEditable);
    EXPECT_EQ(shownValue, Value("中国|广东|深圳|南山|科技园路1号|518000|22.54,113.95"));
    // The field became read-only while the map was open: the map's place is not taken.
    address->setIsEnable(false);
    // Whether the field may be edited is decided when the place comes back, not when the map was
    // opened. Here it was enabled at the opening and is disabled now, so the value stays.
    chosen(Value("中国|上海市|上海市|黄浦区|南京东路1号|518000|31.23,121.47"));
    EXPECT_EQ(address->value().toJSON(), Value("中国|广东|深圳|南山|科技园路1号|518000|22.54,113.95").toJSON());
    // A disabled field's map button still opens the map.
    chosen = nullptr;
    cell = cellOf<QXFormAddressFieldCell>("f-address");
    cell->refreshWithFieldModel(address);
    EXPECT_EQ(cell->labelsArray()[1]->textColor(), QXColorMaker::grayA3A3A3WithAlpha(1));
    cell->mapLocate();
    ASSERT_TRUE(chosen);
    // The map of a read-only field comes without its arrival button.
    EXPECT_FALSE(shownEditable);
    address->setIsEnable(true);
    // The same kind of callback now finds the field enabled, and the chosen address replaces the
    // whole stored value.
    chosen(Value("中国|上海市|上海市|黄浦区|南京东路1号|518000|31.23,121.47"));
    EXPECT_EQ(address->value().toJSON(), Value("中国|上海市|上海市|黄浦区|南京东路1号|518000|31.23,121.47").toJSON());
    // Pull-downs and typing stay shut on a disabled field.
    address->setIsEnable(false);
    window->tapView(*cell->imagesArray()[1]);
    window->tapView(*cell->labelsArray()[4]);
    run();
    EXPECT_FALSE(panel->isShown());
}

TEST_F(ValueCellsTest, DateValuesInOtherFormatsShowTheirPiecesAndStayAsStored)
{
    open(Value("inst-1001"));
    auto visit = field("f-visit-time");
    auto cell = cellOf<QXFormDateFieldCell>("f-visit-time");
    ASSERT_TRUE(cell);
    // The text is split at blanks, with several in a row counting as one. The first piece is shown
    // as the date and the last as the time, whatever they look like: in 10:30:00 2026-11-20 +0800
    // the date label gets 10:30:00. Pieces between them aren't shown, and a single piece leaves
    // the time label with its token.
    struct Case {
        const char* value;
        const char* date;
        const char* time;
    } cases[] = {
        { "2026年11月20日 上午 10点", "2026年11月20日", "10点" },
        { "20261120", "20261120", "hh:mm:ss" },
        { "  2026-11-20   08:00:00 ", "2026-11-20", "08:00:00" },
        { "10:30:00 2026-11-20 +0800", "10:30:00", "+0800" },
    };
    for (auto& c : cases) {
        visit->setValue(Value(c.value));
        cell->refreshWithFieldModel(visit);
        EXPECT_EQ(visit->value().toJSON(), Value(c.value).toJSON()) << c.value;
        EXPECT_EQ(cell->valueLabel()->text(), c.date) << c.value;
        EXPECT_EQ(cell->timeLabel()->text(), c.time) << c.value;
    }
    // A date picked over an unreadable one keeps the time shown.
    visit->setValue(Value("2026年11月20日 上午 10点"));
    cell->refreshWithFieldModel(visit);
    cell->showTalkerViewDate();
    run();
    // The stored date can't be read as one, so the picker starts from today.
    EXPECT_EQ(panel->datePicker()->date().format("yyyy-MM-dd"), Date::now().format("yyyy-MM-dd"));
    panel->datePicker()->setDate(Date::fromComponents(2026, 12, 3));
    panel->sureButtonClicked();
    run();
    // The commit builds the value from the two halves shown, the new date and 10点. The middle
    // piece 上午 was in neither, so it isn't carried over.
    EXPECT_EQ(visit->value().toJSON(), Value("2026-12-03 10点").toJSON());
}

TEST_F(ValueCellsTest, ALoadThatBringsNoOptionsLeavesThePanelClosed)
{
    open(Value("inst-1001"));
    // The customer list depends on the level, and the server has no customers for this one.
    field("f-level")->setValue(Value("无此级别"));
    run();
    auto customer = field("f-customer");
    // The field's own list is emptied, so that opening the wheel has to ask the server.
    customer->setRealDataSource(Value::array());
    auto cell = cellOf<QXFormSelectFieldCell>("f-customer");
    ASSERT_TRUE(cell);
    // Counted after the run above, because the change of level may have caused a load of its own.
    size_t loads = server.requestsForAction("getListDataSource").size();
    cell->showTalkerViewSelect();
    EXPECT_TRUE(panel->isBusy());
    // Both conditions are needed: the request must have gone out, and its answer must have freed
    // the panel.
    ASSERT_TRUE(waitFor([&] { return server.requestsForAction("getListDataSource").size() > loads && !panel->isBusy(); }));
    run();
    EXPECT_EQ(server.requestsForAction("getListDataSource").back().field("conditionValue"), "无此级别");
    EXPECT_FALSE(panel->isShown());
    // A load without options must also end the cell's editing state and remove the indicator,
    // leaving the cell as it was before the call.
    EXPECT_FALSE(cell->isEditing());
    EXPECT_FALSE(cell->loadingIndicator());
}

} // namespace
