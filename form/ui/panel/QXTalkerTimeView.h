#pragma once

#include "form/ui/panel/QXTalkerModeView.h"
#include "platform/ui/PickerViewDataSource.h"
#include "platform/ui/PickerViewDelegate.h"

namespace qx {
class PickerView;
}

// The panel's time mode: wheels of hours, minutes and seconds in the steps of the caller's time
// zone ("fulltime", "hourminute", "quarter", "halfhour", "hour"; hours only otherwise), starting on
// the caller's time (now without one). "确定" hands "HH:mm:ss" (or fewer parts) to the date block.
class QXTalkerTimeView final : public QXTalkerModeView, public qx::PickerViewDataSource, public qx::PickerViewDelegate {
public:
    static std::shared_ptr<QXTalkerTimeView> create(QXTalkerView&);
    explicit QXTalkerTimeView(QXTalkerView&);

    std::shared_ptr<qx::PickerView> pickerView() const { return m_pickerView; }
    // What each wheel shows for the present time zone.
    const std::vector<std::vector<std::string>>& wheels() const { return m_wheels; }

    std::vector<std::shared_ptr<qx::View>> parts() const override;
    void fill(qx::View& content) override;
    void rest() override;
    void commit() override;

    long numberOfComponentsInPickerView(qx::PickerView&) override;
    long pickerViewNumberOfRowsInComponent(qx::PickerView&, long component) override;
    std::string pickerViewTitleForRow(qx::PickerView&, long row, long component) override;
    std::optional<double> pickerViewRowHeightForComponent(qx::PickerView&, long component) override;

private:
    void createUI();
    void chooseWheelsForTimeZone();
    void selectStartTime();

    std::shared_ptr<qx::PickerView> m_pickerView;
    std::vector<std::string> m_hours, m_minutes, m_seconds, m_quarterMinutes, m_halfHourMinutes, m_fixedMinute, m_fixedSecond;
    std::vector<std::string> m_units;
    std::vector<std::vector<std::string>> m_wheels;
};
