/*
 * Offers a time on up to three wheels. Filling picks the wheels from the panel's time zone text,
 * reloads the picker and then turns it to the starting time; the picker asks back for counts and
 * titles from the same wheels. Commit reads the chosen rows and joins their values, without the
 * units shown on screen, for the panel's date block.
 */
#include "form/ui/panel/QXTalkerTimeView.h"

#include "form/ui/panel/QXTalkerView.h"
#include "foundation/QXColorMaker.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/PickerView.h"

#include <algorithm>
#include <cstdio>

using namespace qx;

namespace {

// Both ends are included when the step reaches them: 0 to 45 by 15 gives 00, 15, 30 and 45. The
// leading zero matters, as selectStartTime compares these strings with a formatted time.
std::vector<std::string> twoDigitRange(int from, int to, int step)
{
    std::vector<std::string> values;
    for (int i = from; i <= to; i += step) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%02d", i);
        values.emplace_back(buffer);
    }
    return values;
}

} // namespace

std::shared_ptr<QXTalkerTimeView> QXTalkerTimeView::create(QXTalkerView& panel)
{
    // The picker's data source and delegate are shared pointers to this mode, which can be had
    // only once make_shared has returned.
    auto mode = std::make_shared<QXTalkerTimeView>(panel);
    mode->createUI();
    return mode;
}

QXTalkerTimeView::QXTalkerTimeView(QXTalkerView& panel)
    : QXTalkerModeView(panel)
    , m_hours(twoDigitRange(0, 23, 1))
    , m_minutes(twoDigitRange(0, 59, 1))
    , m_seconds(twoDigitRange(0, 59, 1))
    , m_quarterMinutes(twoDigitRange(0, 45, 15))
    , m_halfHourMinutes(twoDigitRange(0, 30, 30))
    , m_fixedMinute({ "00" })
    , m_fixedSecond({ "00" })
    , m_units({ "时", "分", "秒" })
{
}

void QXTalkerTimeView::createUI()
{
    auto self = qx::sharedFrom(this);
    m_pickerView = std::make_shared<PickerView>(Rect(0, QXTalkerView::toolBarHeight, screenWidth(), QXTalkerView::chooserHeight));
    m_pickerView->setBackgroundColor(Color::whiteColor());
    m_pickerView->setBorderWidth(0.5);
    m_pickerView->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
    m_pickerView->setDataSource(self);
    m_pickerView->setDelegate(self);
}

std::vector<std::shared_ptr<View>> QXTalkerTimeView::parts() const
{
    return { m_pickerView };
}

void QXTalkerTimeView::chooseWheelsForTimeZone()
{
    const std::string& zone = m_panel.timeZone();
    // Coarser zones keep three wheels and pin the finer ones to a single "00", so the result still
    // has the form of a full time. An unknown or empty zone gives the hour wheel alone.
    if (zone == "fulltime")
        m_wheels = { m_hours, m_minutes, m_seconds };
    else if (zone == "hourminute")
        m_wheels = { m_hours, m_minutes, m_fixedSecond };
    else if (zone == "quarter")
        m_wheels = { m_hours, m_quarterMinutes, m_fixedSecond };
    else if (zone == "halfhour")
        m_wheels = { m_hours, m_halfHourMinutes, m_fixedSecond };
    else if (zone == "hour")
        m_wheels = { m_hours, m_fixedMinute, m_fixedSecond };
    else
        m_wheels = { m_hours };
}

void QXTalkerTimeView::selectStartTime()
{
    Date start = m_panel.datePickerStartDate().value_or(Date::now());
    std::string text = start.format("HH:mm:ss");
    for (size_t wheel = 0; wheel < m_wheels.size(); ++wheel) {
        // Each part takes two digits and a colon, so wheel n starts at character 3n: in "14:37:05"
        // the minutes are at 3 and the seconds at 6.
        size_t at = wheel * 3;
        if (at + 2 > text.size())
            break;
        auto& values = m_wheels[wheel];
        auto found = std::find(values.begin(), values.end(), text.substr(at, 2));
        // A value the wheel lacks turns nothing: 37 is row 37 among the full minutes but has no
        // row on the quarter-hour wheel.
        if (found != values.end())
            m_pickerView->selectRow(static_cast<long>(found - values.begin()), static_cast<long>(wheel), false);
    }
}

void QXTalkerTimeView::fill(View& content)
{
    // The order counts: the reload asks for the new wheels, and the starting rows can be selected
    // only once the picker knows them.
    chooseWheelsForTimeZone();
    m_pickerView->reloadAllComponents();
    m_pickerView->setFrame(Rect(0, QXTalkerView::toolBarHeight, screenWidth(), QXTalkerView::chooserHeight));
    content.addSubview(m_pickerView);
    selectStartTime();
}

void QXTalkerTimeView::rest()
{
    // Needs no keyboard, so the panel slides straight to its resting height at the bottom of the
    // screen.
    m_panel.slidePanel(screenHeight() - QXTalkerView::restingHeight, QXTalkerView::restingHeight, nullptr, true);
}

void QXTalkerTimeView::commit()
{
    std::string joined;
    for (size_t wheel = 0; wheel < m_wheels.size(); ++wheel) {
        long row = m_pickerView->selectedRowInComponent(static_cast<long>(wheel));
        auto& values = m_wheels[wheel];
        if (wheel)
            joined += ":";
        // Clamped because the picker's row is signed and could lie outside the wheel; no wheel is
        // empty, so the upper bound is at least 0. Rows 14, 1 and 0 on the quarter wheels give
        // "14:15:00", and the hour wheel alone gives "14".
        joined += values[static_cast<size_t>(std::clamp<long>(row, 0, static_cast<long>(values.size()) - 1))];
    }
    m_panel.handDateText(joined);
}

long QXTalkerTimeView::numberOfComponentsInPickerView(PickerView&)
{
    return static_cast<long>(m_wheels.size());
}

long QXTalkerTimeView::pickerViewNumberOfRowsInComponent(PickerView&, long component)
{
    // Components outside the present wheels have no rows, so a query with a stale index never
    // reaches the vector.
    if (component < 0 || static_cast<size_t>(component) >= m_wheels.size())
        return 0;
    return static_cast<long>(m_wheels[static_cast<size_t>(component)].size());
}

std::string QXTalkerTimeView::pickerViewTitleForRow(PickerView&, long row, long component)
{
    if (component < 0 || static_cast<size_t>(component) >= m_wheels.size())
        return {};
    auto& values = m_wheels[static_cast<size_t>(component)];
    if (row < 0 || static_cast<size_t>(row) >= values.size())
        return {};
    std::string unit = static_cast<size_t>(component) < m_units.size() ? m_units[static_cast<size_t>(component)] : std::string();
    // The unit is for display only: row 7 of the hours reads "07 时", while commit hands on "07".
    return values[static_cast<size_t>(row)] + " " + unit;
}

std::optional<double> QXTalkerTimeView::pickerViewRowHeightForComponent(PickerView&, long)
{
    // Scales with the screen from 35 at a width of 320; a width of 375 gives about 41.
    return screenWidth() / 320 * 35;
}
