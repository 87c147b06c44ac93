#pragma once

#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace qx {

// Callbacks that hold their owner (a screen, a view, a model) weakly: they run only while the owner
// lives, so a request or timer that ends after its screen has gone does nothing.

// A weak pointer of the owner's own class, for an object whose shared owner is known through
// enable_shared_from_this on one of its bases. Empty while no shared pointer owns the object (in its
// constructor or destructor), so a callback made then never runs.
template <typename T>
std::weak_ptr<T> weakFrom(T* owner)
{
    if (auto shared = owner->weak_from_this().lock())
        return std::static_pointer_cast<T>(std::move(shared));
    return {};
}

template <typename T>
std::weak_ptr<T> weakFrom(const std::shared_ptr<T>& owner)
{
    return owner;
}

namespace detail {

    template <typename T, typename Body>
    auto weakBody(std::weak_ptr<T> weakOwner, Body body)
    {
        // Not mutable: the callback may be held and called as a constant, as a copy inside another
        // callback is.
        return [weakOwner = std::move(weakOwner), body = std::move(body)](auto&&... args) {
            using Result = std::invoke_result_t<const Body&, T&, decltype(args)...>;
            if (auto owner = weakOwner.lock())
                return std::invoke(body, *owner, std::forward<decltype(args)>(args)...);
            if constexpr (!std::is_void_v<Result>)
                return Result {};
        };
    }

} // namespace detail

// `weakLambda(this, [](X& self, int row) { ... })`: a callback that calls the body with its owner
// and its own arguments while the owner lives. A body that answers a value answers the value's
// default once the owner is gone.
template <typename T, typename Body>
auto weakLambda(T* owner, Body body)
{
    return detail::weakBody(weakFrom(owner), std::move(body));
}

template <typename T, typename Body>
auto weakLambda(const std::shared_ptr<T>& owner, Body body)
{
    return detail::weakBody(std::weak_ptr<T>(owner), std::move(body));
}

template <typename T, typename Body>
auto weakLambda(const std::weak_ptr<T>& owner, Body body)
{
    return detail::weakBody(owner, std::move(body));
}

namespace detail {

    template <typename Owner>
    struct OwnerOf;
    template <typename T>
    struct OwnerOf<T*> {
        using type = T;
    };
    template <typename T>
    struct OwnerOf<std::shared_ptr<T>> {
        using type = T;
    };
    template <typename T>
    struct OwnerOf<std::weak_ptr<T>> {
        using type = T;
    };

} // namespace detail

namespace detail {

    template <typename T>
    std::weak_ptr<T> weakOf(T* owner)
    {
        return weakFrom(owner);
    }
    template <typename T>
    std::weak_ptr<T> weakOf(const std::shared_ptr<T>& owner)
    {
        return owner;
    }
    template <typename T>
    std::weak_ptr<T> weakOf(const std::weak_ptr<T>& owner)
    {
        return owner;
    }

} // namespace detail

namespace detail {

    // A callback that locks every owner and calls the body with all of them while all live.
    template <typename Body, typename... Owners>
    auto whileAllLive(std::tuple<std::weak_ptr<Owners>...> weakOwners, Body body)
    {
        return [weakOwners = std::move(weakOwners), body = std::move(body)](auto&&... args) {
            using Result = std::invoke_result_t<const Body&, Owners&..., decltype(args)...>;
            auto owners = std::apply([](const auto&... weak) { return std::tuple(weak.lock()...); }, weakOwners);
            if (std::apply([](const auto&... owner) { return (static_cast<bool>(owner) && ...); }, owners)) {
                return std::apply(
                    [&](auto&... owner) -> Result { return std::invoke(body, *owner..., std::forward<decltype(args)>(args)...); }, owners);
            }
            if constexpr (!std::is_void_v<Result>)
                return Result {};
        };
    }

    // A callback that calls the body every time with each owner, or a null pointer for one that has
    // gone.
    template <typename Body, typename... Owners>
    auto withEachOrNull(std::tuple<std::weak_ptr<Owners>...> weakOwners, Body body)
    {
        return [weakOwners = std::move(weakOwners), body = std::move(body)](auto&&... args) {
            auto owners = std::apply([](const auto&... weak) { return std::tuple(weak.lock()...); }, weakOwners);
            return std::apply(
                [&](auto&... owner) -> decltype(auto) { return std::invoke(body, owner..., std::forward<decltype(args)>(args)...); }, owners);
        };
    }

    // Calls `make` with the weak pointers of all of `args` but the last, in a tuple, and the last.
    template <typename Make, typename Args, size_t... Owner>
    auto splitOwnersFromBody(Make make, const Args& args, std::index_sequence<Owner...>)
    {
        return make(std::tuple(weakOf(std::get<Owner>(args))...), std::get<sizeof...(Owner)>(args));
    }

} // namespace detail

// `weakLambda(this, panel, [](X& self, Panel& panel, const std::string& text) { ... })`: a callback
// with two or more owners (each a raw, shared or weak pointer) that calls the body with all of them
// and its own arguments while all live, and does nothing once any has gone. Use it for the further
// object a body needs besides its owner (the item a reused row shows, a button to enable again).
template <typename... OwnersAndBody>
requires(sizeof...(OwnersAndBody) >= 3)
auto weakLambda(const OwnersAndBody&... ownersAndBody)
{
    return detail::splitOwnersFromBody([](auto owners, auto body) { return detail::whileAllLive(std::move(owners), std::move(body)); },
        std::forward_as_tuple(ownersAndBody...), std::make_index_sequence<sizeof...(OwnersAndBody) - 1> {});
}

// `weakOrNull(this, [](const std::shared_ptr<X>& self, const QXOutcome& outcome) { ... })`: a
// callback whose body runs every time, whether or not its owner lives, with the owner while it does
// and a null pointer once it has gone: for a step that must happen either way (a caller's block that
// must hear the answer, a file to remove) beside the owner's part. With several owners
// (`weakOrNull(this, item, [](const std::shared_ptr<X>& self, const std::shared_ptr<Item>& item) {
// ... })`) the body gets each of them or a null pointer for each that has gone, for work split
// between owners that each do their part while they live.
template <typename... OwnersAndBody>
requires(sizeof...(OwnersAndBody) >= 2)
auto weakOrNull(const OwnersAndBody&... ownersAndBody)
{
    return detail::splitOwnersFromBody([](auto owners, auto body) { return detail::withEachOrNull(std::move(owners), std::move(body)); },
        std::forward_as_tuple(ownersAndBody...), std::make_index_sequence<sizeof...(OwnersAndBody) - 1> {});
}

// The shared pointer of the owner's own class, for an object whose shared owner is known through
// enable_shared_from_this on one of its bases: `qx::sharedFrom(this)` where a screen hands itself
// on as a delegate or keeps itself alive in a callback. Throws std::bad_weak_ptr, as
// shared_from_this does, while no shared pointer owns the object.
template <typename T>
std::shared_ptr<T> sharedFrom(T* owner)
{
    return std::static_pointer_cast<T>(owner->shared_from_this());
}

// `weakCallback(this, &X::reload)`: a callback that calls one member function of its owner with the
// callback's arguments while the owner lives.
template <typename Owner, typename Method>
requires std::is_member_function_pointer_v<Method>
auto weakCallback(const Owner& owner, Method method)
{
    using T = typename detail::OwnerOf<Owner>::type;
    return weakLambda(owner, [method](T& self, auto&&... args) {
        return std::invoke(method, self, std::forward<decltype(args)>(args)...);
    });
}

} // namespace qx
