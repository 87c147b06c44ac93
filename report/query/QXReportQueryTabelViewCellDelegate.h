#pragma once

#include "platform/base/Value.h"
#include "report/query/ReportQueryEditType.h"

#include <memory>

class QXReportQueryTableViewCell;

namespace qx {
class View;
}

// The host of query condition rows (a query panel): it shows the editor a row asks for and hands
// the result back, at most once, through QXReportQueryTableViewCell::setValue on the same row and
// sub-view.
class QXReportQueryTabelViewCellDelegate {
public:
    virtual ~QXReportQueryTabelViewCellDelegate() = default;

    // The row, the condition's header, the sub-view to edit (the anchor of a choice list and the
    // target of the write-back), its current text, the kind of editor, and the list to choose
    // from (texts, or region nodes whose "Name" is shown) or none.
    virtual void queryCellView(QXReportQueryTableViewCell&, const qx::Value& headerName, const std::shared_ptr<qx::View>& editSubView,
        const qx::Value& oldeValue, ReportQueryEditType forEditType, const qx::Value& dataSource)
        = 0;
    // The row changed its layout and height (an operator change): the host reloads its table.
    virtual void refreshUI() = 0;
};
