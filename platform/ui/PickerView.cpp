/*
 * Shows columns of rows that turn by drag, tap or selectRow. Reloading asks the data source and
 * delegate for row counts and heights and keeps them per wheel, while titles and column widths are
 * asked for whenever they are needed. A wheel has a selected row and a fractional position; draw
 * places the rows by the position, which a drag or an animation moves. Gestures and selectRow end
 * in settle, which clamps the row, replaces a running animation and, for gestures, reports a
 * changed row to the delegate.
 */
#include "platform/ui/PickerView.h"

#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PickerViewDataSource.h"
#include "platform/ui/PickerViewDelegate.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace qx {

// Width and height fall back separately when they are not positive, so a frame may give just one
// of them.
PickerView::PickerView(const Rect& frame)
    : View(Rect(frame.origin, { frame.width() > 0 ? frame.width() : 320, frame.height() > 0 ? frame.height() : defaultHeight }))
{
    setBackgroundColor(Color::whiteColor());
    setClipsToBounds(true);
    m_pan = std::make_shared<PanGestureRecognizer>();
    m_pan->addAction([this](GestureRecognizer& r) { handlePan(static_cast<PanGestureRecognizer&>(r)); });
    addGestureRecognizer(m_pan);
    m_tap = std::make_shared<TapGestureRecognizer>();
    m_tap->addAction([this](GestureRecognizer& r) { handleTap(static_cast<TapGestureRecognizer&>(r)); });
    addGestureRecognizer(m_tap);
}

PickerView::~PickerView()
{
    // The animations live in the shared Animator, not in the wheels, so dropping the wheels alone
    // would leave them running.
    for (auto& wheel : m_wheels) {
        if (wheel.animation)
            Animator::shared().cancel(wheel.animation);
    }
}

void PickerView::setDataSource(std::weak_ptr<PickerViewDataSource> dataSource)
{
    m_dataSource = std::move(dataSource);
    reloadAllComponents();
}

void PickerView::setDelegate(std::weak_ptr<PickerViewDelegate> delegate)
{
    m_delegate = std::move(delegate);
    reloadAllComponents();
}

void PickerView::reloadAllComponents()
{
    auto dataSource = m_dataSource.lock();
    long count = dataSource ? std::max(0L, dataSource->numberOfComponentsInPickerView(*this)) : 0;
    // Resizing instead of clearing keeps the selection and position of the wheels that remain; new
    // ones start at row 0.
    m_wheels.resize(static_cast<size_t>(count));
    for (long c = 0; c < count; ++c)
        reloadComponent(c);
    setNeedsDisplay();
}

void PickerView::reloadComponent(long component)
{
    if (component < 0 || component >= numberOfComponents())
        return;
    auto dataSource = m_dataSource.lock();
    auto delegate = m_delegate.lock();
    auto& wheel = m_wheels[static_cast<size_t>(component)];
    wheel.rows = dataSource ? std::max(0L, dataSource->pickerViewNumberOfRowsInComponent(*this, component)) : 0;
    // The default height serves both a missing delegate and one that returns no value.
    wheel.rowHeight = (delegate ? delegate->pickerViewRowHeightForComponent(*this, component) : std::nullopt).value_or(defaultRowHeight);
    // A wheel keeps its row when it still has it, as on the device.
    wheel.selected = std::clamp(wheel.selected, 0L, std::max(0L, wheel.rows - 1));
    // While the wheel turns, its animation writes the position, and setting it here would make the
    // wheel jump.
    if (!wheel.animation)
        wheel.position = static_cast<double>(wheel.selected);
    setNeedsDisplay();
}

long PickerView::numberOfRowsInComponent(long component) const
{
    if (component < 0 || component >= numberOfComponents())
        return 0;
    return m_wheels[static_cast<size_t>(component)].rows;
}

// Columns lie between margins of 10 with gaps of 5, and those without a width from the delegate
// share the rest. In a view 320 wide with three columns, the first fixed at 100, the rest is 320 -
// 20 - 100 - 10 = 190, so the other two get 95 each and the columns start at 10, 115 and 215.
Rect PickerView::rectForComponent(long component) const
{
    Rect b = bounds();
    auto delegate = m_delegate.lock();
    long count = numberOfComponents();
    if (component < 0 || component >= count)
        return {};
    double margin = 10;
    std::vector<double> widths;
    double fixed = 0;
    long flexible = 0;
    for (long c = 0; c < count; ++c) {
        auto width = delegate ? delegate->pickerViewWidthForComponent(const_cast<PickerView&>(*this), c) : std::nullopt;
        // A negative entry marks a flexible column for the second loop.
        widths.push_back(width.value_or(-1));
        if (width)
            fixed += *width;
        else
            ++flexible;
    }
    // Fixed widths that fill the view leave the flexible columns a width of 0, not a negative one.
    double rest = std::max(0.0, b.width() - 2 * margin - fixed - (count - 1) * 5);
    double x = margin;
    for (long c = 0; c < count; ++c) {
        double w = widths[static_cast<size_t>(c)] >= 0 ? widths[static_cast<size_t>(c)] : rest / std::max(1L, flexible);
        if (c == component)
            return { x, 0, w, b.height() };
        x += w + 5;
    }
    return {};
}

Size PickerView::rowSizeForComponent(long component) const
{
    if (component < 0 || component >= numberOfComponents())
        return {};
    return { rectForComponent(component).width(), m_wheels[static_cast<size_t>(component)].rowHeight };
}

long PickerView::selectedRowInComponent(long component) const
{
    if (component < 0 || component >= numberOfComponents() || m_wheels[static_cast<size_t>(component)].rows == 0)
        return -1;
    return m_wheels[static_cast<size_t>(component)].selected;
}

double PickerView::wheelPosition(long component) const
{
    if (component < 0 || component >= numberOfComponents())
        return 0;
    return m_wheels[static_cast<size_t>(component)].position;
}

void PickerView::selectRow(long row, long component, bool animated)
{
    settle(component, row, animated, false);
}

// The selected row changes at once and the position follows, so selectedRowInComponent gives the
// target while the wheel is still turning. A row out of range goes to the nearest end; a wheel
// without rows is left alone.
void PickerView::settle(long component, long row, bool animated, bool notify)
{
    if (component < 0 || component >= numberOfComponents())
        return;
    auto& wheel = m_wheels[static_cast<size_t>(component)];
    if (wheel.rows == 0)
        return;
    row = std::clamp(row, 0L, wheel.rows - 1);
    if (wheel.animation) {
        auto id = wheel.animation;
        // Cleared before the cancel, so that code run by the cancel finds no animation on this
        // wheel.
        wheel.animation = 0;
        Animator::shared().cancel(id);
    }
    // Must be compared before the assignment below, after which the two are equal.
    bool changed = row != wheel.selected;
    wheel.selected = row;
    // The values are captured as copies because finish may run long after settle has returned.
    auto finish = [this, component, row, changed, notify] {
        m_wheels[static_cast<size_t>(component)].position = static_cast<double>(row);
        setNeedsDisplay();
        if (notify && changed) {
            if (auto delegate = m_delegate.lock())
                delegate->pickerViewDidSelectRow(*this, row, component);
        }
    };
    // A wheel already resting on the row needs no turn, but finish still runs, so a changed row is
    // reported here too.
    if (!animated || wheel.position == row) {
        finish();
        return;
    }
    double start = wheel.position;
    // The callbacks test this pointer before they touch the view, and the component index in case
    // a reload has removed the wheel during the turn.
    std::weak_ptr<View> weak = weak_from_this();
    Animator::Timing timing;
    timing.duration = settleDuration;
    timing.options = AnimationOptionCurveEaseOut;
    wheel.animation = Animator::shared().animateCustom(timing, [this, weak, component, start, row](double p) {
        if (weak.expired() || component >= numberOfComponents())
            return;
        // From row 2 to row 5, a progress of 0.5 gives position 3.5.
        m_wheels[static_cast<size_t>(component)].position = start + (row - start) * p;
        setNeedsDisplay();
    }, [this, weak, component, finish](bool finished) {
        // An unfinished run must not reach finish, which would pull the wheel to the abandoned row
        // and report it.
        if (weak.expired() || !finished || component >= numberOfComponents())
            return;
        // Cleared first, so that a delegate that selects a row or reloads from finish meets a
        // wheel at rest.
        m_wheels[static_cast<size_t>(component)].animation = 0;
        finish();
    });
}

long PickerView::componentAt(double x) const
{
    for (long c = 0; c < numberOfComponents(); ++c) {
        Rect r = rectForComponent(c);
        // Each column takes half of the gap of 5 on either side. The right edge is exclusive, so
        // neighbours do not both claim a point, and the outer margins beyond that give -1.
        if (x >= r.minX() - 2.5 && x < r.maxX() + 2.5)
            return c;
    }
    return -1;
}

void PickerView::handlePan(PanGestureRecognizer& pan)
{
    switch (pan.state()) {
    case GestureRecognizer::State::Began: {
        m_draggedComponent = componentAt(pan.locationInView(this).x);
        if (m_draggedComponent < 0)
            return;
        auto& wheel = m_wheels[static_cast<size_t>(m_draggedComponent)];
        // Grabbing a turning wheel stops it, and the drag goes on from the fractional position it
        // had reached.
        if (wheel.animation) {
            auto id = wheel.animation;
            wheel.animation = 0;
            Animator::shared().cancel(id);
        }
        m_dragStart = wheel.position;
        break;
    }
    case GestureRecognizer::State::Changed: {
        if (m_draggedComponent < 0)
            return;
        auto& wheel = m_wheels[static_cast<size_t>(m_draggedComponent)];
        // Dragging down brings earlier rows to the middle, hence the subtraction: 48 points down
        // at a row height of 32 takes position 4 to 2.5.
        double moved = pan.translationInView(this).y / wheel.rowHeight;
        // The wheel can be pulled half a row past either end; settle then brings it back onto a
        // row.
        wheel.position = std::clamp(m_dragStart - moved, -0.5, wheel.rows - 0.5);
        setNeedsDisplay();
        break;
    }
    case GestureRecognizer::State::Ended:
    case GestureRecognizer::State::Cancelled: {
        if (m_draggedComponent < 0)
            return;
        auto& wheel = m_wheels[static_cast<size_t>(m_draggedComponent)];
        // A release carries the wheel on by 0.15 seconds of its speed: at position 4, moving up at
        // 640 points per second with rows of 32, it aims for 4 + 20 * 0.15 = 7. A cancelled pan
        // has no such throw and takes the nearest row.
        double velocity = pan.state() == GestureRecognizer::State::Ended ? pan.velocityInView(this).y / wheel.rowHeight : 0;
        long target = static_cast<long>(std::lround(wheel.position - velocity * 0.15));
        long component = m_draggedComponent;
        // The drag is closed before settle, which may call the delegate straight away.
        m_draggedComponent = -1;
        settle(component, target, true, true);
        break;
    }
    default:
        break;
    }
}

void PickerView::handleTap(TapGestureRecognizer& tap)
{
    Point p = tap.locationInView(this);
    long component = componentAt(p.x);
    if (component < 0)
        return;
    auto& wheel = m_wheels[static_cast<size_t>(component)];
    // A tap 70 points below the middle with rows of 32 gives 2.19, rounded to 2 rows further on.
    long offset = static_cast<long>(std::lround((p.y - bounds().midY()) / wheel.rowHeight));
    if (offset == 0)
        return;
    settle(component, wheel.selected + offset, true, true);
}

Rect PickerView::paintExtent() const
{
    // The wheels draw the rows around the selection, reaching past the bounds.
    return unboundedExtent();
}

void PickerView::draw(GraphicsContext& context, const Rect& rect)
{
    auto delegate = m_delegate.lock();
    double mid = rect.midY();
    for (long c = 0; c < numberOfComponents(); ++c) {
        auto& wheel = m_wheels[static_cast<size_t>(c)];
        Rect column = rectForComponent(c);
        // Only rows near the view are drawn, with one spare at each end: at position 10, a middle
        // of 108 and rows of 32, that is rows 5 to 15.
        long first = std::max(0L, static_cast<long>(std::floor(wheel.position - mid / wheel.rowHeight)) - 1);
        long last = std::min(wheel.rows - 1, static_cast<long>(std::ceil(wheel.position + mid / wheel.rowHeight)) + 1);
        for (long row = first; row <= last; ++row) {
            std::string title = delegate ? delegate->pickerViewTitleForRow(*this, row, c) : std::string();
            if (title.empty())
                continue;
            double distance = std::abs(row - wheel.position);
            TextStyle style;
            style.font = Font::systemFontOfSize(distance < 0.5 ? selectedRowFontSize : otherRowFontSize);
            // Rows fade by a quarter per row of distance: 0.5 at two rows, and the floor of 0.15
            // from four rows on.
            style.color = Color::fromWhite(0, std::max(0.15, 1 - distance * 0.25));
            style.alignment = TextAlignment::Center;
            style.numberOfLines = 1;
            style.lineBreakMode = LineBreakMode::TruncatingTail;
            TextLayout layout(title, style, { column.width(), wheel.rowHeight });
            double h = layout.size().height;
            // The title is centred on its row's place: row 3 at position 2.5 with rows of 32 lies
            // 16 points below the middle.
            double y = mid + (row - wheel.position) * wheel.rowHeight - h / 2;
            context.drawText(layout, { column.x(), y, column.width(), h });
        }
    }
    if (m_showsSelectionIndicator && numberOfComponents() > 0) {
        // The lines span all columns and take their spacing from the first wheel.
        double h = m_wheels.front().rowHeight;
        Color line = Color::fromRGB255(209, 209, 209);
        context.fillRect({ rect.x(), mid - h / 2, rect.width(), 0.5 }, line);
        context.fillRect({ rect.x(), mid + h / 2, rect.width(), 0.5 }, line);
    }
}

} // namespace qx
