/*
 * Ties the keys "Id" and "valueForCaptionDic" to their members, in a table built once and shared
 * by all instances.
 */
#include "report/QXReportLineModel.h"

const QXModelFieldTable& QXReportLineModel::fieldTable() const
{
    using T = QXReportLineModel;
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXReportLineModel");
        t.object<T>("Id", &T::m_Id).object<T>("valueForCaptionDic", &T::m_valueForCaptionDic);
        return t;
    }();
    return table;
}
