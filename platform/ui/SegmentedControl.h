/*
 * Declares a control that owns its segment titles and reports the chosen one by index, counted
 * from 0. Changes go through the methods, which keep titles, enabled flags and selection in step.
 */
#pragma once

#include "platform/ui/Control.h"

#include <string>
#include <vector>

namespace qx {

// Segments of equal width in a row. A tap on a segment selects it and sends value-changed; a
// momentary control does not keep the selection.
class SegmentedControl : public Control {
public:
    // Stands for no selection; being negative, it never matches a real segment.
    static constexpr long noSegment = -1;

    explicit SegmentedControl(std::vector<std::string> items = {});
    std::string className() const override { return "SegmentedControl"; }

    long numberOfSegments() const { return static_cast<long>(m_titles.size()); }
    std::string titleForSegmentAtIndex(long) const;
    void setTitle(const std::string&, long segment);
    void insertSegmentWithTitle(const std::string&, long index, bool animated = false);
    void removeSegmentAtIndex(long index, bool animated = false);
    void removeAllSegments();
    void setEnabledForSegmentAtIndex(bool enabled, long segment);
    bool isEnabledForSegmentAtIndex(long segment) const;

    long selectedSegmentIndex() const { return m_selected; }
    void setSelectedSegmentIndex(long);
    bool isMomentary() const { return m_momentary; }
    void setMomentary(bool momentary) { m_momentary = momentary; }

    Rect rectForSegmentAtIndex(long) const;
    Size sizeThatFits(const Size&) const override;
    void draw(GraphicsContext&, const Rect&) override;
    Rect paintExtent() const override;

protected:
    void endTracking(const Touch*) override;

private:
    // Must stay declared before m_enabled: the constructor moves the items in here, then sizes the
    // flags from this vector.
    std::vector<std::string> m_titles;
    // One flag for each title, at the same index.
    std::vector<bool> m_enabled;
    long m_selected { noSegment };
    // When set, the selection made by a tap lasts only while its actions run.
    bool m_momentary { false };
};

} // namespace qx
