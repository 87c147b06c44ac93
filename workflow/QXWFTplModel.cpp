/*
 * Ties each key of a template record to the member that holds its value, for the base model.
 */
#include "workflow/QXWFTplModel.h"

const QXModelFieldTable& QXWFTplModel::fieldTable() const
{
    using T = QXWFTplModel;
    // Built on the first call and shared by all instances, which works because it holds member
    // pointers, not values.
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXWFTplModel");
        t.object<T>("WFDataObjects", &T::m_WFDataObjects)
            .object<T>("Id", &T::m_Id)
            .object<T>("name", &T::m_name)
            .object<T>("WFNodes", &T::m_WFNodes)
            .object<T>("WorkflowType", &T::m_WorkflowType)
            .object<T>("Creator", &T::m_Creator)
            .object<T>("CreateTime", &T::m_CreateTime)
            .object<T>("CreatorName", &T::m_CreatorName);
        return t;
    }();
    return table;
}
