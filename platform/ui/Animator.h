#pragma once

#include "platform/runtime/RunLoop.h"
#include "platform/ui/View.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace qx {

// Runs the view animations on the current clock. Values set inside an animation block are recorded
// with where they started; the view then holds the starting value, and the animator moves it along
// the timing curve whenever it is read or drawn, so a test that advances the virtual clock reads
// the value of that instant. One timer per animation lands the final values and runs the
// completion. Animations that report progress as they go (a scroll view's offset) tick at 60 Hz.
class Animator {
public:
    static Animator& shared();

    struct Timing {
        double duration { 0.2 };
        double delay { 0 };
        unsigned options { 0 };
        bool spring { false };
        double dampingRatio { 1 };
        double initialVelocity { 0 };
    };

    // Animation blocks. Blocks nest; performWithoutAnimation opens a block that records nothing.
    void beginBlock(const Timing&);
    void beginDisabledBlock();
    void endBlock(View::Completion);
    bool isCapturing() const;

    // Called by the view setters while a block is open.
    void recordCenter(View&, const Point& from, const Point& to);
    void recordBounds(View&, const Rect& from, const Rect& to);
    void recordAlpha(View&, double from, double to);
    void recordTransform(View&, const AffineTransform& from, const AffineTransform& to);
    void recordBackgroundColor(View&, const Color& from, const Color& to);

    // An animation of anything: apply receives the eased progress (0 to 1) at each tick of 60 Hz and
    // 1 at the end, then the completion runs. Returns an id for cancel().
    using TrackId = uint64_t;
    TrackId animateCustom(const Timing&, std::function<void(double progress)> apply, View::Completion);
    // Stops a custom animation where it is; its completion hears false.
    void cancel(TrackId);

    // Brings every view animation to the current time. Cheap when nothing runs.
    void sample();
    // The view's stored value of a property is final from now on: its track stops.
    void stopTrack(View&, View::AnimatedProperty);
    // Moves the origin of the view's bounds at once while a movement of its size goes on (a scroll
    // view scrolled while its frame is animated): the movement keeps the new origin from start to
    // end. Answers whether a running movement of the bounds took the origin; when none did, the
    // caller sets the bounds itself.
    bool moveBoundsOrigin(View&, const Point& origin);
    void removeAnimations(View&);

    bool hasRunningAnimations() const { return !m_groups.empty(); }
    // Forgets every animation without running completions (between tests).
    void reset();

    // The timing curve of the options, at time fraction t.
    static double ease(unsigned options, double t);
    static double spring(double dampingRatio, double initialVelocity, double t);

private:
    using Values = std::array<double, 6>;
    struct Track {
        std::weak_ptr<View> view;
        View::AnimatedProperty property;
        Values from {};
        Values to {};
    };
    struct Group {
        Timing timing;
        double start { 0 };
        std::vector<Track> tracks;
        std::function<void(double)> custom;
        View::Completion completion;
        RunLoop::TimerId endTimer { 0 };
    };
    struct Block {
        Timing timing;
        bool disabled { false };
        std::vector<Track> tracks;
    };

    void record(View&, View::AnimatedProperty, const Values& from, const Values& to);
    double progress(const Group&, double now) const;
    void finish(uint64_t groupId);
    void scheduleTick();
    void tick();
    static void apply(const Track&, double progress);

    std::vector<Block> m_blocks;
    std::map<uint64_t, Group> m_groups;
    uint64_t m_nextGroup { 1 };
    RunLoop::TimerId m_tickTimer { 0 };
    bool m_sampling { false };
};

} // namespace qx
