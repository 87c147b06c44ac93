#pragma once

#include <cstdint>

class QXHeadScrollView;

// What a tab strip tells its owner; both are optional.
class QXHeadScrollViewDelegate {
public:
    virtual ~QXHeadScrollViewDelegate() = default;

    // A tab became selected; said again when the same tab is selected again.
    virtual void headScrollView(QXHeadScrollView&, int64_t didSeletTabAtIndex) { }
    // The pages moved.
    virtual void headScrollViewScrolling(QXHeadScrollView&) { }
};
