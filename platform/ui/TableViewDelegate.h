#pragma once

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/TableViewDataSource.h"

#include <memory>
#include <optional>
#include <string>

namespace qx {

class TableView;
class TableViewCell;
class View;

// The look and the selection of a table's rows. Heights left unanswered (nullopt) come from the
// table's own rowHeight, sectionHeaderHeight and sectionFooterHeight.
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual std::optional<double> tableViewHeightForRow(TableView&, const IndexPath&) { return std::nullopt; }
    // A height the row stands in with until it comes into view (or a scroll to it needs it), when
    // its height is asked: a table of thousands of rows whose heights each cost a text layout then
    // lays out only the rows it shows. Unanswered or not positive, the height is asked at once.
    virtual std::optional<double> tableViewEstimatedHeightForRow(TableView&, const IndexPath&) { return std::nullopt; }
    virtual std::optional<double> tableViewHeightForHeaderInSection(TableView&, long section) { return std::nullopt; }
    virtual std::optional<double> tableViewHeightForFooterInSection(TableView&, long section) { return std::nullopt; }
    virtual std::shared_ptr<View> tableViewViewForHeaderInSection(TableView&, long section) { return nullptr; }
    virtual std::shared_ptr<View> tableViewViewForFooterInSection(TableView&, long section) { return nullptr; }
    virtual void tableViewWillDisplayCell(TableView&, TableViewCell&, const IndexPath&) { }
    // Returning nullopt keeps the row from being selected.
    virtual std::optional<IndexPath> tableViewWillSelectRow(TableView&, const IndexPath& indexPath) { return indexPath; }
    virtual void tableViewDidSelectRow(TableView&, const IndexPath&) { }
    virtual void tableViewDidDeselectRow(TableView&, const IndexPath&) { }
    virtual TableViewCellEditingStyle tableViewEditingStyleForRow(TableView&, const IndexPath&) { return TableViewCellEditingStyle::Delete; }
    // An empty title means the platform's "删除".
    virtual std::string tableViewTitleForDeleteConfirmationButton(TableView&, const IndexPath&) { return {}; }
};

} // namespace qx
