// List fields on the form screen: the list field cell, the line list, the line screen, the line card
// and the summary overlay, against the development server on the virtual clock. What a save sends
// is read from the server's request log.

#include "../../home/CodePictures.h"
#include "../../net/ServerTestFixture.h"

#include "attachments/QXAttachmentsModel.h"
#include "attachments/QXImageBrowseViewController.h"
#include "attachments/QXImageListViewController.h"
#include "form/model/QXFormDataGroupModel.h"
#include "form/model/QXFormDataProcessor.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXRuleQueue.h"
#include "form/model/QXSubFormCellModel.h"
#include "form/model/QXSummaryModel.h"
#include "form/ui/panel/QXTalkerView.h"
#include "form/ui/screen/QXFormDataRender.h"
#include "form/ui/screen/QXFormDataViewController.h"
#include "form/ui/screen/QXFormFieldCellRegistry.h"
#include "form/ui/subform/QXFormListFieldCell.h"
#include "form/ui/subform/QXSubFormContentView.h"
#include "form/ui/subform/QXSubFormCountTableViewCell.h"
#include "form/ui/subform/QXSubFormDataViewController.h"
#include "form/ui/subform/QXSubFormListTableViewCell.h"
#include "form/ui/subform/QXSubFormListViewController.h"
#include "form/ui/subform/QXSubFormSummary.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXLabel.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXScreenRegistry.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/QXInternetConnecter.h"
#include "net/QXOutcome.h"
#include "platform/base/UUID.h"
#include "platform/media/ZBarReaderResult.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AlertViewDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "report/QXReportDataRender.h"
#include "report/QXReportDataViewController.h"
#include "report/QXReportTableViewCell.h"
#include "report/QXTempFolderViewController.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportLineModel.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <thread>

using namespace qx;

namespace {

// The application's answers that the cells use: the screen on top and the window.
class LinesTestSession : public TestSession {
public:
    // Answers with the screen that lies on top. With nothing presented that is the form screen
    // itself, not its navigation controller, so asking for some other screen type then finds
    // nothing. Null comes back before a screen was opened and after it was released.
    std::shared_ptr<ViewController> currentViewController() const override
    {
        // The locked pointer keeps the screen alive for the rest of the walk, since the member
        // itself does not own it.
        auto current = top.lock();
        if (!current)
            return nullptr;
        // A screen inside a navigation controller presents through it.
        std::shared_ptr<ViewController> presenter = current->navigationController()
            ? std::static_pointer_cast<ViewController>(current->navigationController()->shared_from_this())
            : current;
        // Tested ahead of the loop, because the loop starts from the navigation controller and
        // would hand that back in place of the form screen.
        if (!presenter->presentedViewController())
            return current;
        // Goes to the end of the chain: with the line list over the form and a line screen over
        // the list, the line screen is the answer.
        while (presenter->presentedViewController())
            presenter = presenter->presentedViewController();
        return presenter;
    }
    std::shared_ptr<Window> window() const override { return shownWindow.lock(); }

    // Both members are weak, so the session does not prolong the life of a screen or window that
    // the fixture lets go in TearDown.
    std::weak_ptr<ViewController> top;
    std::weak_ptr<Window> shownWindow;
};

// A code reader that only counts how often it was opened; the test hands it the codes.
class CountingReader : public ViewController {
public:
    // Has no behaviour of its own. The count is kept by the opener that the fixture registers in
    // SetUp, and one test uses this class simply as a screen that covers another.
    std::string className() const override { return "CountingReader"; }
};

// Reads a value as text whether it holds a string or something else. Quantities and summary
// results are compared through it, so a check such as "6" does not depend on how the number is
// held.
std::string textOf(const Value& value)
{
    return value.isString() ? value.stringValue() : value.description();
}

// Gives the tests a window, a logged-on session and a hooked-up code reader, but no form: a test
// calls open() first, because the other helpers reach the list field through the screen that
// open() creates.
class SubFormTest : public ServerTest {
protected:
    // The base fixture goes first, as the server's address is read from it. The session has to be
    // installed and the hooks set before logOn(), so that whatever the logon causes already finds
    // them.
    void SetUp() override
    {
        ServerTest::SetUp();
        window = std::make_shared<Window>(Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
        linesSession = std::make_shared<LinesTestSession>();
        linesSession->setBaseUrl(server.baseUrl());
        linesSession->shownWindow = window;
        // Both pointers now name one object: the base fixture works through `session`, while
        // `linesSession` keeps the derived type so that open() can set the screen on top.
        session = linesSession;
        QXSessionState::install(session);
        QXProgressHUD::setCurrentViewControllerSource([this] { return linesSession->currentViewController(); });
        QXCustomNavigationBar::setFirstShowFlagsSource([] { return Value::dictionary({ { "HaveShowMoreButtonGuide", 1 } }); });
        QXScreenRegistry::setCodeReaderOpener(
            [this](ViewController& from, bool animated, std::weak_ptr<ZBarReaderDelegate> delegate) {
                // Stands in for opening the camera: counts the opening, makes a fresh reader and
                // remembers who wants the result. A test then plays the reader's part by calling
                // the delegate itself with a picture or a cancel, always using the delegate of the
                // latest opening.
                ++readerOpens;
                reader = std::make_shared<CountingReader>();
                readerDelegate = std::move(delegate);
                from.presentViewController(reader, animated);
            },
            [] {});
        logOn();
    }

    // Takes things down from the outside in. Menus, alerts and the talker are closed while the
    // window and session still exist, then the hooks go, then the screens, and the server's own
    // fixture comes last.
    void TearDown() override
    {
        PopupMenu::dismissMenu();
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        QXTalkerView::sharedTalkerView()->hideTalkerView();
        // Lets the dismissals finish while the hooks they may call are still in place.
        run(1);
        QXScreenRegistry::unregisterAll();
        // The controller source and the reader opener captured `this`, so neither may outlive the
        // fixture object; a later test would otherwise call into a destroyed one.
        QXProgressHUD::setCurrentViewControllerSource(nullptr);
        QXCustomNavigationBar::setFirstShowFlagsSource(nullptr);
        window->setRootViewController(nullptr);
        screen.reset();
        reader.reset();
        window.reset();
        // The rule queue is shared by the whole process, so it is reset here to keep one test's
        // work from reaching the next.
        QXRuleQueue::shared().resetForTesting();
        ServerTest::TearDown();
    }

    // Moves a test one step on, and is called after nearly every action. The order matters:
    // pending answers are settled, the virtual clock advances so that timers and animations run,
    // the rule queue is waited for because those may have given it work, and its results are
    // settled in turn. Layout comes last, so frames and cells checked afterwards reflect the final
    // models.
    void run(double seconds = 1)
    {
        settle();
        RunLoop::main().advance(seconds);
        // A non-fatal check: a queue that is stuck gets reported, and the test still goes on to
        // show what else differs.
        EXPECT_TRUE(QXRuleQueue::shared().waitUntilIdle(120)) << "the field rules were still at work after 120 s";
        settle();
        window->layoutNow();
    }

    // Shows a form instance as the root of a navigation controller and waits until it has loaded.
    // The assertion inside ends just this helper; after a failed load the calling test carries on
    // with the failure recorded.
    void open(const Value& instanceId)
    {
        screen = std::make_shared<QXFormDataViewController>();
        screen->setTitle("全部控件演示");
        screen->setFormTplId(Value("tpl-controls"));
        screen->setFormInstanceId(instanceId);
        window->setRootViewController(NavigationController::create(screen));
        // From here on presented() can find screens; until then the session answers null.
        linesSession->top = screen;
        ASSERT_TRUE(waitFor([&] { return !screen->isLoading(); }));
        run();
    }

    // The list field that the tests work with, fetched from the form's processor at each call.
    std::shared_ptr<QXFormFieldCellModel> items() { return screen->dataProcessor()->fieldWithId("f-items"); }

    // Finds the field's section and row by comparing model pointers, scrolls there and returns the
    // cell. It therefore moves the form's scroll position. Null means that the field is in no
    // group or that its row has a cell of another class. Tests call it again after lines change,
    // because a reload may give the row another cell.
    std::shared_ptr<QXFormListFieldCell> listCell()
    {
        auto field = items();
        auto& groups = screen->dataProcessor()->packagedFields();
        auto table = screen->dataRender()->tableView();
        for (size_t section = 0; section < groups.size(); ++section) {
            auto& fields = groups[section]->fieldsArray();
            for (size_t index = 0; index < fields.size(); ++index) {
                if (fields[index] != field)
                    continue;
                // The row comes first and the section second.
                IndexPath path(static_cast<long>(index), static_cast<long>(section));
                // Scrolling without animation and laying out at once puts the row on screen before
                // its cell is asked for.
                table->scrollToRow(path, TableViewScrollPosition::Top, false);
                window->layoutNow();
                return std::dynamic_pointer_cast<QXFormListFieldCell>(table->cellForRow(path));
            }
        }
        return nullptr;
    }

    // Gives the topmost screen if it is of the wanted type, otherwise null. A null answer thus
    // means "not on top", which is how the tests check that a screen has closed.
    template<typename Screen>
    std::shared_ptr<Screen> presented()
    {
        return std::dynamic_pointer_cast<Screen>(linesSession->currentViewController());
    }

    // The tag doubles as the index into the bar's buttons: 0 opens a new line, 1 the list for
    // deleting, 2 the summary overlay, 3 the menu. The cell's handler is called directly, so
    // whether the button is enabled plays no part; the enabled states are checked in a test of
    // their own.
    void tapBarButton(int tag)
    {
        auto cell = listCell();
        ASSERT_TRUE(cell);
        cell->onButtonClicked(*cell->buttons()[static_cast<size_t>(tag)]);
        run();
    }

    // The line screen of a new line, shown.
    std::shared_ptr<QXSubFormDataViewController> openNewLine()
    {
        tapBarButton(0);
        auto line = presented<QXSubFormDataViewController>();
        EXPECT_TRUE(line);
        return line;
    }

    // Finds a line's column by field id, or null if the line has no such column. The model
    // returned is the line's own, so setting a value on it edits the line just as input on the
    // line screen would.
    static std::shared_ptr<QXFormFieldCellModel> column(const std::shared_ptr<QXSubFormCellModel>& line, const std::string& id)
    {
        auto& fields = *line->sameLineFieldsDic();
        auto found = fields.find(id);
        return found == fields.end() ? nullptr : found->second;
    }

    // Taps a button of the latest alert by its title, going through the window so that the tap
    // lands on the laid-out button. The local list also keeps the alert alive while the tap closes
    // it. A title that no button has fails the test, as does the absence of an alert.
    void tapAlertButton(const std::string& title)
    {
        auto alerts = AlertView::visibleAlerts();
        ASSERT_FALSE(alerts.empty());
        auto& alert = alerts.back();
        for (long i = 0; i < alert->numberOfButtons(); ++i) {
            if (alert->buttonTitleAtIndex(i) == title) {
                window->layoutNow();
                window->tapView(*alert->buttonAtIndex(i));
                run();
                return;
            }
        }
        FAIL() << "no button " << title;
    }

    // An empty text stands for "no alert", so a comparison with an expected title fails cleanly
    // instead of reading from an empty list.
    std::string alertTitle()
    {
        auto alerts = AlertView::visibleAlerts();
        return alerts.empty() ? std::string() : alerts.back()->title();
    }

    // The lines the last save sent.
    Value sentLines()
    {
        // The form data travels as JSON text inside one request field, so it is parsed before the
        // lines are taken from "sub-items". The last save in the log counts. Without a save the
        // check fails and an empty value is returned, which the callers can still search.
        auto saves = server.requestsForAction("saveFormData");
        EXPECT_FALSE(saves.empty());
        return saves.empty() ? Value() : Value::fromJSON(saves.back().field("JsonFormData")).get("sub-items");
    }

    // Returns the first line with the given id, or a none value. Tests lean on the none value to
    // show that a line was not sent.
    static Value lineWithId(const Value& lines, const std::string& id)
    {
        for (auto& line : lines.items()) {
            if (line.get("Id").stringValue() == id)
                return line;
        }
        return Value();
    }

    // Calls the save handler directly and lets half a second of virtual time pass. sentLines() is
    // meant to be read after this.
    void save()
    {
        screen->saveFormButtonClicked();
        run(0.5);
    }

    // Appends stored-looking lines to the list field, as if they had been added one by one.
    void addLines(size_t count)
    {
        // The order index is taken from the field's current count in each round, so it follows the
        // lines that have already joined: on a form with three stored lines the first gets 3 and
        // the next 4.
        auto field = items();
        for (size_t i = 0; i < count; ++i) {
            Value record = Value::dictionary({ { "Id", "extra-" + std::to_string(i) },
                { "OrderIndex", static_cast<int64_t>(field->value().count()) }, { "Action", "create" }, { "ItemName", "物品" + std::to_string(i) } });
            auto line = QXSubFormCellModel::create(record, Value(), field, false, false);
            line->changeSubFormAction(0);
        }
        // One notification covers the whole batch; the cards are rebuilt once, not after each
        // line.
        NotificationCenter::defaultCenter().post("ReloadTableView");
        run();
    }

    // The instances whose file lists were asked for since the log was cleared, each with how often.
    std::map<std::string, int> fileListRequests()
    {
        // A missing key starts at 0 and an instance nobody asked about has no entry. Comparing the
        // whole map with an expected one therefore finds missing requests, unexpected ones and
        // repeated ones at the same time.
        std::map<std::string, int> asked;
        for (auto& request : server.requestsForAction("getFileAttachments"))
            ++asked[request.field("instanceId")];
        return asked;
    }

    std::shared_ptr<Window> window;
    // Shared with the navigation controller, so it is released after the window has given up its
    // root.
    std::shared_ptr<QXFormDataViewController> screen;
    std::shared_ptr<LinesTestSession> linesSession;
    // Counts openings within one test; the test framework makes a new fixture object for each
    // test, so it starts at 0 again.
    int readerOpens { 0 };
    std::shared_ptr<CountingReader> reader;
    // Weak, since the reader does not own the one who opened it; a test locks it for each code it
    // hands over.
    std::weak_ptr<ZBarReaderDelegate> readerDelegate;
};

TEST_F(SubFormTest, TheListFieldCellShowsItsBarCardsAndMenu)
{
    open(Value("inst-1001"));
    EXPECT_EQ(QXFormFieldCellRegistry::fieldCellClassForControlType(10), "QXFormListFieldCell");
    auto cell = listCell();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->titleLabel()->text(), "明细");
    EXPECT_EQ(cell->subTitleLabel()->text(), "共3条");
    ASSERT_EQ(cell->buttons().size(), 4u);
    for (auto& button : cell->buttons())
        EXPECT_TRUE(button->isEnabled()) << button->tag();
    std::vector<std::string> menu;
    for (auto& item : cell->menuItems())
        menu.push_back(item.title);
    EXPECT_EQ(menu, (std::vector<std::string> { "批量扫描", "从库存选择" }));

    // One card per line under the bar, 10 points apart, 15 points free under the last one.
    auto field = items();
    // The first card starts 75 points down, and y then moves past each card and the gap after it.
    // Three cards 100 points high would leave y at 405, which is 10 past the last card's end at
    // 395. That is why the height check takes off the 10 before adding the 15: 410.
    double y = 75;
    size_t shown = 0;
    for (auto& card : cell->subFormContentViews()) {
        // A card view outside the view tree takes up no room, so it counts neither for the
        // positions nor for the number shown.
        if (!card->superview())
            continue;
        EXPECT_DOUBLE_EQ(card->frame().y(), y);
        EXPECT_DOUBLE_EQ(card->frame().x(), 5);
        y += card->frame().height() + 10;
        ++shown;
    }
    EXPECT_EQ(shown, 3u);
    EXPECT_DOUBLE_EQ(field->height(), y - 10 + 15);
    // Three lines fit on cards, so the button that opens the whole list stays out of the view
    // tree.
    EXPECT_FALSE(cell->loadAllButton()->superview());

    // The card shows the summary columns of its line: name and quantity beside the picture.
    auto& card = cell->subFormContentViews()[1];
    EXPECT_EQ(card->captionLabelsArray()[0]->text(), "品名");
    EXPECT_EQ(card->valueLabelsArray()[0]->text(), "办公桌");
    EXPECT_EQ(card->captionLabelsArray()[1]->text(), "数量");
    EXPECT_EQ(card->valueLabelsArray()[1]->text(), "2");
}

// A tap on a card's picture opens the line's pictures as the records of their picture column, as the
// form's own picture cell does: the browser counts the column's pictures, opens its image list, and
// deletes from the column when it may be edited.
TEST_F(SubFormTest, TheCardsPictureOpensTheLinesPicturesAsTheirColumnsRecords)
{
    // Has to come before the form opens: the records are made as the files arrive, and the browser
    // checks below need them to be attachment models that know their column.
    QXAttachmentsModel::installAsFieldRecords();
    open(Value("inst-1001"));
    auto cell = listCell();
    ASSERT_TRUE(cell);
    auto card = cell->subFormContentViews()[0];
    auto line = card->subFormModel();
    ASSERT_TRUE(line);
    auto photos = column(line, "c-photo");
    ASSERT_TRUE(photos);
    // The file list comes from the server after the form has loaded, so the test waits for both
    // records; the run that follows lets the pictures themselves arrive.
    ASSERT_TRUE(waitFor([&] { return photos->attachmentRecords().size() == 2; }));
    run();
    ASSERT_EQ(line->allImages().count(), 2u);

    // Calls what a tap on the card's picture leads to.
    card->browseImages();
    run();
    auto browser = presented<QXImageBrowseViewController>();
    ASSERT_TRUE(browser);
    ASSERT_EQ(browser->attachments().size(), 2u);
    for (auto& record : browser->attachments())
        EXPECT_EQ(record->attachmentsFieldModel(), photos);
    EXPECT_EQ(browser->captionLabel()->text(), "共 2 张 图片");

    // "查看全部 >" opens the column's image list over the browser.
    browser->showImageList();
    run();
    auto list = std::dynamic_pointer_cast<QXImageListViewController>(browser->presentedViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->pictureFieldModel(), photos);
    // The image list is closed so that the browser is the top screen again for the deletion.
    browser->dismissViewControllerAnimated(false);
    run();

    // The server deletes the picture on screen (the delete button of an editable column asks for
    // this); the column and the browser lose it.
    std::string id = browser->currentAttachmentsModel()->remoteFileName().stringValue();
    // The file's id had to be read before this point, because after the deletion the browser
    // stands on another picture. Clearing the log makes the single delete request counted below
    // the one caused here.
    server.clearRequests();
    // The sheet is never shown. It exists to supply the index of its destructive button, and the
    // browser's handler is called with that index as if the user had chosen "删除".
    auto sheet = std::make_shared<ActionSheet>("", std::weak_ptr<ActionSheetDelegate>(), std::string("取消"), std::string("删除"));
    browser->actionSheetClickedButtonAtIndex(*sheet, sheet->destructiveButtonIndex());
    run(3);
    auto deletes = server.requestsForAction("deleteFileAttatchments");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].field("ids"), id);
    EXPECT_EQ(photos->value().count(), 1u);
    ASSERT_EQ(browser->attachments().size(), 1u);
    // Compared by pointer: browser and column must go on sharing the same remaining record, not
    // two equal ones.
    EXPECT_EQ(browser->attachments()[0], photos->attachmentRecords()[0]);
    EXPECT_EQ(browser->captionLabel()->text(), "共 1 张 图片");
    // Takes back the installation made at the start, so that later tests do not get attachment
    // models as records.
    QXFormFieldCellModel::setAttachmentRecordFactory(nullptr);
}

// Runs one cell through combinations of rights. Adding and the menu need the create right, batch
// deletion here follows either right, and a default value turns off everything except the summary,
// which stays enabled in all four cases.
TEST_F(SubFormTest, BarButtonsFollowTheRightsTheDefaultValueAndTheLines)
{
    open(Value("inst-1001"));
    struct Case {
        const char* name;
        bool myC;
        bool myD;
        bool defaultValue;
        // In the order of the bar: add, batch delete, summary, menu. A disabled menu button goes
        // together with an empty menu, hence the 0 in the last column of those cases.
        std::vector<bool> enabled;
        size_t menuItems;
    };
    const std::vector<Case> cases {
        { "create and delete", true, true, false, { true, true, true, true }, 2 },
        { "neither right", false, false, false, { false, false, true, false }, 0 },
        { "delete only", false, true, false, { false, true, true, false }, 0 },
        { "a default value fixes the lines", true, true, true, { false, false, true, false }, 0 },
    };
    auto field = items();
    auto cell = listCell();
    ASSERT_TRUE(cell);
    for (auto& c : cases) {
        field->setMyC(c.myC);
        field->setMyD(c.myD);
        // Having a default value is what counts, not its content: even the empty list "[]" fixes
        // the lines. An empty Value takes the default away again, so one case does not leak into
        // the next.
        field->setDefaultValue(c.defaultValue ? Value("[]") : Value());
        // Binding the cell to the same field again makes it work out its buttons and menu from the
        // changed rights.
        cell->refreshWithFieldModel(field);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(cell->buttons()[i]->isEnabled(), c.enabled[i]) << c.name << " button " << i;
        EXPECT_EQ(cell->menuItems().size(), c.menuItems) << c.name;
    }
}

TEST_F(SubFormTest, TwentyCardsThenSeeAllOpensTheLineList)
{
    open(Value("inst-1001"));
    // Three stored lines and 17 added ones make exactly 20, the largest number that still fits on
    // cards without the button for the rest.
    addLines(17);
    auto cell = listCell();
    ASSERT_TRUE(cell);
    // Captures the `cell` variable by reference, so after the variable is given a new cell below,
    // the same lambda counts the cards of that one.
    auto shownCards = [&] {
        return std::count_if(cell->subFormContentViews().begin(), cell->subFormContentViews().end(), [](auto& card) { return card->superview() != nullptr; });
    };
    EXPECT_EQ(shownCards(), 20);
    EXPECT_FALSE(cell->loadAllButton()->superview());
    double heightWithTwenty = items()->height();

    addLines(1);
    cell = listCell();
    EXPECT_EQ(shownCards(), 20);
    EXPECT_EQ(cell->subFormContentViews().size(), 20u);
    ASSERT_TRUE(cell->loadAllButton()->superview());
    auto& last = cell->subFormContentViews().back();
    EXPECT_DOUBLE_EQ(cell->loadAllButton()->frame().y(), last->frame().maxY() + 5);
    EXPECT_DOUBLE_EQ(items()->height(), heightWithTwenty + 60);
    EXPECT_EQ(cell->subTitleLabel()->text(), "共21条");

    cell->onButtonClicked(*cell->loadAllButton());
    run();
    auto list = presented<QXSubFormListViewController>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->title(), "新建明细");
    EXPECT_EQ(list->dataProcessor(), screen->dataProcessor());
    // Opened through this button the list is for viewing and editing; the bar's delete button
    // opens the same class with deletion already switched on.
    EXPECT_FALSE(list->isDeleting());
    EXPECT_EQ(tableView(*list)->numberOfRowsInSection(0), 21);
    EXPECT_TRUE(list->haveAddCount());
    std::vector<std::string> menu;
    for (auto& item : list->menuItems())
        menu.push_back(item.title);
    // One entry more than in the cell's own menu: batch deletion is reached from here, while the
    // cell has a bar button for it.
    EXPECT_EQ(menu, (std::vector<std::string> { "批量扫描", "从库存选择", "批量删除" }));
}

TEST_F(SubFormTest, ANewLineIsAddedKeptAndSentWithItsRecord)
{
    open(Value("inst-1001"));
    auto line = openNewLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->title(), "新增 明细");
    EXPECT_TRUE(line->isNew());
    auto model = line->subFormCellModel();
    ASSERT_TRUE(model);
    // Order indexes count from 0, so the three stored lines hold 0 to 2 and the new one gets 3.
    EXPECT_EQ(model->dataDic().get("OrderIndex"), Value(3));
    EXPECT_EQ(model->dataDic().get("Action"), Value("create"));
    EXPECT_TRUE(UUID::fromString(model->Id().stringValue()));
    // The line belongs to the field while its screen is open; joining is no change of the user's.
    EXPECT_EQ(items()->totalSubFormLines(), 4);
    // Must be false here, as the close action decides by this flag whether it has to ask the user.
    EXPECT_FALSE(line->isModify());
    EXPECT_EQ(tableView(*line)->numberOfRowsInSection(0), 4);

    column(model, "c-name")->setValue(Value("椅垫"));
    column(model, "c-qty")->setValue(Value("6"));
    EXPECT_TRUE(line->isModify());
    line->editSubFormDone();
    run();
    EXPECT_FALSE(presented<QXSubFormDataViewController>());
    EXPECT_EQ(listCell()->subTitleLabel()->text(), "共4条");
    // The summary follows the new line: 4 + 2 + 1 + 6.
    EXPECT_EQ(textOf(items()->summaryForColumn("c-qty")->countResult()), "13");

    save();
    // Looks the line up by the id that the client made for it, which shows that the id travels
    // unchanged. The values are sent under the columns' data names, so c-name arrives as
    // "ItemName" and c-qty as "Quantity".
    Value sent = lineWithId(sentLines(), model->Id().stringValue());
    ASSERT_TRUE(sent.isDictionary());
    EXPECT_EQ(sent.get("Action"), Value("create"));
    EXPECT_EQ(sent.get("OrderIndex"), Value(3));
    EXPECT_EQ(sent.get("ItemName"), Value("椅垫"));
    EXPECT_EQ(textOf(sent.get("Quantity")), "6");
}

TEST_F(SubFormTest, ClosingALineKeepsOrDropsWhatTheUserChanged)
{
    open(Value("inst-1001"));
    // A new line closed without changes goes without a question.
    auto line = openNewLine();
    // Opening the screen had already made the line the field's fourth, so leaving has to take it
    // out again, from the count of lines and from the field's value alike.
    line->backAction();
    run();
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    EXPECT_EQ(items()->totalSubFormLines(), 3);
    EXPECT_EQ(items()->value().count(), 3u);

    // A changed new line asks first; "取消" keeps the screen, "确定" drops the line.
    line = openNewLine();
    column(line->subFormCellModel(), "c-name")->setValue(Value("草稿"));
    line->backAction();
    run();
    EXPECT_EQ(alertTitle(), "温馨提示");
    tapAlertButton("取消");
    EXPECT_EQ(presented<QXSubFormDataViewController>(), line);
    line->backAction();
    run();
    tapAlertButton("确定");
    EXPECT_FALSE(presented<QXSubFormDataViewController>());
    EXPECT_EQ(items()->totalSubFormLines(), 3);

    // An existing line's edits are dropped: the line shows its stored values again.
    auto cell = listCell();
    // Keeps the pointer to the field's own line. The screen edits that very model and no copy, so
    // dropping the edits means putting the stored values back into it, which is checked after the
    // screen has gone.
    auto stored = items()->subFormLines()[0];
    // An empty set of touches is enough for the card to treat this as a tap and open its line.
    cell->subFormContentViews()[0]->touchesEnded({});
    run();
    line = presented<QXSubFormDataViewController>();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->title(), "明细 1");
    column(stored, "c-name")->setValue(Value("改过的名字"));
    line->backAction();
    run();
    tapAlertButton("确定");
    EXPECT_EQ(column(stored, "c-name")->value(), Value("办公椅"));

    save();
    // Nothing of the discarded work travels; the form's own change does not touch the lines.
    Value sent = sentLines();
    for (auto& line : sent.items())
        EXPECT_NE(line.get("ItemName"), Value("草稿"));
}

TEST_F(SubFormTest, DoneWithAnEmptyRequiredColumnKeepsTheScreen)
{
    open(Value("inst-1001"));
    auto line = openNewLine();
    column(line->subFormCellModel(), "c-qty")->setValue(Value("2"));
    line->editSubFormDone();
    run();
    // This message is read from what the fixture recorded, as title and text joined by "|", and
    // not from the visible alerts that tapAlertButton() looks at.
    ASSERT_FALSE(shown.alerts.empty());
    EXPECT_EQ(shown.alerts.back(), "添加失败|必填项\n[品名]\n未填写");
    EXPECT_EQ(presented<QXSubFormDataViewController>(), line);
    // The refused line keeps what was typed, so the user can fill in the missing name and press
    // done again.
    EXPECT_EQ(column(line->subFormCellModel(), "c-qty")->value(), Value("2"));
}

TEST_F(SubFormTest, BatchDeleteRenumbersTheKeptLinesAndTheSaveSendsEveryChange)
{
    open(Value("inst-1001"));
    // The added line becomes row 3 after the three stored ones. Deleting row 0 and row 3 together
    // then covers both kinds: a stored line, which the server must be told about, and a new one,
    // which it has never seen.
    auto added = openNewLine();
    column(added->subFormCellModel(), "c-name")->setValue(Value("新加的"));
    added->editSubFormDone();
    run();
    auto newLine = added->subFormCellModel();

    tapBarButton(1);
    auto list = presented<QXSubFormListViewController>();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isDeleting());
    EXPECT_TRUE(list->inDeleteMode());
    EXPECT_DOUBLE_EQ(list->cellDeleteControlView()->frame().y(), 64);
    EXPECT_DOUBLE_EQ(list->cellDeleteControlView()->frame().height(), 44);
    auto table = tableView(*list);
    auto first = items()->subFormLines()[0];
    // Selecting in the table and telling the delegate are done separately here; a user's tap would
    // do both.
    table->selectRow(IndexPath(0, 0), false, TableViewScrollPosition::None);
    list->tableViewDidSelectRow(*table, IndexPath(0, 0));
    table->selectRow(IndexPath(3, 0), false, TableViewScrollPosition::None);
    list->tableViewDidSelectRow(*table, IndexPath(3, 0));
    EXPECT_EQ(list->deleteButton()->titleForState(ControlStateNormal), std::optional<std::string>("删除(2)"));

    list->onDeleteButtonClicked();
    run();
    EXPECT_EQ(alertTitle(), "表单删除");
    EXPECT_EQ(AlertView::visibleAlerts().back()->message(), "确定删除这2个表单吗？删除之后不可恢复哦！");
    tapAlertButton("确定");
    run();
    // Leaving delete mode closes the delete-only list.
    EXPECT_FALSE(presented<QXSubFormListViewController>());

    auto lines = items()->subFormLines();
    // The stored line stays in the field, marked deleted and moved behind the kept ones, until a
    // save reports it; the new line is gone outright. So the list has three entries while the
    // total below counts two.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.back(), first);
    EXPECT_TRUE(first->isDeleted());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), newLine), lines.end());
    EXPECT_EQ(lines[0]->dataDic().get("OrderIndex"), Value(0));
    EXPECT_EQ(lines[1]->dataDic().get("OrderIndex"), Value(1));
    EXPECT_EQ(items()->totalSubFormLines(), 2);
    // The deleted first line had 4 of the 7, the new line had no quantity, and 2 + 1 remain.
    EXPECT_EQ(textOf(items()->summaryForColumn("c-qty")->countResult()), "3");
    EXPECT_EQ(listCell()->subTitleLabel()->text(), "共2条");

    save();
    Value sent = sentLines();
    EXPECT_EQ(lineWithId(sent, "line-1").get("Action"), Value("delete"));
    // Nobody edited these two lines. They are sent because they moved up: line-2 from 1 to 0 and
    // line-3 from 2 to 1.
    EXPECT_EQ(lineWithId(sent, "line-2").get("Action"), Value("update"));
    EXPECT_EQ(lineWithId(sent, "line-2").get("OrderIndex"), Value(0));
    EXPECT_EQ(lineWithId(sent, "line-3").get("Action"), Value("update"));
    EXPECT_EQ(lineWithId(sent, "line-3").get("OrderIndex"), Value(1));
    EXPECT_TRUE(lineWithId(sent, newLine->Id().stringValue()).isNone());
}

TEST_F(SubFormTest, WithoutTheDeleteRightOnlyNewLinesCanBeChosen)
{
    open(Value("inst-1001"));
    auto added = openNewLine();
    column(added->subFormCellModel(), "c-name")->setValue(Value("新加的"));
    added->editSubFormDone();
    run();
    // Taken away after the new line was added, so that the list holds lines of both kinds: stored
    // ones that may no longer be deleted and one that was created here.
    items()->setMyD(false);
    tapBarButton(1);
    auto list = presented<QXSubFormListViewController>();
    ASSERT_TRUE(list);
    auto table = tableView(*list);
    table->selectRow(IndexPath(0, 0), false, TableViewScrollPosition::None);
    list->tableViewDidSelectRow(*table, IndexPath(0, 0));
    run();
    EXPECT_EQ(alertTitle(), "您没有删除这条数据的权限！");
    tapAlertButton("确定");
    EXPECT_TRUE(list->selectedListModelArray().empty());
    // The row may have no cell at the moment, and that counts as not selected; otherwise the
    // refused row must have lost its highlight again.
    EXPECT_FALSE(table->cellForRow(IndexPath(0, 0)) && table->cellForRow(IndexPath(0, 0))->isSelected());
    table->selectRow(IndexPath(3, 0), false, TableViewScrollPosition::None);
    list->tableViewDidSelectRow(*table, IndexPath(3, 0));
    EXPECT_EQ(list->selectedListModelArray().size(), 1u);
    // Cancelling the question deletes nothing and leaves delete mode.
    list->onDeleteButtonClicked();
    run();
    tapAlertButton("取消");
    EXPECT_EQ(items()->totalSubFormLines(), 4);
}

TEST_F(SubFormTest, RenumberingAndRecountsChangeTheModelsOnlyOnTheMainThread)
{
    open(Value("inst-1001"));
    auto field = items();
    // Collects the thread on which each change notice arrives, so the test can tell where the
    // models were changed and not merely that they were.
    std::vector<std::thread::id> changedOn;
    for (auto& line : field->subFormLines())
        line->addIsModifyObserver([&changedOn](bool) { changedOn.push_back(std::this_thread::get_id()); });
    // Builds the delete list by hand with the field and the delete flag, the two things it needs,
    // without going through the bar.
    auto list = std::make_shared<QXSubFormListViewController>();
    list->setFatherFieldModel(field);
    list->setIsDeleting(true);
    screen->presentViewController(list, false);
    run();
    auto table = tableView(*list);
    table->selectRow(IndexPath(0, 0), false, TableViewScrollPosition::None);
    list->tableViewDidSelectRow(*table, IndexPath(0, 0));
    list->onDeleteButtonClicked();
    run();
    // Notices from opening the list and selecting the row are thrown away; from here on the log
    // belongs to the deletion.
    changedOn.clear();
    // The answer is given straight to the question, so that nothing runs the loop in between.
    auto question = AlertView::visibleAlerts().back();
    // Index 1 is the confirming button. The helper tapAlertButton() would call run() and so skip
    // the state between answer and renumbering that the next checks look at.
    question->delegate()->alertViewClickedButtonAtIndex(*question, 1);
    // The renumbering waits for the rule queue; what the screen reads now is unchanged.
    auto kept = field->subFormLines()[0];
    EXPECT_EQ(kept->dataDic().get("OrderIndex"), Value(1));
    // The old total of 4 + 2 + 1 still stands although the line has already left the head of the
    // list; it turns to 3 together with the new order index after the queue has run.
    EXPECT_EQ(textOf(field->summaryForColumn("c-qty")->countResult()), "7");
    run();
    EXPECT_EQ(kept->dataDic().get("OrderIndex"), Value(0));
    EXPECT_EQ(textOf(field->summaryForColumn("c-qty")->countResult()), "3");
    // Without a single notice the loop below would pass while checking nothing.
    ASSERT_FALSE(changedOn.empty());
    for (auto& id : changedOn)
        EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(SubFormTest, TheSummaryOverlayShowsTheResultsOnACardThatSpringsOpen)
{
    open(Value("inst-1001"));
    tapBarButton(2);
    auto summary = presented<QXSubFormSummary>();
    ASSERT_TRUE(summary);
    EXPECT_FALSE(summary->backgroundImage().isNull());
    // One row for each column that has a summary: the total of the quantities and the average of
    // the prices.
    ASSERT_EQ(summary->rows().size(), 2u);
    EXPECT_EQ(textOf(summary->rows()[0]->caption()), "数量\n(合计)");
    EXPECT_EQ(textOf(summary->rows()[1]->caption()), "单价\n(平均)");
    EXPECT_EQ(summary->titleLabel()->text(), "[明细] 的各项统计结果");
    double W = Screen::mainScreen().bounds().width();
    double H = Screen::mainScreen().bounds().height();
    double T = summary->rows()[0]->height() + summary->rows()[1]->height();
    Rect card = summary->contentView()->frame();
    EXPECT_DOUBLE_EQ(card.x(), 15);
    EXPECT_DOUBLE_EQ(card.width(), W - 30);
    EXPECT_DOUBLE_EQ(card.height(), T + 50);
    // The card is centred at 0.382 of the space under the top 64 points. On a screen 568 points
    // high that is 504 × 0.382 + 64 = 256.528.
    EXPECT_DOUBLE_EQ(card.midY(), (H - 64) * 0.382 + 64);
    auto row = std::dynamic_pointer_cast<QXSubFormCountTableViewCell>(summary->resultTableView()->cellForRow(IndexPath(0, 0)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->valueLabel()->text(), "7");

    std::filesystem::create_directories("snapshots");
    EXPECT_TRUE(Renderer::writeSnapshot(*window, "snapshots/subform-summary-320.png"));
    summary->touchesEnded({});
    // Advances the clock directly by a tenth of a second, because run() with its full second could
    // go past the moment when the card is on its way down.
    RunLoop::main().advance(0.1);
    EXPECT_GT(summary->contentView()->frame().y(), card.y());
    run();
    EXPECT_FALSE(presented<QXSubFormSummary>());
}

TEST_F(SubFormTest, ManySummaryRowsMakeTheTableScrollAtItsLimit)
{
    open(Value("inst-1001"));
    auto field = items();
    // Set up by hand and presented later, since the captions have to be long before the overlay
    // measures its rows.
    auto summary = std::make_shared<QXSubFormSummary>();
    summary->setListFieldModel(field);
    // Long captions make tall rows.
    for (auto& model : field->countResultArray())
        model->setCaption(Value(std::string(120, 'x')));
    screen->presentViewController(summary, true);
    run();
    double H = Screen::mainScreen().bounds().height();
    double sum = 0;
    for (auto& row : summary->rows())
        sum += row->height();
    // The table may take up 0.764 of the height under the top 64 points: 385.056 points on a
    // screen 568 high. Rows beyond that are reached by scrolling.
    double limit = (H - 64) * 0.764;
    // The rows must not fit, or the limit is not what is shown.
    ASSERT_GT(sum, limit);
    auto table = summary->resultTableView();
    EXPECT_DOUBLE_EQ(table->frame().height(), limit);
    EXPECT_DOUBLE_EQ(summary->contentView()->frame().height(), limit + 50);
    window->layoutNow();
    // Content taller than the frame is what makes the table scroll.
    EXPECT_GT(table->contentSize().height, table->frame().height());
}

TEST_F(SubFormTest, AScannedLineTakesTheScanFormulationOnce)
{
    open(Value("inst-1001"));
    // The screen is given a scanned code directly, so this test covers the filling in of a line
    // without the reader.
    auto line = std::make_shared<QXSubFormDataViewController>();
    line->setFatherFieldModel(items());
    line->setScanValue("6901234567892");
    screen->presentViewController(line, false);
    run();
    auto model = line->subFormCellModel();
    ASSERT_TRUE(model);
    // The code goes into the name and the quantity becomes 1, so later checks can tell a second
    // filling in from the user's own 3.
    EXPECT_EQ(column(model, "c-name")->value(), Value("6901234567892"));
    EXPECT_EQ(textOf(column(model, "c-qty")->value()), "1");

    // The user corrects the quantity, a picker covers the screen and closes again.
    column(model, "c-qty")->setValue(Value("3"));
    auto cover = std::make_shared<CountingReader>();
    // Covering and uncovering makes the line screen appear a second time. If the scanned code were
    // applied again at that point, the quantity would fall back from 3 to 1.
    line->presentViewController(cover, false);
    run();
    cover->dismissViewControllerAnimated(false);
    run();
    EXPECT_EQ(textOf(column(model, "c-qty")->value()), "3");
    EXPECT_EQ(column(model, "c-name")->value(), Value("6901234567892"));
}

TEST_F(SubFormTest, BatchScanningReopensTheReaderOnceEachLineScreenCloses)
{
    open(Value("inst-1001"));
    auto cell = listCell();
    ASSERT_TRUE(cell);
    cell->scanInput();
    run();
    EXPECT_EQ(readerOpens, 1);

    // Before a code is handed over the reader has been opened `code` times, and after its line is
    // done once more: 1 becomes 2 in the first round and 2 becomes 3 in the second.
    for (int code = 1; code <= 2; ++code) {
        auto delegate = readerDelegate.lock();
        ASSERT_TRUE(delegate);
        ZBarReaderInfo info;
        // The code is handed over as a picture, so reading it out of the image is part of what is
        // tested.
        info.originalImage = qrCode("CODE-" + std::to_string(code));
        delegate->imagePickerControllerDidFinishPickingMediaWithInfo(*reader, info);
        run();
        auto line = presented<QXSubFormDataViewController>();
        ASSERT_TRUE(line);
        EXPECT_EQ(column(line->subFormCellModel(), "c-name")->value(), Value("CODE-" + std::to_string(code)));
        // Reloads while the line screen is open do not open the reader.
        for (int i = 0; i < 3; ++i) {
            // A reload binds the cell to its field again. That must not be mistaken for the
            // closing of the line screen, which is the event that reopens the reader.
            NotificationCenter::defaultCenter().post("ReloadTableView");
            run();
        }
        EXPECT_EQ(readerOpens, code);
        line->editSubFormDone();
        run();
        EXPECT_EQ(readerOpens, code + 1);
        // With the reader open again, another reload must not open a second one.
        NotificationCenter::defaultCenter().post("ReloadTableView");
        run();
        EXPECT_EQ(readerOpens, code + 1);
    }
    // Three stored lines and one for each of the two codes.
    EXPECT_EQ(items()->totalSubFormLines(), 5);

    // Cancelling ends the loop.
    readerDelegate.lock()->imagePickerControllerDidCancel(*reader);
    run();
    // The flag has to be off after the cancel, or the reload that follows would open the reader a
    // fourth time.
    EXPECT_FALSE(cell->isScaning());
    NotificationCenter::defaultCenter().post("ReloadTableView");
    run();
    EXPECT_EQ(readerOpens, 3);
}

TEST_F(SubFormTest, ACellReboundToAnotherFieldForgetsTheScanning)
{
    open(Value("inst-1001"));
    auto cell = listCell();
    ASSERT_TRUE(cell);
    cell->scanInput();
    run();
    ZBarReaderInfo info;
    info.originalImage = qrCode("CODE-9");
    readerDelegate.lock()->imagePickerControllerDidFinishPickingMediaWithInfo(*reader, info);
    run();
    auto line = presented<QXSubFormDataViewController>();
    ASSERT_TRUE(line);
    // The reused cell now shows another list field.
    auto other = QXFormFieldCellModel::create(Value::dictionary({ { "Id", "f-other" }, { "Caption", "其他" }, { "ControlTypes", 10 } }), 0, true);
    // Cells are reused, and the scanning state lives in the cell. Binding it to another field has
    // to clear that state, or closing the first field's line would start the reader for the wrong
    // list.
    cell->refreshWithFieldModel(other);
    EXPECT_FALSE(cell->isScaning());
    line->editSubFormDone();
    run();
    // This is the refresh at which a cell that was still scanning would reopen the reader; the
    // count stays at 1.
    cell->refreshWithFieldModel(other);
    EXPECT_EQ(readerOpens, 1);
}

TEST_F(SubFormTest, ThePinnedBarFollowsTheCellWhileTheFormScrolls)
{
    open(Value("inst-1001"));
    auto cell = listCell();
    ASSERT_TRUE(cell);
    auto table = screen->dataRender()->tableView();
    auto holder = screen->dataRender();
    // Converted into the table's coordinates, the same ones the content offset uses. An offset of
    // T puts the cell's top edge exactly at the table's top edge.
    Rect frame = cell->convertRectTo(cell->bounds(), table.get());
    double T = frame.y();
    double H = frame.height();
    auto bar = cell->headContentView();

    // The cell's top is still 100 points below the table's top, so the bar stays in the cell.
    table->setContentOffset(Point(0, T - 100));
    EXPECT_NE(bar->superview().get(), holder.get());
    // At 20 points from the top the bar has moved over to the view that holds the table, at the
    // same place on screen, so the change of parent is not visible.
    table->setContentOffset(Point(0, T - 20));
    ASSERT_EQ(bar->superview().get(), holder.get());
    EXPECT_EQ(bar->tag(), QXFormListFieldCell::pinnedBarTag);
    EXPECT_DOUBLE_EQ(bar->frame().y(), 20);
    // The cell's top has scrolled 10 points out of sight, but the bar stops at 0 and stays
    // readable.
    table->setContentOffset(Point(0, T + 10));
    EXPECT_DOUBLE_EQ(bar->frame().y(), 0);
    // Just 40 points of the cell are left, and its end pushes the bar out at the top. The -20 fits
    // a bar 60 points high: 40 - 60.
    table->setContentOffset(Point(0, T + H - 40));
    EXPECT_DOUBLE_EQ(bar->frame().y(), -20);
    // Scrolling back returns the bar to the cell at its original place, so the cell is whole again
    // before it is reused.
    table->setContentOffset(Point(0, T - 100));
    EXPECT_EQ(bar->superview().get(), cell->contentView().get());
    EXPECT_DOUBLE_EQ(bar->frame().y(), 0);
}

TEST_F(SubFormTest, SnapshotsOfTheListFieldAndItsScreens)
{
    // The pictures stay in the build folder for a person to look at; the test checks they were made.
    std::filesystem::create_directories("snapshots");
    open(Value("inst-1001"));
    auto cell = listCell();
    ASSERT_TRUE(cell);
    EXPECT_TRUE(Renderer::writeSnapshot(*window, "snapshots/subform-cell-320.png"));
    cell->onButtonClicked(*cell->buttons()[3]);
    run();
    ASSERT_TRUE(PopupMenu::visibleMenu());
    EXPECT_EQ(PopupMenu::visibleMenu()->titles(), (std::vector<std::string> { "批量扫描", "从库存选择" }));
    EXPECT_TRUE(Renderer::writeSnapshot(*window, "snapshots/subform-cell-menu-320.png"));
    // Closed here so that the menu does not show up in the pictures that follow.
    PopupMenu::dismissMenu();

    auto line = openNewLine();
    ASSERT_TRUE(line);
    column(line->subFormCellModel(), "c-name")->setValue(Value("椅垫"));
    run();
    EXPECT_TRUE(Renderer::writeSnapshot(*window, "snapshots/subform-line-320.png"));
    line->editSubFormDone();
    run();

    tapBarButton(1);
    auto list = presented<QXSubFormListViewController>();
    ASSERT_TRUE(list);
    auto table = tableView(*list);
    table->selectRow(IndexPath(1, 0), false, TableViewScrollPosition::None);
    list->tableViewDidSelectRow(*table, IndexPath(1, 0));
    run();
    EXPECT_TRUE(Renderer::writeSnapshot(*window, "snapshots/subform-delete-320.png"));
}

TEST_F(SubFormTest, PickedReportRowsBecomeNewLines)
{
    // The program opens the portrait report screen in its fill mode, as here.
    QXScreenRegistry::setReportPickOpener([](ViewController& from, const Value& title, const Value& reportTplId,
                                              const std::shared_ptr<QXFormDataProcessor>& formDataProcessor,
                                              const std::shared_ptr<QXFormFieldCellModel>& listFieldModel) {
        // The form's processor and the list field are handed over before the screen is shown; with
        // them the report screen knows which form and field its picked rows are to fill.
        auto pick = std::make_shared<QXReportDataViewController>();
        pick->setTitle(textOf(title));
        pick->setReportTplId(reportTplId);
        pick->setFormDataProcessor(formDataProcessor);
        pick->setListFieldModel(listFieldModel);
        from.presentViewController(pick, false);
    });
    open(Value("inst-1001"));
    auto cell = listCell();
    ASSERT_TRUE(cell);
    cell->onButtonClicked(*cell->buttons()[3]);
    run();
    ASSERT_TRUE(PopupMenu::visibleMenu());
    ASSERT_TRUE(PopupMenu::visibleMenu()->chooseItemWithTitle("从库存选择"));
    run();
    auto pick = presented<QXReportDataViewController>();
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->title(), "从库存选择");
    EXPECT_EQ(pick->reportTplId(), Value("259022b6-2ae7-5cbf-8479-68e041a2e107"));
    EXPECT_EQ(pick->formDataProcessor(), screen->dataProcessor());
    EXPECT_EQ(pick->listFieldModel(), items());
    auto grid = pick->dataRender();
    auto processor = grid->dataProcessor();
    // Two rows are needed for the picking below, and they come from the server after the screen
    // has opened.
    ASSERT_TRUE(waitFor([&] { return processor->reportDataArray().size() >= 2; }));
    run();
    auto rows = processor->reportDataArray();
    ASSERT_TRUE(rows[0]->isForPick());
    // The rows' folder buttons: the first row goes in, out and in again; the second once.
    auto rowCell = std::make_shared<QXReportTableViewCell>();
    // Taps rows 0, 1, 0, 0, which gives add, add, delete, add: three add requests, one delete, and
    // both rows in the folder at the end. Each tap waits for its own request in the log, because
    // what a further tap on a row does depends on the outcome of the one before.
    size_t answered = 0;
    for (size_t row : { 0u, 1u, 0u, 0u }) {
        grid->portraitReportCellPickedReportData(*rowCell, rows[row]);
        ++answered;
        ASSERT_TRUE(waitFor([&] {
            return server.requestsForAction("addReportTempFolderItem").size() + server.requestsForAction("deleteReportTempFolderItems").size() == answered;
        }));
        run();
    }
    EXPECT_EQ(server.requestsForAction("addReportTempFolderItem").size(), 3u);
    EXPECT_EQ(server.requestsForAction("deleteReportTempFolderItems").size(), 1u);
    // A row that is in the folder carries an id, so both must have one after the last tap.
    EXPECT_FALSE(rows[0]->Id().isNoneOrNull());
    EXPECT_FALSE(rows[1]->Id().isNoneOrNull());

    // The folder fills the form's list field and both screens close.
    pick->showTempFolder();
    auto folder = presented<QXTempFolderViewController>();
    ASSERT_TRUE(folder);
    ASSERT_TRUE(waitFor([&] { return folder->haveLoadData(); }));
    run();
    EXPECT_EQ(folder->fillToFormButton()->currentTitle(), "填入 [全部控件演示]");
    auto folderRows = folder->dataSourceArray();
    ASSERT_EQ(folderRows.size(), 2u);
    std::string firstName = textOf(folderRows[0]->valueForHeaderDic().get("品名"));
    std::string secondName = textOf(folderRows[1]->valueForHeaderDic().get("品名"));
    EXPECT_NE(firstName, secondName);
    // Compared as a set, since the folder need not list the rows in the order of the report.
    std::set<std::string> pickedNames { textOf(rows[0]->valueForHeaderDic().get("品名")), textOf(rows[1]->valueForHeaderDic().get("品名")) };
    EXPECT_EQ(pickedNames, (std::set<std::string> { firstName, secondName }));

    folder->fillToForm(*folder->fillToFormButton());
    run();
    EXPECT_FALSE(presented<QXTempFolderViewController>());
    EXPECT_FALSE(presented<QXReportDataViewController>());
    // The picked rows take the place of the lines; the stored lines wait, deleted, for the save.
    auto lines = items()->subFormLines();
    // Two picked rows in front, then the three stored lines marked deleted. The cell counts just
    // the first two.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(textOf(lines[0]->dataDic().get("ItemName")), firstName);
    EXPECT_EQ(textOf(lines[1]->dataDic().get("ItemName")), secondName);
    EXPECT_FALSE(textOf(lines[1]->dataDic().get("Price")).empty());
    EXPECT_TRUE(lines[2]->isDeleted());
    EXPECT_EQ(listCell()->subTitleLabel()->text(), "共2条");

    save();
    Value sent = sentLines();
    int created = 0;
    for (auto& line : sent.items()) {
        if (line.get("Action") == Value("create"))
            ++created;
    }
    EXPECT_EQ(created, 2);
    EXPECT_EQ(lineWithId(sent, "line-1").get("Action"), Value("delete"));
    // The picked rows leave the temporary folder once the form holds them.
    EXPECT_EQ(server.requestsForAction("deleteReportTempFolderItems").size(), 2u);
}

// A list of thousands of stored lines asks for no line's files as it arrives: the cards and rows
// that show a line ask for its files, the line screen asks again, and a line changed without being
// shown is sent with its file column as the server gave it, its files asked for only once the form,
// read again after the save, shows it.
TEST_F(SubFormTest, ALongListAsksForTheFilesOfTheLinesItShowsOnly)
{
    open(Value("inst-1001"));
    auto field = items();
    Value lines = Value::array();
    // The first line is the stored line with two pictures; the line far down says its column holds files.
    lines.append(Value::dictionary({ { "Id", "line-1" }, { "OrderIndex", 0 }, { "ItemName", "办公椅" }, { "ItemPhoto", "" } }));
    for (int i = 1; i < 5000; ++i) {
        std::string id = "bulk-" + std::to_string(i);
        lines.append(Value::dictionary({ { "Id", id }, { "OrderIndex", i }, { "ItemName", "批量" + std::to_string(i) }, { "ItemPhoto", i == 4000 ? id : "" } }));
    }
    Value rights = Value::array();
    for (auto id : { "c-name", "c-qty", "c-price", "c-photo" })
        rights.append(Value::dictionary({ { "Id", id }, { "R", true }, { "U", true } }));
    // Opening the form has already asked for files; clearing the log leaves the requests caused by
    // the new lines.
    server.clearRequests();
    field->initBools();
    field->setListFieldCellValue(lines, rights);
    run();

    // The list field's cell shows twenty cards: their lines' files are asked for, once each.
    auto cell = listCell();
    ASSERT_TRUE(cell);
    run();
    std::map<std::string, int> expected;
    for (auto& card : cell->subFormContentViews())
        expected[card->subFormModel()->Id().stringValue()] = 1;
    // Ids are the map's keys, so reaching the full number also shows that the cards stand for
    // different lines.
    EXPECT_EQ(expected.size(), QXFormListFieldCell::maximumCards);
    EXPECT_EQ(fileListRequests(), expected);
    // The first card shows its line's pictures once they have come.
    auto first = cell->subFormContentViews()[0];
    // The pictures arrive although this record's file column is empty: they are asked for by the
    // line's id, not by the column's value.
    EXPECT_EQ(first->subFormModel()->allImages().count(), 2u);
    EXPECT_TRUE(first->imageView()->isUserInteractionEnabled());

    // The line list, scrolled far down, asks for the lines of the rows it shows.
    cell->onButtonClicked(*cell->loadAllButton());
    run();
    auto list = presented<QXSubFormListViewController>();
    ASSERT_TRUE(list);
    auto table = tableView(*list);
    server.clearRequests();
    // Jumps without animation, so the rows in between do not come on screen and must not cause
    // requests.
    table->scrollToRow(IndexPath(3000, 0), TableViewScrollPosition::Top, false);
    window->layoutNow();
    run();
    expected.clear();
    for (auto& path : table->indexPathsForVisibleRows())
        expected["bulk-" + std::to_string(path.row)] = 1;
    // Makes sure that the list really went to the far row before the requests are compared with
    // the visible rows.
    ASSERT_TRUE(expected.contains("bulk-3000"));
    EXPECT_EQ(fileListRequests(), expected);

    // The line screen asks for its line's files again, as it shows them.
    server.clearRequests();
    // Row 3001 is next to the row scrolled to, and its files belong to a line the list has already
    // dealt with; the log was cleared so that the request of the line screen stands alone.
    list->tableViewDidSelectRow(*table, IndexPath(3001, 0));
    run();
    auto line = presented<QXSubFormDataViewController>();
    ASSERT_TRUE(line);
    EXPECT_EQ(fileListRequests(), (std::map<std::string, int> { { "bulk-3001", 1 } }));
    line->dismissViewControllerAnimated(false);
    run();
    list->dismissViewControllerAnimated(false);
    run();

    // A line never shown, stored after a change as a rule result stores it, keeps its file column
    // and is not asked for its files.
    auto far = field->subFormLineAt(4000);
    ASSERT_TRUE(far);
    // Changes the line through its models, without a cell or screen showing it, and then stores it
    // into the field.
    column(far, "c-qty")->setValue(Value("3"));
    far->changeSubFormAction(0);
    run();
    EXPECT_EQ(fileListRequests().count("bulk-4000"), 0u);
    // The server holds that line, as it holds a line it gave: the save's update is of a stored line
    // (an update of a line the record does not hold is refused).
    std::optional<QXOutcome> stored;
    // Sent to the server directly, past the form, so the form's own copy of the line still counts
    // as changed and not as saved.
    Value farLine = Value::dictionary({ { "Id", "bulk-4000" }, { "OrderIndex", 4000 }, { "Action", "create" }, { "ItemName", "批量4000" }, { "ItemPhoto", "bulk-4000" } });
    QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::sessionDataEndpoint(),
        Value::dictionary({ { "action", "saveFormData" }, { "formTplId", "tpl-controls" }, { "formInstanceId", "inst-1001" }, { "isSubmit", "false" },
            { "JsonFormData", Value::dictionary({ { "sub-items", Value::array({ farLine }) } }).toJSON() } }),
        [&](const QXEnvelopeAnswer&, const QXOutcome& outcome) { stored = outcome; });
    // The optional stays empty until the answer comes, so waiting for it is separate from checking
    // that the answer was a success.
    ASSERT_TRUE(waitFor([&] { return stored.has_value(); }, 30));
    ASSERT_TRUE(stored->success());
    save();
    Value sent = lineWithId(sentLines(), "bulk-4000");
    EXPECT_EQ(textOf(sent.get("Quantity")), "3");
    // The files were not loaded, so the column must go back with the value it came with; an empty
    // one here would lose the link to them.
    EXPECT_EQ(textOf(sent.get("ItemPhoto")), "bulk-4000");

    // The save reads the form again, which the server now holds with its own lines and the changed
    // one: the lines are built apart and come when they are done, and then the changed line's card
    // shows it and asks for its files, once.
    ASSERT_TRUE(waitFor([&] { return field->subFormLineCount() < 5000; }, 120));
    run();
    auto shown = listCell();
    ASSERT_TRUE(shown);
    auto cards = shown->subFormContentViews();
    // Card views can exist without being shown or bound to a line, so both are tested before the
    // id is read.
    EXPECT_TRUE(std::any_of(cards.begin(), cards.end(), [](auto& card) {
        return card->superview() && card->subFormModel() && card->subFormModel()->Id() == Value("bulk-4000");
    }));
    EXPECT_EQ(fileListRequests().count("bulk-4000"), 1u);
}

// A card whose files failed to come keeps its text picture, and asks again when it is shown again.
TEST_F(SubFormTest, ACardWhoseFilesFailedAsksAgainWhenShownAgain)
{
    // Set before the form opens, so that the very first request for files is already cut off.
    server.setFault(devserver::FaultKind::DropConnection, { "getFileAttachments", -1 });
    open(Value("inst-1001"));
    auto cell = listCell();
    ASSERT_TRUE(cell);
    run();
    auto card = cell->subFormContentViews()[0];
    auto line = card->subFormModel();
    ASSERT_TRUE(line);
    // Shows that files were asked for and failed, as opposed to not being asked for at all.
    ASSERT_FALSE(fileListRequests().empty());
    EXPECT_EQ(line->allImages().count(), 0u);
    // With no picture there is nothing to browse, so the card's image does not take taps.
    EXPECT_FALSE(card->imageView()->isUserInteractionEnabled());

    server.clearFaults();
    for (auto& alert : AlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);
    server.clearRequests();
    // Binding the same field again counts as showing the cards again. The line model is the same
    // object as before, so the checks below show it recovering from the failure.
    cell->refreshWithFieldModel(items());
    run();
    EXPECT_EQ(fileListRequests().count("line-1"), 1u);
    EXPECT_EQ(line->allImages().count(), 2u);
    EXPECT_TRUE(card->imageView()->isUserInteractionEnabled());
}

TEST_F(SubFormTest, BadLineRecordsShowWhatTheyCanAndLoseNoLine)
{
    open(Value("inst-1001"));
    auto field = items();
    Value lines = Value::array();
    // Two odd records lead the list, one without an id and one whose action is neither create,
    // update nor delete. With the 4998 ordinary lines after them the field must come to 5000.
    lines.append(Value::dictionary({ { "OrderIndex", 0 }, { "ItemName", "没有编号" }, { "Quantity", "1" } }));
    lines.append(Value::dictionary({ { "Id", "odd-action" }, { "OrderIndex", 1 }, { "Action", "merge" }, { "ItemName", "奇怪的动作" } }));
    for (int i = 2; i < 5000; ++i)
        lines.append(Value::dictionary({ { "Id", "bulk-" + std::to_string(i) }, { "OrderIndex", i }, { "ItemName", "批量" + std::to_string(i) } }));
    // The lines arrive as a loaded instance's lines do.
    Value rights = Value::array();
    for (auto id : { "c-name", "c-qty", "c-price", "c-photo" })
        rights.append(Value::dictionary({ { "Id", id }, { "R", true }, { "U", true } }));
    field->initBools();
    field->setListFieldCellValue(lines, rights);
    run();
    EXPECT_EQ(field->subFormLineCount(), 5000u);
    // This total leaves out deleted lines. Being equal to the full count, it shows that the
    // unknown action was not taken for a deletion.
    EXPECT_EQ(field->totalSubFormLines(), 5000);
    auto cell = listCell();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->subTitleLabel()->text(), "共5000条");
    EXPECT_TRUE(cell->loadAllButton()->superview());
    EXPECT_EQ(cell->subFormContentViews()[0]->valueLabelsArray()[0]->text(), "没有编号");
    EXPECT_EQ(cell->subFormContentViews()[1]->valueLabelsArray()[0]->text(), "奇怪的动作");

    cell->onButtonClicked(*cell->loadAllButton());
    run();
    auto list = presented<QXSubFormListViewController>();
    ASSERT_TRUE(list);
    EXPECT_EQ(tableView(*list)->numberOfRowsInSection(0), 5000);

    // The line without an id opens and keeps its edit.
    list->tableViewDidSelectRow(*tableView(*list), IndexPath(0, 0));
    run();
    auto line = presented<QXSubFormDataViewController>();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->title(), "明细 1");
    column(line->subFormCellModel(), "c-qty")->setValue(Value("8"));
    line->editSubFormDone();
    run();
    list->dismissViewControllerAnimated(false);
    run();
    EXPECT_EQ(field->subFormLineCount(), 5000u);
    save();
    Value sent = sentLines();
    // Just the edited line is sent; the other 4999, the one with the odd action among them, are
    // unchanged and stay at home. It is read by position because it has no id to search for.
    ASSERT_EQ(sent.count(), 1u);
    // The line came from a loaded list, so it goes back as an update even though it has no id.
    EXPECT_EQ(sent.at(0).get("Action"), Value("update"));
    EXPECT_EQ(sent.at(0).get("ItemName"), Value("没有编号"));
    EXPECT_EQ(textOf(sent.at(0).get("Quantity")), "8");
}

} // namespace
