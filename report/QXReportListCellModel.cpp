/*
 * Maps the keys "Id" and "data" to their members through one table, built on first use and shared
 * by all instances.
 */
#include "report/QXReportListCellModel.h"

const QXModelFieldTable& QXReportListCellModel::fieldTable() const
{
    using T = QXReportListCellModel;
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXReportListCellModel");
        t.object<T>("Id", &T::m_Id).object<T>("data", &T::m_data);
        return t;
    }();
    return table;
}
