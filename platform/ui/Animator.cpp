/*
 * Animates view properties and custom functions against the current clock. The record methods
 * collect tracks in the innermost open block, and endBlock turns them into a group with a start
 * time and an end timer on the main run loop. While a group runs, sample writes its interpolated
 * values into the views, and a repeating tick drives custom functions. finish sets the end values,
 * clears the views' animated marks and runs the completion. Groups are found by id, so a timer
 * whose group has already gone does nothing.
 */
#include "platform/ui/Animator.h"

#include "platform/runtime/Clock.h"

#include <algorithm>
#include <cmath>

namespace qx {

namespace {

// Paces custom functions only; view tracks move when sample is called.
constexpr double tickInterval = 1.0 / 60;

// A cubic Bézier timing curve from (0, 0) to (1, 1) with control points (x1, y1) and (x2, y2),
// solved for x by Newton's method with a bisection fallback.
double bezier(double x1, double y1, double x2, double y2, double x)
{
    // One coordinate at t: the start point adds nothing, being 0, and the end point adds t cubed.
    auto curve = [](double a1, double a2, double t) {
        return 3 * a1 * t * (1 - t) * (1 - t) + 3 * a2 * t * t * (1 - t) + t * t * t;
    };
    // The derivative of curve by t, for the Newton step.
    auto slope = [](double a1, double a2, double t) {
        return 3 * a1 * (1 - t) * (1 - t) + 6 * (a2 - a1) * t * (1 - t) + 3 * (1 - a2) * t * t;
    };
    double t = x;
    for (int i = 0; i < 8; ++i) {
        double error = curve(x1, x2, t) - x;
        if (std::abs(error) < 1e-7)
            return curve(y1, y2, t);
        double d = slope(x1, x2, t);
        // On a nearly flat stretch the division would throw t far away, so bisection takes over.
        if (std::abs(d) < 1e-6)
            break;
        t -= error / d;
    }
    double low = 0, high = 1;
    t = x;
    // The x curve rises with t for the control points used here, so the half kept holds the
    // solution; 40 halvings narrow it to less than 1e-12.
    for (int i = 0; i < 40; ++i) {
        double value = curve(x1, x2, t);
        if (std::abs(value - x) < 1e-7)
            break;
        if (value < x)
            low = t;
        else
            high = t;
        t = (low + high) / 2;
    }
    return curve(y1, y2, t);
}

double now()
{
    return Clock::current().now();
}

} // namespace

Animator& Animator::shared()
{
    // Never destroyed: views that go at exit (held by a completion, a static or the window) cancel
    // their own animations from their destructors, and must still find the animator there.
    static Animator* animator = new Animator;
    return *animator;
}

double Animator::ease(unsigned options, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    // The curve is a two-bit field at bits 16 and 17; the mask hides the other options.
    switch (options & (3u << 16)) {
    case AnimationOptionCurveEaseIn:
        return bezier(0.42, 0, 1, 1, t);
    case AnimationOptionCurveEaseOut:
        return bezier(0, 0, 0.58, 1, t);
    case AnimationOptionCurveLinear:
        return t;
    default:
        return bezier(0.42, 0, 0.58, 1, t);
    }
}

double Animator::spring(double dampingRatio, double initialVelocity, double t)
{
    if (t >= 1)
        return 1;
    if (t <= 0)
        return 0;
    // A damped oscillator from 0 towards 1, stiff enough that it has settled to within a thousandth
    // at the end of the duration; the duration is the unit of time.
    double zeta = std::clamp(dampingRatio, 0.05, 1.0);
    // Makes zeta * omega 6.9 for each ratio, so the envelope ends at exp(-6.9), about 0.001: ratio
    // 0.5 gives omega 13.8. The lower limit on zeta keeps this finite.
    double omega = 6.9 / zeta;
    // The formulas follow the distance still to go, which shrinks as the value moves forward,
    // hence the minus sign.
    double v0 = -initialVelocity;
    // At ratio 1 damped would be 0, and the formula further down divides by it.
    if (zeta >= 1) {
        return 1 - std::exp(-omega * t) * (1 + (omega + v0) * t);
    }
    double damped = omega * std::sqrt(1 - zeta * zeta);
    double envelope = std::exp(-zeta * omega * t);
    return 1 - envelope * (std::cos(damped * t) + ((zeta * omega + v0) / damped) * std::sin(damped * t));
}

void Animator::beginBlock(const Timing& timing)
{
    m_blocks.push_back({ timing, false, {} });
}

void Animator::beginDisabledBlock()
{
    m_blocks.push_back({ {}, true, {} });
}

// Just the innermost block counts: a disabled block inside an enabled one stops recording until it
// is closed.
bool Animator::isCapturing() const
{
    return !m_blocks.empty() && !m_blocks.back().disabled;
}

void Animator::endBlock(View::Completion completion)
{
    // Without an open block the completion is dropped uncalled.
    if (m_blocks.empty())
        return;
    // Popped first, so that the view calls below no longer run inside this block.
    Block block = std::move(m_blocks.back());
    m_blocks.pop_back();
    if (block.disabled) {
        if (completion)
            RunLoop::main().post([completion] { completion(true); });
        return;
    }

    double totalTime = block.timing.delay + block.timing.duration;
    std::vector<Track> tracks;
    for (auto& track : block.tracks) {
        if (track.from != track.to && !track.view.expired())
            tracks.push_back(std::move(track));
    }
    if (totalTime <= 0 || tracks.empty()) {
        // Nothing moves: the values are final already. The completion still waits for the run
        // loop (and for the duration, when one was given), as it would on the device.
        if (completion) {
            if (totalTime > 0)
                RunLoop::main().postAfter(totalTime, [completion] { completion(true); });
            else
                RunLoop::main().post([completion] { completion(true); });
        }
        return;
    }

    uint64_t id = m_nextGroup++;
    Group group;
    group.timing = block.timing;
    // Progress stays 0 through the delay: at time 10 with delay 0.5 and duration 0.3, the group
    // starts at 10.5 and its timer is due at 10.8.
    group.start = now() + block.timing.delay;
    group.completion = std::move(completion);
    for (auto& track : tracks) {
        if (auto view = track.view.lock()) {
            // The view already has its final value; without this step it would show that until the
            // first sample.
            apply(track, 0);
            view->markAnimated(track.property, true);
        }
    }
    group.tracks = std::move(tracks);
    group.endTimer = RunLoop::main().postAfter(totalTime, [this, id] { finish(id); });
    m_groups.emplace(id, std::move(group));
}

void Animator::record(View& view, View::AnimatedProperty property, const Values& from, const Values& to)
{
    if (!isCapturing())
        return;
    // A running animation of the same value gives way to the new one, which starts from where the
    // old one was when the block ran.
    stopTrack(view, property);
    auto& tracks = m_blocks.back().tracks;
    // A second change in the same block keeps the first start and moves the end: alpha 0 to 0.5,
    // then 0.5 to 1, is one track from 0 to 1.
    for (auto& track : tracks) {
        if (track.property == property && track.view.lock().get() == &view) {
            track.to = to;
            return;
        }
    }
    // The weak reference lets the view go during its animation; endBlock and apply pass over a
    // track whose view has gone.
    tracks.push_back({ view.weak_from_this(), property, from, to });
}

void Animator::recordCenter(View& view, const Point& from, const Point& to)
{
    record(view, View::AnimatedProperty::Center, { from.x, from.y }, { to.x, to.y });
}

void Animator::recordBounds(View& view, const Rect& from, const Rect& to)
{
    // Slots 0 and 1 are the origin, which moveBoundsOrigin rewrites in place; apply reads the
    // slots in this same order.
    record(view, View::AnimatedProperty::Bounds, { from.origin.x, from.origin.y, from.size.width, from.size.height },
        { to.origin.x, to.origin.y, to.size.width, to.size.height });
}

void Animator::recordAlpha(View& view, double from, double to)
{
    record(view, View::AnimatedProperty::Alpha, { from }, { to });
}

void Animator::recordTransform(View& view, const AffineTransform& from, const AffineTransform& to)
{
    record(view, View::AnimatedProperty::Transform, { from.a, from.b, from.c, from.d, from.tx, from.ty },
        { to.a, to.b, to.c, to.d, to.tx, to.ty });
}

void Animator::recordBackgroundColor(View& view, const Color& from, const Color& to)
{
    record(view, View::AnimatedProperty::BackgroundColor, { from.red, from.green, from.blue, from.alpha },
        { to.red, to.green, to.blue, to.alpha });
}

void Animator::apply(const Track& track, double progress)
{
    auto view = track.view.lock();
    if (!view)
        return;
    Values v;
    // From 20 to 60 at progress 0.25 gives 30. A spring's progress can pass 1 and carry the value
    // beyond its end.
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = track.from[i] + (track.to[i] - track.from[i]) * progress;
    // Rounding in the sum above could miss the end value slightly, so it is copied.
    if (progress == 1)
        v = track.to;
    switch (track.property) {
    case View::AnimatedProperty::Center:
        view->setAnimatedCenter({ v[0], v[1] });
        break;
    case View::AnimatedProperty::Bounds:
        view->setAnimatedBounds({ v[0], v[1], v[2], v[3] });
        break;
    case View::AnimatedProperty::Alpha:
        // A spring's overshoot would leave the range of an alpha.
        view->setAnimatedAlpha(std::clamp(v[0], 0.0, 1.0));
        break;
    case View::AnimatedProperty::Transform:
        view->setAnimatedTransform({ v[0], v[1], v[2], v[3], v[4], v[5] });
        break;
    case View::AnimatedProperty::BackgroundColor:
        view->setAnimatedBackgroundColor({ v[0], v[1], v[2], v[3] });
        break;
    }
}

double Animator::progress(const Group& group, double time) const
{
    if (group.timing.duration <= 0)
        return time >= group.start ? 1 : 0;
    double t = (time - group.start) / group.timing.duration;
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    // A spring replaces the timing curve, so the curve bits in options have no effect here.
    if (group.timing.spring)
        return spring(group.timing.dampingRatio, group.timing.initialVelocity, t);
    return ease(group.timing.options, t);
}

void Animator::sample()
{
    // The flag stops a view setter that leads back here from starting a second pass inside the
    // first.
    if (m_groups.empty() || m_sampling)
        return;
    m_sampling = true;
    // One time for all groups keeps their views in step.
    double time = now();
    for (auto& [id, group] : m_groups) {
        double p = progress(group, time);
        for (auto& track : group.tracks)
            apply(track, p);
    }
    m_sampling = false;
}

void Animator::finish(uint64_t groupId)
{
    auto it = m_groups.find(groupId);
    if (it == m_groups.end())
        return;
    // Taken out of the map before any callback, which may start or cancel animations; a cancel of
    // this id then finds nothing, and the completion runs once.
    Group group = std::move(it->second);
    m_groups.erase(it);
    for (auto& track : group.tracks) {
        apply(track, 1);
        if (auto view = track.view.lock())
            view->markAnimated(track.property, false);
    }
    // tick passes on only values below 1, so the custom function gets its final 1 here.
    if (group.custom)
        group.custom(1);
    if (group.completion)
        group.completion(true);
}

void Animator::stopTrack(View& view, View::AnimatedProperty property)
{
    if (!view.isAnimating(property))
        return;
    // A group left without tracks stays until its timer, so its completion still runs at the
    // planned time with true.
    for (auto& [id, group] : m_groups) {
        std::erase_if(group.tracks, [&](const Track& track) {
            return track.property == property && track.view.lock().get() == &view;
        });
    }
    view.markAnimated(property, false);
}

bool Animator::moveBoundsOrigin(View& view, const Point& origin)
{
    auto retarget = [&](Track& track) {
        if (track.property != View::AnimatedProperty::Bounds || track.view.lock().get() != &view)
            return false;
        // With equal start and end the origin holds still while the size goes on animating.
        track.from[0] = track.to[0] = origin.x;
        track.from[1] = track.to[1] = origin.y;
        return true;
    };
    // A block still being recorded starts from the new origin when it closes.
    for (auto& block : m_blocks) {
        for (auto& track : block.tracks)
            retarget(track);
    }
    if (!view.isAnimating(View::AnimatedProperty::Bounds))
        return false;
    bool moved = false;
    for (auto& [id, group] : m_groups) {
        // retarget stands first so that it runs for each track, even once moved is true.
        for (auto& track : group.tracks)
            moved = retarget(track) || moved;
    }
    if (moved) {
        // Shows the new origin at once, with the size the view has at this moment.
        Rect bounds = view.bounds();
        view.setAnimatedBounds({ origin, bounds.size });
    }
    return moved;
}

void Animator::removeAnimations(View& view)
{
    std::vector<uint64_t> emptied;
    for (auto& [id, group] : m_groups) {
        size_t before = group.tracks.size();
        std::erase_if(group.tracks, [&](const Track& track) { return track.view.lock().get() == &view; });
        // Groups that stopTrack had emptied earlier are left to their timers, and custom groups
        // never had tracks to lose. Ids are gathered because erasing here would break the loop.
        if (before && group.tracks.empty() && !group.custom)
            emptied.push_back(id);
    }
    // Relies on each property being a single bit with BackgroundColor the highest; one added above
    // it would keep its mark.
    for (unsigned bit = 1; bit <= static_cast<unsigned>(View::AnimatedProperty::BackgroundColor); bit <<= 1)
        view.markAnimated(static_cast<View::AnimatedProperty>(bit), false);
    for (auto id : emptied) {
        auto it = m_groups.find(id);
        RunLoop::main().cancel(it->second.endTimer);
        auto completion = std::move(it->second.completion);
        m_groups.erase(it);
        // Posted, so the caller is done with the view before the completion runs.
        if (completion)
            RunLoop::main().post([completion] { completion(false); });
    }
}

Animator::TrackId Animator::animateCustom(const Timing& timing, std::function<void(double)> applyProgress, View::Completion completion)
{
    uint64_t id = m_nextGroup++;
    Group group;
    group.timing = timing;
    group.start = now() + timing.delay;
    group.custom = std::move(applyProgress);
    group.completion = std::move(completion);
    // A negative duration counts as 0. The end still comes through the run loop, after the caller
    // has the id to cancel with.
    group.endTimer = RunLoop::main().postAfter(timing.delay + std::max(0.0, timing.duration), [this, id] { finish(id); });
    m_groups.emplace(id, std::move(group));
    scheduleTick();
    return id;
}

void Animator::cancel(TrackId id)
{
    auto it = m_groups.find(id);
    if (it == m_groups.end())
        return;
    RunLoop::main().cancel(it->second.endTimer);
    // Moved out before the erase and called after it, as it runs at once and may change m_groups.
    auto completion = std::move(it->second.completion);
    m_groups.erase(it);
    if (completion)
        completion(false);
}

void Animator::scheduleTick()
{
    // One pending timer serves all custom groups.
    if (m_tickTimer)
        return;
    m_tickTimer = RunLoop::main().postAfter(tickInterval, [this] {
        // Cleared before tick, or scheduleTick would take the timer for pending and the ticks
        // would end.
        m_tickTimer = 0;
        tick();
    });
}

void Animator::tick()
{
    double time = now();
    bool anyCustom = false;
    std::vector<std::pair<std::function<void(double)>, double>> steps;
    for (auto& [id, group] : m_groups) {
        if (!group.custom)
            continue;
        // Set during the delay too, so that ticks go on until the group starts.
        anyCustom = true;
        double p = progress(group, time);
        // The function is copied, so a step may cancel its own group while it runs.
        if (p < 1 && time >= group.start)
            steps.emplace_back(group.custom, p);
    }
    // The steps run outside the loop over the groups, since they may start or cancel animations.
    for (auto& [step, p] : steps)
        step(p);
    if (anyCustom)
        scheduleTick();
}

void Animator::reset()
{
    // Views stay where they were last put, and no completion is called. m_nextGroup is not set
    // back, so an old end timer cannot match a later group.
    for (auto& [id, group] : m_groups) {
        for (auto& track : group.tracks) {
            if (auto view = track.view.lock())
                view->markAnimated(track.property, false);
        }
    }
    // A completion may hold the last reference to a view that cancels its own animation as it goes:
    // the groups leave the map before they are let go, so that cancel finds none of them.
    auto forgotten = std::move(m_groups);
    m_groups.clear();
    m_blocks.clear();
    m_tickTimer = 0;
    forgotten.clear();
}

} // namespace qx
