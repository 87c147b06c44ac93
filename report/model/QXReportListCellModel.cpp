/*
 * Binds the stored values of a history entry to their dictionary keys, through one table made on
 * first use and shared by all entries.
 */
#include "report/model/QXReportListCellModel.h"

const QXModelFieldTable& QXReportListCellModel::fieldTable() const
{
    using T = QXReportListCellModel;
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXReportListCellModel");
        t.object<T>("Id", &T::m_Id).object<T>("name", &T::m_name).object<T>("data", &T::m_data).object<T>("createName", &T::m_createName);
        return t;
    }();
    return table;
}
