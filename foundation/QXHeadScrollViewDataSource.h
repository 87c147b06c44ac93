#pragma once

#include <cstdint>
#include <memory>
#include <optional>

class QXHeadScrollView;
namespace qx {
class View;
}

// What a tab strip asks of its owner: the number of tabs, the view of each tab and the page under
// it, and optionally the strip's height and each tab's width (none keeps the default of 50).
class QXHeadScrollViewDataSource {
public:
    virtual ~QXHeadScrollViewDataSource() = default;

    virtual int64_t numberOfTabsForHeadScrollView(QXHeadScrollView&) = 0;
    virtual std::shared_ptr<qx::View> headScrollViewHeadCellViewForHeadAtIndex(QXHeadScrollView&, int64_t index) = 0;
    virtual std::shared_ptr<qx::View> headScrollViewContentCellViewForContentAtIndex(QXHeadScrollView&, int64_t index) = 0;
    virtual std::optional<double> headHeightForHeadScrollView(QXHeadScrollView&) { return std::nullopt; }
    virtual std::optional<double> headScrollViewWidthForHeadCellAtIndex(QXHeadScrollView&, int64_t index) { return std::nullopt; }
};
