/*
 * Ties the cell's eight values to the key names they go by, in one table that the first call
 * builds and all cells share, whichever thread comes first.
 */
#include "form/model/QXFormDataCellModel.h"

const QXModelFieldTable& QXFormDataCellModel::fieldTable() const
{
    using T = QXFormDataCellModel;
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXFormDataCellModel");
        t.object<T>("roleAction", &T::m_roleAction)
            .object<T>("Id", &T::m_Id)
            .object<T>("value", &T::m_value)
            .object<T>("fieldName", &T::m_fieldName)
            .object<T>("C", &T::m_C)
            .object<T>("R", &T::m_R)
            .object<T>("U", &T::m_U)
            .object<T>("D", &T::m_D);
        return t;
    }();
    return table;
}
