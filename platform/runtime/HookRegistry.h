#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// Operation hooks: code that runs before, after or instead of an operation of a class and of all its
// subclasses, registered once at start-up by class name and operation name.
//
// A class that offers a hook point runs its operation through invoke(), passing its class chain
// (most derived first), so a hook registered for a base class reaches every subclass.
//
// Order, when several hooks match one call:
// - before hooks run in registration order, then the instead chain, then after hooks in
//   registration order;
// - instead hooks wrap one another: the one registered last runs first, and the original it is
//   given runs the one registered before it, down to the operation itself. A hook that does not
//   call its original skips the operation and the hooks inside it;
// - a hook added or removed while a call is running takes effect from the next call.
class HookRegistry {
public:
    struct Invocation {
        // The object whose operation runs.
        void* object { nullptr };
        // The object's most derived class, kept by the invocation itself: a class's name is made
        // when asked for, and a view of it would outlive the text. The operation's name is one of
        // the hook point's own constants.
        std::string className;
        std::string_view operation;
        // The operation's arguments and result, as the hook point documents them.
        std::any arguments;
        std::any result;
    };

    using Hook = std::function<void(Invocation&)>;
    using InsteadHook = std::function<void(Invocation&, const std::function<void()>& original)>;
    // Identifies one registration; 0 is never issued.
    using Token = uint64_t;

    static HookRegistry& shared();

    HookRegistry() = default;
    HookRegistry(const HookRegistry&) = delete;
    HookRegistry& operator=(const HookRegistry&) = delete;

    Token addBefore(std::string className, std::string operation, Hook);
    Token addAfter(std::string className, std::string operation, Hook);
    Token addInstead(std::string className, std::string operation, InsteadHook);
    void remove(Token);
    void removeAll();

    // Whether any hook is registered for the operation of one of the classes.
    bool hasHooks(const std::vector<std::string>& classChain, std::string_view operation) const;

    // Runs the operation with the hooks that apply to it. The original runs the operation itself
    // (reading its arguments from, and leaving its result in, the invocation if it has any).
    void invoke(const std::vector<std::string>& classChain, Invocation&, const std::function<void()>& original) const;
    void invoke(const std::vector<std::string>& classChain, std::string_view operation, void* object,
        const std::function<void()>& original) const;

private:
    enum class Kind {
        Before,
        After,
        Instead,
    };
    struct Entry {
        Token token;
        Kind kind;
        std::string className;
        std::string operation;
        Hook hook;
        InsteadHook instead;
    };

    Token add(Entry);
    std::vector<std::shared_ptr<const Entry>> matching(const std::vector<std::string>& classChain, std::string_view operation) const;

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<const Entry>> m_entries;
    Token m_nextToken { 1 };
};

} // namespace qx
