#include "platform/runtime/WeakCallback.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

class Base : public std::enable_shared_from_this<Base> {
public:
    virtual ~Base() = default;
};

// A screen whose shared owner is known through its base, as every view controller's is.
class Screen : public Base {
public:
    std::function<void(int)> reloadLater() { return qx::weakCallback(this, &Screen::reload); }
    std::function<std::string(int)> titleLater()
    {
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
    Screen unowned;
    auto reload = unowned.reloadLater();
    reload(1);
    EXPECT_TRUE(unowned.reloaded.empty());
    EXPECT_TRUE(qx::weakFrom(&unowned).expired());
}
