/*
 * Ties the user's members to their text names in a table that is built once and shared by all
 * instances.
 */
#include "net/QXUserModel.h"

const QXModelFieldTable& QXUserModel::fieldTable() const
{
    // The lambda runs on the first call only. Its rows are member pointers, not values, which is
    // why one table can serve each user object.
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXUserModel");
        // Members of type qx::Value are entered with object(), the two bools with flag(). The rows
        // are written by hand, so a new member has no name here until one is added.
        t.object("userRealName", &QXUserModel::m_userRealName)
            .object("gender", &QXUserModel::m_gender)
            .object("tenantRealName", &QXUserModel::m_tenantRealName)
            .object("tenantLoginName", &QXUserModel::m_tenantLoginName)
            .object("userLoginName", &QXUserModel::m_userLoginName)
            .object("password", &QXUserModel::m_password)
            .object("ouName", &QXUserModel::m_ouName)
            .object("rankName", &QXUserModel::m_rankName)
            .object("currentPositionName", &QXUserModel::m_currentPositionName)
            .object("positionsArray", &QXUserModel::m_positionsArray)
            .object("positionId", &QXUserModel::m_positionId)
            .object("positionDuty", &QXUserModel::m_positionDuty)
            .object("GISProvider", &QXUserModel::m_GISProvider)
            .flag("isRememberMe", &QXUserModel::m_isRememberMe)
            .flag("isAutoLogon", &QXUserModel::m_isAutoLogon)
            .object("tenantId", &QXUserModel::m_tenantId)
            .object("userId", &QXUserModel::m_userId);
        return t;
    }();
    return table;
}
