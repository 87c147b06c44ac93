#pragma once

#include "form/ui/panel/QXTalkerModeView.h"
#include "platform/ui/PickerViewDataSource.h"
#include "platform/ui/PickerViewDelegate.h"

namespace qx {
class PickerView;
class TextView;
}

// The panel's choice mode: one wheel of the caller's entries under the search bar, the first of
// which is the empty choice ("空"). An entry too long for the wheel's line is shown whole in a strip
// above the wheel. "确定" hands the chosen entry to the pick block.
class QXTalkerWheelView final : public QXTalkerModeView, public qx::PickerViewDataSource, public qx::PickerViewDelegate {
public:
    static std::shared_ptr<QXTalkerWheelView> create(QXTalkerView&);
    explicit QXTalkerWheelView(QXTalkerView&);

    std::shared_ptr<qx::PickerView> pickerView() const { return m_pickerView; }
    std::shared_ptr<qx::View> selectedCellShadowView() const { return m_selectedCellShadowView; }
    std::shared_ptr<qx::TextView> selectedCellText() const { return m_selectedCellText; }

    std::vector<std::shared_ptr<qx::View>> parts() const override;
    bool searches() const override { return true; }
    qx::Value acceptDataSource(const qx::Value& entries) override;
    void dataSourceChanged() override;
    void fill(qx::View& content) override;
    void rest() override;
    void commit() override;
    void searchEnded(bool keepStrip) override;
    void clear() override;

    long numberOfComponentsInPickerView(qx::PickerView&) override;
    long pickerViewNumberOfRowsInComponent(qx::PickerView&, long component) override;
    std::string pickerViewTitleForRow(qx::PickerView&, long row, long component) override;
    std::optional<double> pickerViewRowHeightForComponent(qx::PickerView&, long component) override;
    void pickerViewDidSelectRow(qx::PickerView&, long row, long component) override;

private:
    void createUI();
    // The text of the entry on a wheel row as the strip shows it: none for the empty choice.
    std::string stripTextOfRow(long row) const;
    // Shows a long entry whole in the strip above the wheel (or takes the strip away) and slides
    // the panel to the height that needs.
    void showStripText(const std::string&);

    std::shared_ptr<qx::PickerView> m_pickerView;
    std::shared_ptr<qx::View> m_selectedCellShadowView;
    std::shared_ptr<qx::TextView> m_selectedCellText;
    double m_stripHeight { 0 };
};
