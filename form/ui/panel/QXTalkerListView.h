#pragma once

#include "form/ui/panel/QXTalkerModeView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

#include <map>

namespace qx {
class TableView;
struct IndexPath;
}

// The panel's multiple-choice mode: a list of the caller's entries under the search bar, each row
// as high as its text, in which a tap ticks or unticks an entry. The caller's text names what is
// ticked (comma separated); "确定" hands the ticked entries, in the list's order, to the pick block.
class QXTalkerListView final : public QXTalkerModeView, public qx::TableViewDataSource, public qx::TableViewDelegate {
public:
    static std::shared_ptr<QXTalkerListView> create(QXTalkerView&);
    explicit QXTalkerListView(QXTalkerView&);

    std::shared_ptr<qx::TableView> tableView() const { return m_tableView; }
    bool isSelectedValue(const std::string& text) const { return m_selectedValues.count(text) > 0; }
    double heightForEntryText(const std::string&) const;

    std::vector<std::shared_ptr<qx::View>> parts() const override;
    bool searches() const override { return true; }
    qx::Value acceptDataSource(const qx::Value& entries) override;
    void dataSourceChanged() override;
    void acceptInputedString() override;
    void fill(qx::View& content) override;
    void rest() override;
    void commit() override;
    void clear() override;

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;

private:
    void createUI();
    void chooseInputedValues(const std::string& values);
    // The entry text of a row, or none past the end of the entries.
    std::optional<std::string> textOfRow(long row) const;

    std::shared_ptr<qx::TableView> m_tableView;
    std::map<std::string, std::string> m_selectedValues;
    std::map<std::string, double> m_heightOfText;
};
