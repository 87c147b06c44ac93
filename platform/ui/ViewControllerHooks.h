#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace qx {

class ViewController;

// The operations of the screen classes that the method-interception facility can wrap. The base
// operation of each runs the hooks, so a subclass override that calls the base operation triggers
// them at that point, as the platform's interception does.
enum class ViewControllerOperation {
    ViewDidLoad,
    ViewWillAppear,
    ViewDidAppear,
    ViewWillDisappear,
    ViewDidDisappear,
    DismissViewController,
    PresentViewController,
    SetTitle,
    // Navigation controllers only.
    PushViewController,
    PopViewController,
};

enum class HookPosition {
    Before,
    After,
};

using ViewControllerHook = std::function<void(ViewController&)>;

// The operation's name in the hook registry (HookRegistry), where hooks for every screen of a class
// and its subclasses are registered: "viewDidLoad", "viewDidAppear", "dismissViewControllerAnimated",
// "popViewControllerAnimated" and so on, by the member names.
const char* operationName(ViewControllerOperation);

// Hooks of one screen, beside the registry's hooks by class.
class ViewControllerHooks {
public:

    uint64_t add(ViewControllerOperation, HookPosition, ViewControllerHook);
    void remove(uint64_t);
    void removeAll();
    void run(ViewControllerOperation, HookPosition, ViewController&) const;
    bool isEmpty() const { return m_hooks.empty(); }

private:
    struct Entry {
        uint64_t id;
        ViewControllerOperation operation;
        HookPosition position;
        ViewControllerHook hook;
    };
    std::vector<Entry> m_hooks;
    uint64_t m_nextId { 1 };
};

} // namespace qx
