/*
 * Each test fills its own HookRegistry and invokes an operation for a chain of class names, then
 * checks which hooks ran around the original and in what order. A hook applies when its class is
 * in the chain and its operation matches. The tests also cover what a hook can read and write
 * through the Invocation, and what removing a hook does, both between calls and in the middle of
 * one.
 */
#include "platform/runtime/HookRegistry.h"

#include <gtest/gtest.h>

using qx::HookRegistry;

namespace {

// A chain lists the object's own class first and its base classes after it; baseChain is the tail
// of listChain, as for an object of the base class.
const std::vector<std::string> listChain { "QXFormListViewController", "QXBaseViewController", "UIViewController" };
const std::vector<std::string> baseChain { "QXBaseViewController", "UIViewController" };

} // namespace

TEST(HookRegistry, HooksRunInTheirDefinedOrderAroundTheOperation)
{
    HookRegistry registry;
    std::vector<std::string> calls;
    auto record = [&](std::string name) { return [&calls, name](HookRegistry::Invocation&) { calls.push_back(name); }; };
    // The marks before and after the original make the nesting visible in the list of calls.
    auto wrap = [&](std::string name) {
        return [&calls, name](HookRegistry::Invocation&, const std::function<void()>& original) {
            calls.push_back(name + "{");
            original();
            calls.push_back("}" + name);
        };
    };
    // An after hook is added first on purpose: the kind of hook decides its place before the order
    // of adding does. Among before and after hooks the earlier added runs first, whatever its
    // class, while a later instead hook wraps the earlier one, so instead2 encloses instead1.
    registry.addAfter("UIViewController", "viewDidLoad", record("after1"));
    registry.addBefore("UIViewController", "viewDidLoad", record("before1"));
    registry.addInstead("UIViewController", "viewDidLoad", wrap("instead1"));
    registry.addBefore("QXBaseViewController", "viewDidLoad", record("before2"));
    registry.addInstead("QXBaseViewController", "viewDidLoad", wrap("instead2"));
    registry.addAfter("QXBaseViewController", "viewDidLoad", record("after2"));
    registry.addBefore("QXFormListViewController", "viewWillAppear", record("other operation"));
    registry.addBefore("QXOtherViewController", "viewDidLoad", record("other class"));

    registry.invoke(listChain, "viewDidLoad", nullptr, [&] { calls.push_back("original"); });
    EXPECT_EQ(calls, (std::vector<std::string> { "before1", "before2", "instead2{", "instead1{", "original", "}instead1", "}instead2", "after1", "after2" }));
    EXPECT_TRUE(registry.hasHooks(baseChain, "viewDidLoad"));
    // The only viewWillAppear hook belongs to QXFormListViewController, which is not in baseChain.
    EXPECT_FALSE(registry.hasHooks(baseChain, "viewWillAppear"));
}

TEST(HookRegistry, SubclassHooksDoNotReachTheBaseClass)
{
    HookRegistry registry;
    int hooked = 0;
    int original = 0;
    registry.addBefore("QXFormListViewController", "viewDidLoad", [&](auto&) { ++hooked; });
    registry.invoke(baseChain, "viewDidLoad", nullptr, [&] { ++original; });
    registry.invoke(listChain, "viewDidLoad", nullptr, [&] { ++original; });
    // Both calls run the original, but only listChain contains the hooked class: one hook call,
    // two originals.
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(original, 2);
}

TEST(HookRegistry, InsteadHookMaySkipOrRepeatTheOriginalAndSeesArguments)
{
    HookRegistry registry;
    int original = 0;
    int object = 7;
    auto token = registry.addInstead("UIViewController", "viewWillAppear", [&](HookRegistry::Invocation& invocation, const auto& run) {
        EXPECT_EQ(invocation.object, &object);
        // The caller never sets className; invoke() fills it with the first name of the chain.
        EXPECT_EQ(invocation.className, "QXBaseViewController");
        EXPECT_EQ(invocation.operation, "viewWillAppear");
        // The cast needs the exact type stored, here the bool from the loop below, or it throws.
        // With true the original runs, with false it is skipped, so two calls leave the count at
        // 1.
        if (std::any_cast<bool>(invocation.arguments))
            run();
        invocation.result = std::string("hooked");
    });

    for (bool animated : { true, false }) {
        HookRegistry::Invocation invocation;
        invocation.object = &object;
        invocation.operation = "viewWillAppear";
        invocation.arguments = animated;
        registry.invoke(baseChain, invocation, [&] { ++original; });
        // The result that the hook wrote is read from the caller's own Invocation, so the hook
        // must work on that object and not on a copy.
        EXPECT_EQ(std::any_cast<std::string>(invocation.result), "hooked");
    }
    EXPECT_EQ(original, 1);

    registry.remove(token);
    registry.invoke(baseChain, "viewWillAppear", &object, [&] { ++original; });
    EXPECT_EQ(original, 2);
}

TEST(HookRegistry, HookRemovedDuringACallTakesEffectNextCall)
{
    HookRegistry registry;
    int second = 0;
    HookRegistry::Token secondToken = 0;
    // The token is captured by reference because the second hook does not exist yet. In the first
    // call the second hook still runs after its removal, giving 1; in the next call it is gone.
    // Removal at once would give 0, and no removal 2. The second call also removes a token that is
    // already gone.
    registry.addBefore("UIViewController", "viewDidLoad", [&](auto&) { registry.remove(secondToken); });
    secondToken = registry.addBefore("UIViewController", "viewDidLoad", [&](auto&) { ++second; });
    registry.invoke(baseChain, "viewDidLoad", nullptr, [] {});
    registry.invoke(baseChain, "viewDidLoad", nullptr, [] {});
    EXPECT_EQ(second, 1);
}
