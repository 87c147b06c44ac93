#pragma once

#include "form/ui/panel/QXTalkerModeView.h"

namespace qx {
class DatePicker;
}

// The panel's date mode: a date wheel starting on the caller's date (today without one); "确定"
// hands the date as "yyyy-MM-dd" to the date block.
class QXTalkerDateView final : public QXTalkerModeView {
public:
    static std::shared_ptr<QXTalkerDateView> create(QXTalkerView&);
    explicit QXTalkerDateView(QXTalkerView&);

    std::shared_ptr<qx::DatePicker> datePicker() const { return m_datePicker; }

    std::vector<std::shared_ptr<qx::View>> parts() const override;
    void fill(qx::View& content) override;
    void rest() override;
    void commit() override;

private:
    std::shared_ptr<qx::DatePicker> m_datePicker;
};
