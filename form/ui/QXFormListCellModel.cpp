#include "form/ui/QXFormListCellModel.h"

void QXFormListCellModel::initWithDicData(const qx::Value& dic)
{
    QXBaseModel::initWithDicData(dic);
    m_rowDic = dic.isDictionary() ? dic : qx::Value::dictionary();
}

const QXModelFieldTable& QXFormListCellModel::fieldTable() const
{
    using T = QXFormListCellModel;
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXFormListCellModel");
        t.object<T>("Id", &T::m_Id).object<T>("createTime", &T::m_createTime).object<T>("status", &T::m_status);
        return t;
    }();
    return table;
}
