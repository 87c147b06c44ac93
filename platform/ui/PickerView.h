#pragma once

#include "platform/ui/Animator.h"
#include "platform/ui/View.h"

#include <memory>
#include <vector>

namespace qx {

class PanGestureRecognizer;
class PickerViewDataSource;
class PickerViewDelegate;
class TapGestureRecognizer;

// Wheels of rows side by side. A vertical drag turns the wheel under the finger, which settles on
// the nearest row; a tap above or below the middle turns it to the row tapped. The delegate hears
// the row a wheel settles on when it is a new one.
class PickerView : public View {
public:
    static constexpr double defaultHeight = 216;
    static constexpr double defaultRowHeight = 32;
    // Titles are drawn larger in the selected row than in the others.
    static constexpr double selectedRowFontSize = 21;
    static constexpr double otherRowFontSize = 19;
    static constexpr double settleDuration = 0.3;

    explicit PickerView(const Rect& frame = {});
    ~PickerView() override;

    std::string className() const override { return "PickerView"; }

    std::shared_ptr<PickerViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<PickerViewDataSource>);
    std::shared_ptr<PickerViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<PickerViewDelegate>);
    bool showsSelectionIndicator() const { return m_showsSelectionIndicator; }
    void setShowsSelectionIndicator(bool shows) { m_showsSelectionIndicator = shows; }

    long numberOfComponents() const { return static_cast<long>(m_wheels.size()); }
    long numberOfRowsInComponent(long) const;
    Size rowSizeForComponent(long) const;
    Rect rectForComponent(long) const;
    // -1 when the wheel has no rows.
    long selectedRowInComponent(long) const;
    // Programmatic selection tells the delegate nothing, as on the device.
    void selectRow(long row, long component, bool animated);
    void reloadAllComponents();
    void reloadComponent(long);

    // The wheel's position in rows: the selected row when it rests, between rows while it turns.
    double wheelPosition(long component) const;

    void draw(GraphicsContext&, const Rect&) override;
    Rect paintExtent() const override;

private:
    struct Wheel {
        long rows { 0 };
        long selected { 0 };
        double position { 0 };
        double rowHeight { defaultRowHeight };
        Animator::TrackId animation { 0 };
    };
    void handlePan(PanGestureRecognizer&);
    void handleTap(TapGestureRecognizer&);
    long componentAt(double x) const;
    void settle(long component, long row, bool animated, bool notify);

    std::weak_ptr<PickerViewDataSource> m_dataSource;
    std::weak_ptr<PickerViewDelegate> m_delegate;
    std::vector<Wheel> m_wheels;
    std::shared_ptr<PanGestureRecognizer> m_pan;
    std::shared_ptr<TapGestureRecognizer> m_tap;
    long m_draggedComponent { -1 };
    double m_dragStart { 0 };
    bool m_showsSelectionIndicator { true };
};

} // namespace qx
