/*
 * Ties each key of a node record to the member that holds its value, so that code working through
 * the base model's virtual fieldTable() can reach private members by name. The table holds
 * pointers to members rather than to one object, so a single table serves every instance.
 */
#include "workflow/QXWFNodesModel.h"

const QXModelFieldTable& QXWFNodesModel::fieldTable() const
{
    using T = QXWFNodesModel;
    // The lambda runs once, on the first call, and the language makes that initialisation safe
    // when several threads arrive together. Later calls only return the finished table.
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXWFNodesModel");
        // The key is the member's name without its m_ prefix, letter case included: "Id" goes with
        // m_Id. The compiler checks the member but not the string, so a misspelt key still builds.
        t.object<T>("WFNodeActors", &T::m_WFNodeActors)
            .object<T>("WFTransactionConditions", &T::m_WFTransactionConditions)
            .object<T>("action", &T::m_action)
            .object<T>("Id", &T::m_Id)
            .object<T>("Id2", &T::m_Id2)
            .object<T>("name", &T::m_name)
            .object<T>("subWFTplId", &T::m_subWFTplId)
            .object<T>("WFTplId", &T::m_WFTplId)
            .object<T>("expiredTransaction", &T::m_expiredTransaction)
            .object<T>("expiredLimit", &T::m_expiredLimit)
            .object<T>("exceptionTransaction", &T::m_exceptionTransaction)
            .object<T>("approveText", &T::m_approveText)
            .object<T>("rejectText", &T::m_rejectText)
            .object<T>("splitFormDataConfig", &T::m_splitFormDataConfig)
            .object<T>("status", &T::m_status)
            .object<T>("nodeType", &T::m_nodeType)
            .object<T>("isEndNode", &T::m_isEndNode)
            .object<T>("isStartNode", &T::m_isStartNode)
            .object<T>("actionType", &T::m_actionType)
            .object<T>("inType", &T::m_inType)
            .object<T>("inThreshold", &T::m_inThreshold)
            .object<T>("outType", &T::m_outType)
            .object<T>("multiActorOutType", &T::m_multiActorOutType)
            .object<T>("multiActorOutThreshold", &T::m_multiActorOutThreshold)
            .object<T>("canSplitFormData", &T::m_canSplitFormData)
            .object<T>("C", &T::m_C)
            .object<T>("R", &T::m_R)
            .object<T>("U", &T::m_U)
            .object<T>("D", &T::m_D)
            .object<T>("SU", &T::m_SU)
            .object<T>("control", &T::m_control)
            .object<T>("veto", &T::m_veto)
            .object<T>("Export", &T::m_Export);
        return t;
    }();
    return table;
}
