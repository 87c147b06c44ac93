#pragma once

#include <cstdint>

class QXLocusPaoPaoView;

// What a track point's callout tells its screen. Every answer is optional: one that the screen does
// not give does nothing.
class QXLocusPaoPaoViewDelegate {
public:
    virtual ~QXLocusPaoPaoViewDelegate() = default;

    // A tap on the value of a field with a data link; the index counts every field of the row,
    // hidden ones included.
    virtual void paopaoView(QXLocusPaoPaoView&, int64_t didSelectedLineAtIndex) { }
    virtual void paopaoViewClickedHeadImage(QXLocusPaoPaoView&) { }
    // A touch that ends anywhere else on the callout.
    virtual void paopaoViewTouchUpInside(QXLocusPaoPaoView&) { }
    // The "查看轨迹" button.
    virtual void paopaoViewShowLocus(QXLocusPaoPaoView&) { }
};
