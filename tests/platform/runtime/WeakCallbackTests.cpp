/*
 * Checks the helpers that bind a callback to one or more owners without keeping them alive.
 * Callbacks from weakCallback and weakLambda skip their body once an owner has gone, while those
 * from weakOrNull run it every time and hand it a null pointer in place of the owner. sharedFrom
 * and weakFrom turn a raw pointer into a shared or weak one. The tests make the owners with
 * make_shared, build the callback, read use_count to see that it took no ownership, then drop
 * owners and call again.
 */
#include "platform/runtime/WeakCallback.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// shared_from_this on this class gives a pointer to Base, so a helper handed a Screen* has to
// bring the result back down to Screen before it can call a member of Screen.
class Base : public std::enable_shared_from_this<Base> {
public:
    virtual ~Base() = default;
};

// A screen whose shared owner is known through its base, as every view controller's is.
class Screen : public Base {
public:
    // A raw this works here only once a shared_ptr owns the screen, because that is when the weak
    // pointer inside enable_shared_from_this is filled. A callback made in the constructor would
    // find no owner.
    std::function<void(int)> reloadLater() { return qx::weakCallback(this, &Screen::reload); }
    std::function<std::string(int)> titleLater()
    {
        // The lambda captures nothing and reaches the screen through self, so no raw this is left
        // inside it to dangle after the screen has gone.
        return qx::weakLambda(this, [](Screen& self, int row) { return self.m_name + " " + std::to_string(row); });
    }

    void reload(int row) { reloaded.push_back(row); }

    std::vector<int> reloaded;
    std::string m_name { "screen" };
};

} // namespace

TEST(WeakCallback, RunsWhileTheOwnerLivesAndNothingAfterwards)
{
    auto screen = std::make_shared<Screen>();
    auto reload = screen->reloadLater();
    auto title = screen->titleLater();
    int heard = 0;
    // The owner is given as a shared_ptr this time and must still be held weakly. Were it stored
    // as it came, the use_count below would be 2.
    auto fromShared = qx::weakLambda(screen, [&](Screen&, const std::string&) { ++heard; });
    std::weak_ptr<Screen> weakScreen = screen;
    auto fromWeak = qx::weakCallback(weakScreen, &Screen::reload);

    reload(3);
    fromWeak(4);
    fromShared("x");
    EXPECT_EQ(screen->reloaded, (std::vector<int> { 3, 4 }));
    EXPECT_EQ(title(7), "screen 7");
    EXPECT_EQ(heard, 1);

    // The callbacks hold the screen weakly: they neither keep it alive nor run once it has gone.
    EXPECT_EQ(screen.use_count(), 1);
    // This was the only strong reference, so the Screen is destroyed here. From now on only the
    // callbacks and the locals may be used, not screen.
    screen.reset();
    EXPECT_TRUE(weakScreen.expired());
    reload(5);
    fromWeak(6);
    fromShared("y");
    EXPECT_EQ(title(8), "");
    EXPECT_EQ(heard, 1);
}

TEST(WeakCallback, MadeBeforeAnyOwnerExistsNeverRuns)
{
    // An object on the stack has no shared_ptr, so the weak pointer in its base stays empty.
    // Making the callback does not throw; it simply finds its owner expired from the first call.
    Screen unowned;
    auto reload = unowned.reloadLater();
    reload(1);
    EXPECT_TRUE(unowned.reloaded.empty());
    EXPECT_TRUE(qx::weakFrom(&unowned).expired());
}

namespace {

// Without enable_shared_from_this a raw Panel pointer leads to no owner, so the tests pass a panel
// as a shared_ptr or weak_ptr.
class Panel {
public:
    std::vector<std::string> shown;
};

} // namespace

TEST(WeakCallback, WithTwoOwnersRunsOnlyWhileBothLive)
{
    struct Case {
        const char* name;
        bool screenLives;
        bool panelLives;
        bool runs;
    } cases[] = {
        { "both live", true, true, true },
        { "the screen has gone", false, true, false },
        { "the panel has gone", true, false, false },
        { "both have gone", false, false, false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = std::make_shared<Screen>();
        auto panel = std::make_shared<Panel>();
        std::weak_ptr<Panel> weakPanel = panel;
        // The body takes its owners first, in the order they are given, and the call's own
        // arguments after them. Its int result also decides what a skipped call answers.
        auto show = qx::weakLambda(screen.get(), weakPanel, [](Screen& self, Panel& shownOn, int row) {
            shownOn.shown.push_back(self.m_name);
            self.reload(row);
            return row * 2;
        });
        // Neither owner is kept alive by the callback.
        EXPECT_EQ(screen.use_count(), 1);
        EXPECT_EQ(panel.use_count(), 1);
        // These copies come after the use_count checks, since each raises its count to 2. They
        // also mean that an owner goes only when both of its pointers are reset, as the branches
        // below do.
        auto keptPanel = panel;
        auto keptScreen = screen;
        if (!c.screenLives) {
            screen.reset();
            keptScreen.reset();
        }
        if (!c.panelLives) {
            panel.reset();
            keptPanel.reset();
        }
        // With both alive the body answers 4 * 2 = 8; if it is skipped the call answers the
        // default int, 0.
        EXPECT_EQ(show(4), c.runs ? 8 : 0) << "a body that answers a value answers its default when it does not run";
        if (c.screenLives) {
            // A surviving owner must be untouched when the other has gone, which shows that both
            // are checked before the body starts and not as each one is used.
            EXPECT_EQ(keptScreen->reloaded, c.runs ? std::vector<int> { 4 } : std::vector<int> {});
        }
        if (c.panelLives) {
            EXPECT_EQ(keptPanel->shown.size(), c.runs ? 1u : 0u);
        }
    }
}

TEST(WeakCallback, WeakOrNullRunsEveryTimeWithTheOwnerOrNull)
{
    auto screen = std::make_shared<Screen>();
    std::vector<std::string> heard;
    // self arrives as a shared_ptr that may be null, so the body tests it before each use.
    auto answer = qx::weakOrNull(screen.get(), [&heard](const std::shared_ptr<Screen>& self, int row) {
        heard.push_back(self ? self->m_name + " " + std::to_string(row) : "gone " + std::to_string(row));
        if (self)
            self->reload(row);
    });
    EXPECT_EQ(screen.use_count(), 1) << "the callback holds its owner weakly";
    answer(1);
    std::weak_ptr<Screen> weakScreen = screen;
    screen.reset();
    EXPECT_TRUE(weakScreen.expired());
    answer(2);
    EXPECT_EQ(heard, (std::vector<std::string> { "screen 1", "gone 2" }));

    // Made before any shared owner exists, it runs with none.
    Screen unowned;
    int runs = 0;
    // The body adds 10 with an owner and 1 without, so a total of 1 proves that it ran exactly
    // once and had none.
    auto early = qx::weakOrNull(&unowned, [&runs](const std::shared_ptr<Screen>& self) { runs += self ? 10 : 1; });
    early();
    EXPECT_EQ(runs, 1);
}

TEST(WeakCallback, SharedFromGivesTheOwnersOwnClass)
{
    auto screen = std::make_shared<Screen>();
    Screen* raw = screen.get();
    std::shared_ptr<Screen> self = qx::sharedFrom(raw);
    EXPECT_EQ(self, screen);
    // screen and self make two. A second, separate owner of the same object would leave this count
    // at 1 and delete the screen twice.
    EXPECT_EQ(screen.use_count(), 2) << "it shares the one owner";
    const Screen* constant = raw;
    std::shared_ptr<const Screen> constSelf = qx::sharedFrom(constant);
    EXPECT_EQ(constSelf.get(), raw);
    Screen unowned;
    // An unowned object makes sharedFrom throw, whereas weakFrom answers an expired pointer for
    // it.
    EXPECT_THROW(qx::sharedFrom(&unowned), std::bad_weak_ptr);
}

namespace {

class Item {
public:
    std::string text { "item" };
};

} // namespace

// Three owners of three kinds (raw, shared, weak): the body runs only while every one lives, and
// none of them is kept alive by the callback.
TEST(WeakCallback, WithThreeOwnersRunsOnlyWhileAllLive)
{
    struct Case {
        const char* name;
        bool screenLives;
        bool panelLives;
        bool itemLives;
        bool runs;
    } cases[] = {
        { "all live", true, true, true, true },
        { "the screen has gone", false, true, true, false },
        { "the panel has gone", true, false, true, false },
        { "the item has gone", true, true, false, false },
        { "all have gone", false, false, false, false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = std::make_shared<Screen>();
        auto panel = std::make_shared<Panel>();
        auto item = std::make_shared<Item>();
        std::weak_ptr<Item> weakItem = item;
        auto show = qx::weakLambda(screen.get(), panel, weakItem, [](Screen& self, Panel& shownOn, const Item& shown, int row) {
            shownOn.shown.push_back(shown.text);
            self.reload(row);
            return shown.text + " " + std::to_string(row);
        });
        EXPECT_EQ(screen.use_count(), 1);
        EXPECT_EQ(panel.use_count(), 1);
        EXPECT_EQ(item.use_count(), 1);
        // No copies are kept here: a reset pointer is null, so the checks below look only at the
        // owners that still live.
        if (!c.screenLives)
            screen.reset();
        if (!c.panelLives)
            panel.reset();
        if (!c.itemLives)
            item.reset();
        EXPECT_EQ(show(4), c.runs ? "item 4" : "");
        if (screen) {
            EXPECT_EQ(screen->reloaded, c.runs ? std::vector<int> { 4 } : std::vector<int> {});
        }
        if (panel) {
            EXPECT_EQ(panel->shown.size(), c.runs ? 1u : 0u);
        }
    }
}

// With two owners the body runs every time with each owner that lives and a null pointer for each
// that has gone, so each part of the work happens exactly while its own owner lives.
TEST(WeakCallback, WeakOrNullWithTwoOwnersGivesEachOrNull)
{
    struct Case {
        const char* name;
        bool screenLives;
        bool itemLives;
        const char* heard;
    } cases[] = {
        { "both live", true, true, "screen item" },
        { "the screen has gone", false, true, "- item" },
        { "the item has gone", true, false, "screen -" },
        { "both have gone", false, false, "- -" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = std::make_shared<Screen>();
        auto item = std::make_shared<Item>();
        std::vector<std::string> heard;
        auto answer = qx::weakOrNull(screen.get(), std::weak_ptr<Item>(item),
            [&heard](const std::shared_ptr<Screen>& self, const std::shared_ptr<Item>& shown, int row) {
                heard.push_back((self ? self->m_name : "-") + " " + (shown ? shown->text : "-"));
                if (self)
                    self->reload(row);
                return row + 1;
            });
        EXPECT_EQ(screen.use_count(), 1);
        EXPECT_EQ(item.use_count(), 1);
        if (!c.screenLives)
            screen.reset();
        if (!c.itemLives)
            item.reset();
        // The answer is 2 + 1 = 3 in all four cases; a skipped body would have given 0.
        EXPECT_EQ(answer(2), 3) << "the body runs, and answers, whoever has gone";
        EXPECT_EQ(heard, std::vector<std::string> { c.heard });
        if (screen) {
            // The screen hears row 2 even when the item has gone, unlike with weakLambda, where
            // one lost owner stops everything.
            EXPECT_EQ(screen->reloaded, std::vector<int> { 2 });
        }
    }
}
