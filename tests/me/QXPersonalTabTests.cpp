// The personal tab: its rows for users with one and with several positions, its header at the
// phone widths, the portrait from the server, and what a scanned code opens.

#include "PersonalTestSupport.h"

#include "attachments/QXAttachmentsModel.h"
#include "foundation/QXImageView.h"
#include "me/QXChangePositionViewController.h"
#include "me/QXMeListDataModel.h"
#include "me/QXMeListTableViewCell.h"
#include "me/QXMeViewController.h"
#include "me/QXPortraitHeaderView.h"
#include "me/QXWebViewController.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "tests/JoinedText.h"

#include <cmath>

using namespace qx;
using testtext::joinedText;

namespace {

// Logs a demo user on, shows the personal tab and checks what it builds and where its taps lead.
// Most tests go through openTab, which puts the controller in a navigation stack and lets pending
// work settle; the header test builds the controller by itself, because it needs another screen
// width for each case. Taps and scans are made by calling the controller's own methods, and the
// outcome is read from the navigation controller's top or presented screen. The screen size is
// shared by the tests, so TearDown puts it back.
class PersonalTabTest : public PersonalPageTest {
protected:
    std::shared_ptr<QXMeViewController> openTab()
    {
        auto tab = showInStack(std::make_shared<QXMeViewController>());
        settle();
        return tab;
    }
    void TearDown() override
    {
        // The main screen outlives a test; left at 414 points, it would change the frames that
        // later tests expect, such as the 320-point header.
        Screen::mainScreen().setSize(Size(320, 568));
        PersonalPageTest::TearDown();
    }
};

} // namespace

TEST_F(PersonalTabTest, RowsFollowTheNumberOfPositions)
{
    struct Case {
        const char* name;
        int positions;
        bool opensSwitch;
    } cases[] = { { "one position", 1, false }, { "no position list", 0, false }, { "three positions", 3, true } };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        logOnUser();
        Value positions = Value::array();
        for (int i = 0; i < c.positions; ++i)
            positions.append(Value::dictionary({ { "PositionId", joinedText("P", i) }, { "PositionName", joinedText("部门", i, "-岗位") } }));
        // With no positions a null Value is stored instead of an empty array, so this case covers
        // a user whose list is missing.
        session->currentUser()->setPositionsArray(c.positions ? positions : Value());
        auto tab = openTab();

        std::vector<std::string> titles;
        // Separators are written as "-", so one comparison checks the titles, their order and the
        // grouping.
        for (auto& row : tab->rows())
            titles.push_back(row->isForSeparator() ? "-" : row->title().stringValue());
        EXPECT_EQ(titles, (std::vector<std::string> { "-", "销售部-销售经理", "我的顾问", "-", "签到", "-", "扫一扫", "-", "设置" }));
        EXPECT_EQ(tab->rows()[1]->showDetails(), c.opensSwitch);
        // Row 2 closes its group because a separator follows at index 3; row 1 still has row 2
        // below it.
        EXPECT_TRUE(tab->rows()[2]->lastInGroup());
        EXPECT_FALSE(tab->rows()[1]->lastInGroup());

        auto cell = std::dynamic_pointer_cast<QXMeListTableViewCell>(row(*tab->customTableView(), 1));
        ASSERT_TRUE(cell);
        auto label = std::dynamic_pointer_cast<Label>(cell->rightView());
        // The left side is also false when the cell has no label at all, so one line covers both
        // kinds of user.
        EXPECT_EQ(label && label->text() == "切换岗位", c.opensSwitch);
        EXPECT_EQ(cell->accessoryType() == TableViewCellAccessoryType::DisclosureIndicator, c.opensSwitch);
        // The line starts at 60 and runs to the right edge of the 320-point screen (60 + 260); its
        // lower edge is at 45 (44.5 + 0.5).
        EXPECT_EQ(cell->line()->frame(), Rect(60, 44.5, 260, 0.5));

        tab->tableViewDidSelectRow(*tab->customTableView(), IndexPath(1, 0));
        settle();
        auto list = std::dynamic_pointer_cast<QXChangePositionViewController>(m_navigation->topViewController());
        EXPECT_EQ(bool(list), c.opensSwitch);
        if (list) {
            EXPECT_EQ(list->title(), "岗位切换");
            EXPECT_EQ(dataSourceArray(*list).count(), 3u);
        }
        m_root->dismissViewControllerAnimated(false);
        settle();
    }
}

TEST_F(PersonalTabTest, HeaderFollowsTheScreenWidth)
{
    // The header is 35/64 of the width and the portrait three quarters of what remains after 45
    // points: 320 gives 175, then (175 - 45) * 3 / 4 = 97.5. The button reaches past the right
    // edge at each width, at 320 by 10 points (250 + 80 = 330).
    struct Case {
        double width;
        double headerHeight;
        double portrait;
        Rect button;
    } cases[] = {
        { 320, 175, 97.5, Rect(250, 40, 80, 20) },
        { 375, 375.0 * 35 / 64, (375.0 * 35 / 64 - 45) * 3 / 4, Rect(297.5, 40, 90, 25) },
        { 414, 414.0 * 35 / 64, (414.0 * 35 / 64 - 45) * 3 / 4, Rect(338, 40, 90, 28) },
    };
    logOnUser();
    for (auto& c : cases) {
        SCOPED_TRACE(c.width);
        // The size is set before the controller exists, so whatever it reads from the screen while
        // building its views is already this case's width.
        Screen::mainScreen().setSize(Size(c.width, 568));
        auto tab = std::make_shared<QXMeViewController>();
        tab->view()->setFrame(Rect(0, 0, c.width, 568));
        tab->loadViewIfNeeded();
        tab->viewDidLoad();
        EXPECT_DOUBLE_EQ(tab->headerView()->frame().height(), c.headerHeight);
        EXPECT_DOUBLE_EQ(tab->headerView()->portraitImageView()->frame().width(), c.portrait);
        EXPECT_EQ(tab->editUserMessageButton()->frame(), c.button);
        EXPECT_DOUBLE_EQ(tab->customTableView()->contentInset().top, c.headerHeight);
        // The name's whole line shows: as high as a line of its font, between the portrait and the
        // header's end, which clips it.
        auto& name = *tab->headerView()->nameLabel();
        EXPECT_EQ(name.text(), "张伟 ");
        EXPECT_GE(name.frame().height(), std::ceil(name.font().lineHeight()));
        EXPECT_LE(name.frame().maxY(), c.headerHeight);
        EXPECT_GE(name.frame().y(), tab->headerView()->portraitImageView()->frame().maxY());
    }
}

TEST_F(PersonalTabTest, PulledDownTheHeaderStretchesToTheTopOfTheList)
{
    logOnUser();
    auto tab = openTab();
    auto table = tab->customTableView();
    // This is the resting position: the top inset equals the header's height, 175.
    table->setContentOffset(Point(0, -175));
    EXPECT_EQ(tab->headerView()->frame(), Rect(0, -175, 320, 175));
    // Pulled 85 points further, the header grows by the same 85 to 260, and its lower edge stays
    // at 0, where the rows begin.
    table->setContentOffset(Point(0, -260));
    EXPECT_EQ(tab->headerView()->frame(), Rect(0, -260, 320, 260));
    // Scrolled up past the resting position, the header keeps its natural frame and moves away
    // with the content instead of shrinking.
    table->setContentOffset(Point(0, -40));
    EXPECT_EQ(tab->headerView()->frame(), Rect(0, -175, 320, 175));
}

TEST_F(PersonalTabTest, PortraitComesFromTheServerOrFallsBackByGender)
{
    logOnUser();
    auto tab = openTab();
    // The attachment arrives asynchronously, and the next line dereferences it, so the test stops
    // here if it never comes.
    ASSERT_TRUE(waitFor([&] { return tab->userPortraitImageAttachment() != nullptr; }));
    EXPECT_EQ(tab->userPortraitImageAttachment()->remoteFileName().stringValue(), "c23bd90d-ef2e-5c54-a5bb-98daec41052e");
    tab->userPortraitImageTap();
    settle();
    EXPECT_TRUE(m_navigation->presentedViewController());
}

TEST_F(PersonalTabTest, UserWithoutPortraitShowsTheDefaultAndTheTapOpensNothing)
{
    logOnUser("lina");
    // The expected default picture depends on the gender, so this is checked first.
    EXPECT_EQ(session->currentUser()->gender().stringValue(), "female");
    auto tab = openTab();
    ASSERT_TRUE(waitFor([&] { return !tab->headerView()->portraitImageView()->image().isNull(); }));
    EXPECT_FALSE(tab->userPortraitImageAttachment());
    // The encoded bytes are compared, so the two images need not be the same object.
    EXPECT_EQ(tab->headerView()->portraitImageView()->image().pngData(), ImageCatalog::named("icon_user_portrait_female").pngData());
    tab->userPortraitImageTap();
    settle();
    EXPECT_FALSE(m_navigation->presentedViewController());
}

TEST_F(PersonalTabTest, OnlyWebAddressesOpenAsPages)
{
    struct Case {
        const char* text;
        bool opensPage;
    } cases[] = {
        { "http://www.example.com/a?b=1", true },
        { "HTTPS://example.com", true },
        { "javascript:alert('http')", false },
        { "file:///etc/passwd#http", false },
        { "qxbpm://open?next=http://x", false },
        { "text that mentions http somewhere", false },
        { "http://", false },
    };
    logOnUser();
    auto tab = openTab();
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        tab->showScanResult(c.text);
        settle();
        auto page = std::dynamic_pointer_cast<QXWebViewController>(m_navigation->topViewController());
        EXPECT_EQ(bool(page), c.opensPage);
        auto alert = alertTitled("扫描结果");
        // Text that is not opened must appear unchanged in the alert; for an opened page no alert
        // may show it.
        EXPECT_EQ(!c.opensPage, alert && alert->message() == c.text);
        if (page) {
            EXPECT_EQ(page->url().stringValue(), c.text);
            // One tab serves all the cases, so a page left on top would be taken for the next
            // case's result.
            m_navigation->popViewControllerAnimated(false);
        }
        if (alert)
            alert->dismissWithClickedButtonIndex(0, false);
        settle();
    }
}
