// The log-on screen's pages and rules that need no server: the add-server and captcha pages, the
// field and check-box rules, the layout with the keyboard, the pickers and the badge of the tab bar.

#include "foundation/QXRememberedUsersFile.h"
#include "logon/QXAddServerViewController.h"
#include "logon/QXAuthCodeViewController.h"
#include "foundation/QXCheckBox.h"
#include "logon/QXLogonPicker.h"
#include "logon/QXLogonViewController.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "logon/QXUsersListTableViewCell.h"
#include "foundation/QXLabel.h"
#include "platform/base/FileSystem.h"
#include "platform/base/NotificationCenter.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "platform/services/ApplicationIconBadge.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace qx;

namespace {

// Drives the log-on screen, its pickers and the add-server and captcha pages by calling their
// delegate and action methods directly, then reads back the views, the session record and the
// remembered-users file. The fixture gives a test its own session, window, documents directory and
// virtual clock. Time passes only when a test advances the main run loop, so a layout that moves
// over time is checked after such a step. The two plain TESTs need none of this, since they call
// static address functions.
class LogonPagesTest : public ::testing::Test {
protected:
    // Builds the state from the bottom up: clock and run loop first, then the documents directory,
    // the installed session and last the window, so that a controller shown later finds all of it
    // in place.
    void SetUp() override
    {
        Clock::setCurrent(std::make_shared<VirtualClock>());
        RunLoop::main().reset();
        RunLoop::main().adoptCurrentThread();
        // The process id and the test name together keep tests that run in parallel from sharing a
        // remembered-users file.
        m_root = std::filesystem::temp_directory_path()
            / ("qx-logon-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that ended early may have left a directory with the same name, and an old record
        // there would change what the log-on screen starts with.
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "Documents");
        // The documents directory is a process-wide setting, so the earlier value is kept for
        // TearDown to put back.
        m_previousDocuments = FileSystem::documentsDirectory();
        FileSystem::setDocumentsDirectory((m_root / "Documents").string());
        m_session = std::make_shared<QXSessionState>();
        QXSessionState::install(m_session);
        m_session->setCurrentUser(std::make_shared<QXUserModel>());
        // An address on the local machine, so no outside host is involved. The captcha test also
        // expects it as the start of its image addresses.
        m_session->setBaseUrl(Value("http://127.0.0.1:9"));
        m_window = std::make_shared<Window>(Screen::mainScreen().bounds());
        m_window->makeKeyAndVisible();
    }

    // Undoes SetUp roughly backwards: the controllers go while the session and the clock they work
    // with are still installed, and the directory is removed once nothing points to it.
    void TearDown() override
    {
        m_window->setRootViewController(nullptr);
        m_window.reset();
        RunLoop::main().reset();
        QXSessionState::install(nullptr);
        FileSystem::setDocumentsDirectory(m_previousDocuments);
        Clock::reset();
        std::filesystem::remove_all(m_root);
    }

    // Makes a new log-on screen the window's root and drains the work already queued. Session
    // values that the screen reads at its start, such as the record or the base URL, must be set
    // before this call.
    std::shared_ptr<QXLogonViewController> showLogon()
    {
        auto logon = std::make_shared<QXLogonViewController>();
        m_window->setRootViewController(logon);
        RunLoop::main().runUntilIdle();
        return logon;
    }

    // The add-server page over a root screen, with the two texts typed.
    std::shared_ptr<QXAddServerViewController> addServerPage(const std::string& name, const std::string& address)
    {
        auto page = std::make_shared<QXAddServerViewController>();
        // The view is loaded before the fields are touched, because the texts are written straight
        // into them without passing through the delegate methods.
        page->loadViewIfNeeded();
        page->serverNameTextField()->setText(name);
        page->urlTextField()->setText(address);
        return page;
    }

    std::filesystem::path m_root;
    std::string m_previousDocuments;
    std::shared_ptr<QXSessionState> m_session;
    std::shared_ptr<Window> m_window;
};

TEST(QXAddServerAddressTest, PrefixGoesOnlyOnAddressesWithoutAScheme)
{
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {
        { "10.0.0.5:8080", "http://10.0.0.5:8080" },
        { "bpm.example.com", "http://bpm.example.com" },
        { "http://h", "http://h" },
        { "https://h", "https://h" },
        { "HTTPS://H:443", "HTTPS://H:443" },
        { "h/path?x=http://y", "http://h/path?x=http://y" },
    };
    for (auto& c : cases)
        EXPECT_EQ(QXAddServerViewController::storedAddress(c.typed), c.stored) << c.typed;
    // The comparable form serves to find duplicates: it also adds the missing scheme, lowers the
    // case of scheme and host and drops a closing slash. The path keeps its case, so "/Path" and
    // "/path" stay different.
    EXPECT_EQ(QXAddServerViewController::comparableAddress("HTTP://Host:80/"), "http://host:80");
    EXPECT_EQ(QXAddServerViewController::comparableAddress("host:80"), "http://host:80");
    EXPECT_EQ(QXAddServerViewController::comparableAddress("http://h/Path/"), "http://h/Path");
}

TEST_F(LogonPagesTest, AddedServerIsStoredCurrentAndOnDiskBeforeTheBlockRuns)
{
    // Without a known server the log-on screen starts the list with the built-in default.
    m_session->setBaseUrl(Value());
    auto logon = showLogon();
    EXPECT_EQ(m_session->baseUrlText(), QXLogonViewController::builtInDefaultServerAddress());
    // Fetched once and read again after every page below, so the test relies on this value sharing
    // its content with the session's record and not being a snapshot.
    Value record = m_session->rememberedUserDic();
    ASSERT_EQ(record["urlMap"]["urlDicList"].count(), 1u);

    struct Case {
        const char* name;
        const char* address;
        bool added;
    } cases[] = {
        { "", "h:1", false },
        { "测试", "", false },
        { "测试", "127.0.0.1:8080", true },
        { "测试", "127.0.0.1:9090", false }, // the name is taken
        { "另一个", "http://127.0.0.1:8080", false }, // the same server as stored
        { "另一个", "HTTP://127.0.0.1:8080/", false },
        { "安全", "https://bpm.example.com", true },
    };
    // Starts at 1 for the built-in default server and ends at 3, as two of the seven cases are
    // accepted.
    size_t count = 1;
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.address);
        auto page = addServerPage(c.name, c.address);
        Value handed;
        Value onDisk;
        // The file is read inside the block, not after it, which is what proves the order: a page
        // that saved only after calling the block would leave onDisk without the new server.
        page->setAddServerDoneBlock([&](const Value& server) {
            handed = server;
            onDisk = QXRememberedUsersFile::read();
        });
        // The return key on the address field submits the page. The block has to run within this
        // call, because its results are checked right after it.
        page->textFieldShouldReturn(*page->urlTextField());
        Value list = record["urlMap"]["urlDicList"];
        // A refused entry must leave no trace: the list keeps its length and the block is not
        // called, so handed is still none.
        if (!c.added) {
            EXPECT_EQ(list.count(), count);
            EXPECT_TRUE(handed.isNone());
            continue;
        }
        ++count;
        ASSERT_EQ(list.count(), count);
        EXPECT_EQ(handed["url"].stringValue(), QXAddServerViewController::storedAddress(c.address));
        // The new server becomes the current one at once, and the block receives the same entry
        // that the record holds.
        EXPECT_EQ(record["urlMap"]["currentUrlDic"], handed);
        EXPECT_EQ(onDisk["urlMap"]["currentUrlDic"]["name"].stringValue(), c.name);
    }
    RunLoop::main().advance(0.5);
}

// No result block is set on either page here, so both must cope with an empty one. The stored
// address shows that the add-server page does its saving whether or not somebody waits for the
// result.
TEST_F(LogonPagesTest, PagesWithoutAResultBlockStillFinish)
{
    showLogon();
    auto page = addServerPage("无回调", "h:1");
    page->textFieldShouldReturn(*page->urlTextField());
    EXPECT_EQ(m_session->rememberedUserDic()["urlMap"]["currentUrlDic"]["url"].stringValue(), "http://h:1");

    auto captcha = std::make_shared<QXAuthCodeViewController>();
    captcha->loadViewIfNeeded();
    captcha->authCodeTextField()->setText("abcd");
    EXPECT_TRUE(captcha->textFieldShouldReturn(*captcha->authCodeTextField()));
}

// The first draw gives n = first % 1000 + 1, so 999 gives 1000 and 1002 gives 3; the second gives
// r = second % n. The tail is r / n with six decimals, as in 2 / 3 = 0.666667. When r is 0, as it
// must be for n = 1, the tail is 0.1 instead.
TEST(QXAuthCodeAddressTest, FractionFromTwoDraws)
{
    struct Case {
        uint32_t first;
        uint32_t second;
        const char* tail;
    } cases[] = {
        { 3, 1, "0.250000" }, // n = 4, r = 1
        { 3, 8, "0.100000" }, // a multiple of n stands in as 0.1
        { 0, 12345, "0.100000" }, // n = 1
        { 999, 1, "0.001000" },
        { 1002, 2, "0.666667" }, // n = 3
    };
    for (auto& c : cases)
        EXPECT_EQ(QXAuthCodeViewController::captchaAddress("http://s", c.first, c.second), std::string("http://s/checkCode.ashx?") + c.tail);
}

TEST_F(LogonPagesTest, EveryTapOnTheCaptchaImageDrawsANewAddress)
{
    // Two draws make one address. Loading the page uses 3 and 1, which gives 1 / 4; the next
    // request uses 3 and 2, which gives 2 / 4.
    uint32_t draws[] = { 3, 1, 3, 2 };
    size_t next = 0;
    // Must be set before the page loads, since loading already asks for the first image. The
    // lambda refers to locals of this test, so the source has to be taken out again before they
    // go.
    QXAuthCodeViewController::setRandomSource([&] { return draws[next++ % 4]; });
    auto page = std::make_shared<QXAuthCodeViewController>();
    page->loadViewIfNeeded();
    EXPECT_EQ(page->lastImageAddress(), "http://127.0.0.1:9/checkCode.ashx?0.250000");
    page->getAuthCodeImage();
    EXPECT_EQ(page->lastImageAddress(), "http://127.0.0.1:9/checkCode.ashx?0.500000");
    // A line break is refused as text, so it cannot become part of the code.
    EXPECT_FALSE(page->textFieldShouldChangeCharactersInRange(*page->authCodeTextField(), TextRange {}, "\n"));
    QXAuthCodeViewController::setRandomSource(nullptr);
}

TEST_F(LogonPagesTest, FieldsAndBoxesFollowEachOther)
{
    auto logon = showLogon();
    auto& user = *m_session->currentUser();
    auto tenant = logon->tenantNameTextField();
    auto name = logon->userNameTextField();
    auto password = logon->passwordTextField();
    auto remember = logon->rememberMeCheckBox();
    auto autoLogon = logon->autoLogonCheckBox();

    name->setText("zhangwei");
    password->setText("secret");
    // A line break in the tenant field is refused and leaves the other fields alone. An accepted
    // character clears user name and password, since they belonged to the tenant typed before.
    EXPECT_FALSE(logon->textFieldShouldChangeCharactersInRange(*tenant, TextRange {}, "\n"));
    EXPECT_EQ(name->text(), "zhangwei");
    EXPECT_TRUE(logon->textFieldShouldChangeCharactersInRange(*tenant, TextRange {}, "q"));
    EXPECT_EQ(name->text(), "");
    EXPECT_EQ(password->text(), "");
    // Both boxes and both flags of the user start out set, so the first change tested below is an
    // unchecking.
    EXPECT_TRUE(remember->isChecked() && autoLogon->isChecked() && user.isRememberMe() && user.isAutoLogon());

    // Unchecking remember-me unchecks automatic log-on; checking automatic log-on checks
    // remember-me; checking remember-me or unchecking automatic log-on leaves the other alone.
    remember->setChecked(false);
    logon->rememberMeCheckBoxChange(*remember);
    EXPECT_FALSE(autoLogon->isChecked());
    EXPECT_FALSE(user.isAutoLogon());
    remember->setChecked(true);
    logon->rememberMeCheckBoxChange(*remember);
    EXPECT_FALSE(autoLogon->isChecked());
    autoLogon->setChecked(true);
    logon->autoLogonCheckBoxChange(*autoLogon);
    // Unchecks the box without calling its handler, which would also uncheck automatic log-on. The
    // next call then has to check remember-me by itself; before this step it was checked already
    // and would have proved nothing.
    remember->setChecked(false);
    logon->autoLogonCheckBoxChange(*autoLogon);
    EXPECT_TRUE(remember->isChecked());
    autoLogon->setChecked(false);
    logon->autoLogonCheckBoxChange(*autoLogon);
    EXPECT_TRUE(remember->isChecked());
    EXPECT_TRUE(user.isRememberMe());
}

TEST_F(LogonPagesTest, LayoutAndKeyboardMovesOnTheSmallScreen)
{
    auto logon = showLogon();
    EXPECT_EQ(logon->inputContentView()->frame(), Rect(10, 142, 300, 151));
    // The row labels and the servers label put their text in the middle of their height.
    size_t rowLabels = 0;
    // The labels are found by type among the subviews. The count checked after the loop matters,
    // because a loop that met no label would pass silently.
    for (auto& subview : logon->inputContentView()->subviews()) {
        if (auto label = std::dynamic_pointer_cast<QXLabel>(subview)) {
            EXPECT_EQ(label->verticalAlignment(), QXVerticalAlignmentMiddle) << label->text();
            ++rowLabels;
        }
    }
    EXPECT_EQ(rowLabels, 3u);
    EXPECT_EQ(logon->serversLabel()->verticalAlignment(), QXVerticalAlignmentMiddle);
    EXPECT_EQ(logon->rememberMeCheckBox()->frame().y(), 309);
    EXPECT_EQ(logon->logOnButton()->frame().y(), 350);
    // The gap of 10 grows with the screen height relative to 480: 10 * 568 / 480 is about 11.83,
    // so the button starts near 411.83. The fraction is why this one is compared with a tolerance.
    EXPECT_NEAR(logon->experienceButton()->frame().y(), 400 + 10 * 568.0 / 480, 1e-9);

    // Stands in for the system by posting the notification with the keyboard's final frame, at the
    // bottom of a 320 by 568 screen, and then lets half a second pass so that the move is finished
    // before frames are read.
    auto keyboard = [&](double height) {
        Value end = Value::dictionary({ { "x", 0 }, { "y", 568 - height }, { "width", 320 }, { "height", height } });
        NotificationCenter::defaultCenter().postValue(Keyboard::willShowNotification, Value(),
            Value::dictionary({ { Keyboard::frameEndKey, end } }));
        RunLoop::main().advance(0.5);
    };
    // The keyboard's top edge is at 568 - 216 = 352 and the log-on button settles 52 above it, at
    // 300. The input box ends at 142 + 151 = 293, still above the button, so it stays.
    keyboard(216);
    EXPECT_EQ(logon->logOnButton()->frame().y(), 300);
    EXPECT_EQ(logon->inputContentView()->frame().y(), 142);
    logon->hiddenKeyboard();
    RunLoop::main().advance(0.5);
    // Now the top edge is at 315 and the button goes to 263. The input box would reach down to 293
    // and be covered, so it moves up by 30 to 112 and ends exactly at 263.
    keyboard(253);
    EXPECT_EQ(logon->logOnButton()->frame().y(), 263);
    EXPECT_EQ(logon->inputContentView()->frame().y(), 112);
    // Hiding must bring both views back to their resting places, including the input box that only
    // the taller keyboard moved.
    logon->hiddenKeyboard();
    RunLoop::main().advance(0.5);
    EXPECT_EQ(logon->logOnButton()->frame().y(), 350);
    EXPECT_EQ(logon->inputContentView()->frame().y(), 142);
}

TEST_F(LogonPagesTest, PickersLeaveOutWhatTheFieldsHoldAndDeletionsRewriteTheRecord)
{
    // The record holds the users twice: usersMap goes from tenant to user to password, while
    // usersList keeps a flat entry with the check-box flags. A deletion has to change both.
    Value record = Value::fromJSON(R"({"usersMap":{"acme":{"li":"","wu":"pw"},"beta":{"zhao":""}},
        "usersList":[{"tenantName":"acme","userName":"li","isRememberMe":true,"passWord":"","isAutoLogon":false},
                     {"tenantName":"acme","userName":"wu","isRememberMe":true,"passWord":"pw","isAutoLogon":true},
                     {"tenantName":"beta","userName":"zhao","isRememberMe":true,"passWord":"","isAutoLogon":false}],
        "urlMap":{"currentUrlDic":{"name":"默认服务器","url":"http://a"},
                  "urlDicList":[{"name":"默认服务器","url":"http://a"},{"name":"B","url":"http://b"}]}})");
    m_session->setRememberedUserDic(record);
    m_session->setBaseUrl(Value("http://a"));
    auto logon = showLogon();
    auto table = logon->selectTableView();

    logon->tenantNameTextField()->setText("acme");
    logon->showSelectTableView(*logon->serversButton());
    EXPECT_EQ(logon->dataSourceArray().count(), 2u); // the add-server row and "B"
    EXPECT_EQ(logon->dataSourceArray().at(1)["name"].stringValue(), "B");

    // A bare button with a tag is enough to open these lists: tag 0 asks for the tenants and tag 1
    // for the users of the tenant in the field.
    Button tenantArrow;
    tenantArrow.setTag(0);
    logon->showSelectTableView(tenantArrow);
    // "acme" is in the tenant field, so only "beta" is offered.
    EXPECT_EQ(logon->dataSourceArray().toJSON(), R"(["beta"])");

    Button userArrow;
    userArrow.setTag(1);
    logon->showSelectTableView(userArrow);
    // The user field is empty, so both users of "acme" appear and none from "beta".
    EXPECT_EQ(logon->dataSourceArray().count(), 2u);
    RunLoop::main().advance(0.5);
    m_window->layoutIfNeeded();
    // The list has grown to its full height by now: two rows of 40.
    EXPECT_EQ(table->frame().height(), 2 * 40);
    // Both rows are laid out once the list has grown, and a touch on a row's delete button reaches
    // the button, not the row under it.
    ASSERT_EQ(table->visibleCells().size(), 2u);
    for (auto& cell : table->visibleCells()) {
        auto button = std::static_pointer_cast<QXUsersListTableViewCell>(cell)->deleteButton();
        ASSERT_TRUE(button);
        EXPECT_EQ(cell->hitTest(button->frame().center()), button);
    }
    // Picking "wu" fills the stored password and checks automatic log-on.
    long wuRow = logon->dataSourceArray().at(0).stringValue() == "wu" ? 0 : 1;
    // The row was looked up by name, so the test does not depend on the order in which the users
    // are listed. A pick also takes the list off the screen.
    logon->picker()->tableViewDidSelectRow(*table, IndexPath(wuRow, 0));
    EXPECT_EQ(logon->passwordTextField()->text(), "pw");
    EXPECT_TRUE(logon->autoLogonCheckBox()->isChecked());
    EXPECT_FALSE(table->superview());

    // Deleting both users of the tenant forgets the tenant and empties the tenant field.
    logon->userNameTextField()->setText({});
    // The user field was cleared first, so neither user is left out of the list. The list is shown
    // anew in both passes, and row 0, given by the button's tag, is whoever comes first then.
    for (int i = 0; i < 2; ++i) {
        logon->showSelectTableView(userArrow);
        Button deleteButton;
        deleteButton.setTag(0);
        logon->picker()->onDeleteUserButtonClicked(deleteButton);
    }
    // Read from disk to show that deletions are written through. The emptied "acme" is gone as a
    // key, not kept with an empty map, and "beta" is untouched.
    Value stored = QXRememberedUsersFile::read();
    EXPECT_EQ(stored["usersMap"].toJSON(), R"({"beta":{"zhao":""}})");
    EXPECT_EQ(stored["usersList"].count(), 1u);
    EXPECT_EQ(logon->tenantNameTextField()->text(), "");

    // Picking a server changes the current one in memory only.
    logon->showSelectTableView(*logon->serversButton());
    // Row 0 is the add-server row, so row 1 is "B", the one server besides the current one.
    logon->picker()->tableViewDidSelectRow(*table, IndexPath(1, 0));
    EXPECT_EQ(m_session->baseUrlText(), "http://b");
    EXPECT_TRUE(logon->baseUrlChanged());
    EXPECT_EQ(logon->serversLabel()->text(), "登录到：B");
    // The file was last written by the deletions above, so it still names the default server
    // although the session already uses "B".
    EXPECT_EQ(QXRememberedUsersFile::read()["urlMap"]["currentUrlDic"]["name"].stringValue(), "默认服务器");
}

TEST_F(LogonPagesTest, LongServerListScrollsAndNeitherTheAddRowNorTheDefaultServerCanBeDeleted)
{
    Value list = Value::array({ Value::dictionary({ { "name", "默认服务器" }, { "url", "http://a" } }) });
    for (const char* name : { "B", "C", "D", "E", "F" })
        list.append(Value::dictionary({ { "name", name }, { "url", std::string("http://") + name } }));
    // "B" is left out of the picker because currentUrlDic names it; the base URL from SetUp
    // matches no server in this list.
    Value record = Value::dictionary({ { "urlMap", Value::dictionary({ { "currentUrlDic", list.at(1) }, { "urlDicList", list } }) } });
    m_session->setRememberedUserDic(record);
    auto logon = showLogon();
    auto table = logon->selectTableView();

    logon->showSelectTableView(*logon->serversButton());
    RunLoop::main().advance(0.5);
    m_window->layoutIfNeeded();
    // The add-server row, the default server and C to F, without the current B: from five rows on
    // the list has a fixed height and scrolls.
    ASSERT_EQ(logon->dataSourceArray().count(), 6u);
    // The height is 150 * 568 / 480 = 177.5 and the list ends 30 above the bottom of the screen,
    // so it starts at 360.5. Six rows of 40 would need 240, hence the scrolling.
    EXPECT_EQ(table->frame(), Rect(10, 568 - 30 - 568.0 / 480 * 150, 300, 568.0 / 480 * 150));
    // A row counts as deletable only if its button really sits in the cell, so a button that
    // exists but was taken out of the cell does not count. A missing cell also gives false, so ask
    // only about rows in view.
    auto deletable = [&](long row) {
        auto cell = std::static_pointer_cast<QXUsersListTableViewCell>(table->cellForRow(IndexPath(row, 0)));
        return cell && cell->deleteButton() && cell->deleteButton()->superview().get() == cell.get();
    };
    EXPECT_FALSE(deletable(0));
    EXPECT_FALSE(deletable(1));
    EXPECT_TRUE(deletable(2));
    // Scrolled so that the cells come back for other rows, the default row still has no button.
    table->setContentOffset(Point(0, table->contentSize().height - table->frame().height()));
    // Laying out at both ends makes the table change its rows: at the bottom the first row is out
    // of view and the last one in, so on the way back row 0 may get a cell that carried a delete
    // button.
    m_window->layoutIfNeeded();
    table->setContentOffset(Point(0, 0));
    m_window->layoutIfNeeded();
    EXPECT_FALSE(deletable(0));
    EXPECT_FALSE(deletable(1));
}

TEST_F(LogonPagesTest, BadgeTextWidthAndApplicationIconNumber)
{
    auto logon = showLogon();
    auto badge = logon->allMessageNumLabel();
    // The width follows the text: 16 for one digit, 25 for two and 30 for "99+", which starts at
    // 100. The closing 3 checks that the badge shrinks again. The application icon gets the full
    // number, so 150 stays 150 there.
    struct Case {
        long count;
        const char* text;
        double width;
    } cases[] = { { 9, "9", 16 }, { 10, "10", 25 }, { 99, "99", 25 }, { 100, "99+", 30 }, { 150, "99+", 30 }, { 3, "3", 16 } };
    for (auto& c : cases) {
        logon->changeFocusIconWithPushNum(c.count);
        EXPECT_FALSE(badge->isHidden());
        EXPECT_EQ(badge->text(), c.text);
        EXPECT_EQ(badge->frame().width(), c.width);
        EXPECT_EQ(ApplicationIconBadge::shared().applicationIconBadgeNumber(), c.count);
    }
    // The icon badge is shared by the whole process, so the numbers set in the loop are cleared
    // before its history is compared.
    ApplicationIconBadge::shared().reset();
    ApplicationIconBadge::shared().setApplicationIconBadgeNumber(3);
    logon->changeFocusIconWithPushNum(0);
    EXPECT_TRUE(badge->isHidden());
    // The 3 is the test's own; a count of zero then sets the icon to 1 and after that to 0, and
    // both steps are part of the expected history.
    EXPECT_EQ(ApplicationIconBadge::shared().history(), (std::vector<long> { 3, 1, 0 }));
    // A negative count writes nothing to the icon, so the history stays as it was.
    logon->changeFocusIconWithPushNum(-5);
    EXPECT_EQ(ApplicationIconBadge::shared().history(), (std::vector<long> { 3, 1, 0 }));
}

} // namespace
