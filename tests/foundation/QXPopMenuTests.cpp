/*
 * Checks a popup menu of which one at most is open, reachable through a global current(). Showing
 * a menu replaces the open one, and a tap on an entry or outside closes it. The tests hold on to
 * the returned menu so they can look at it after it has left the window.
 */
#include "tests/platform/ui/UITestSupport.h"

#include "foundation/QXPopMenu.h"
#include "platform/ui/Button.h"

using namespace qx;

namespace {

class QXPopMenuTest : public UITest {
protected:
    void TearDown() override
    {
        // The open menu is global, so one left behind by a failed test would reach the next.
        QXPopMenu::dismissMenu();
        UITest::TearDown();
    }
};

} // namespace

TEST_F(QXPopMenuTest, EntryTapClosesTheMenuThenRunsItsAction)
{
    std::vector<std::string> calls;
    auto menu = QXPopMenu::showMenuInView(*m_window, Rect(300, 34, 0, 30),
        { { "开始所有", "icon_menu_start", [&] { calls.push_back("start:" + std::to_string(QXPopMenu::current() != nullptr)); } },
            { "暂停所有", "icon_menu_pause", [&] { calls.push_back("pause"); } } });
    ASSERT_EQ(QXPopMenu::current(), menu);
    m_window->layoutNow();
    // Under the point, kept inside the window.
    Rect panel = menu->panel()->frame();
    // The anchor starts at y 34 and is 30 high, so the panel begins at its lower edge, 64.
    EXPECT_EQ(panel.y(), 64);
    EXPECT_LE(panel.x() + panel.width(), m_window->bounds().width());
    EXPECT_EQ(menu->itemButtons()[1]->currentTitle(), "暂停所有");

    m_window->tapView(*menu->itemButtons()[0]);
    // The 0 shows that the menu was already gone when the action ran.
    EXPECT_EQ(calls, std::vector<std::string> { "start:0" });
    EXPECT_FALSE(QXPopMenu::current());
    EXPECT_FALSE(menu->superview());
}

TEST_F(QXPopMenuTest, TapOutsideClosesWithoutActionAndANewMenuReplacesTheOld)
{
    int calls = 0;
    auto first = QXPopMenu::showMenuInView(*m_window, Rect(300, 34, 0, 30), { { "删除所有", "icon_menu_delete_all", [&] { ++calls; } } });
    auto second = QXPopMenu::showMenuInView(*m_window, Rect(300, 34, 0, 30), { { "批量删除", "icon_menu_delete", [&] { ++calls; } } });
    EXPECT_FALSE(first->superview());
    m_window->layoutNow();
    m_window->tap(Point(20, 400));
    // Neither being replaced nor a tap outside may run an entry's action.
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(QXPopMenu::current());
    EXPECT_FALSE(second->superview());
}
