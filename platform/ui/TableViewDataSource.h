#pragma once

#include "platform/ui/IndexPath.h"

#include <memory>
#include <string>

namespace qx {

class TableView;
class TableViewCell;

enum class TableViewCellEditingStyle {
    None,
    Delete,
    Insert,
};

// Where a table gets its sections, rows and cells. A data source that gives no cell for a row gets
// an empty cell in its place.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;

    virtual long numberOfSectionsInTableView(TableView&) { return 1; }
    virtual long tableViewNumberOfRowsInSection(TableView&, long section) { return 0; }
    virtual std::shared_ptr<TableViewCell> tableViewCellForRow(TableView&, const IndexPath&) { return nullptr; }
    // An empty title means none.
    virtual std::string tableViewTitleForHeaderInSection(TableView&, long section) { return {}; }
    virtual std::string tableViewTitleForFooterInSection(TableView&, long section) { return {}; }
    // Whether the row may be edited (deleted by a swipe, or selected for editing).
    virtual bool tableViewCanEditRow(TableView&, const IndexPath&) { return true; }
    // A data source that overrides this offers swipe to delete.
    virtual bool implementsCommitEditingStyle() const { return false; }
    virtual void tableViewCommitEditingStyle(TableView&, TableViewCellEditingStyle, const IndexPath&) { }
};

} // namespace qx
