/*
 * Turns the rights in a dictionary into the boolean flags. The order in initWithDicData matters:
 * the base class fills the values, the super-user rule then changes some of them, and the flags
 * are derived last from the result.
 */
#include "net/QXRoleActionModel.h"

using qx::Value;

void QXRoleActionModel::initWithDicData(const Value& dic)
{
    QXBaseModel::initWithDicData(dic);

    // The truth test of a number or a text; absent and null values are false.
    auto isTrue = [](const Value& value) { return value.boolValue(); };

    // Must run before the flags are derived. With SU 1 and R, U and D all 0, myR and myU become
    // true but myD stays false, because C and D are not raised.
    if (isTrue(m_SU)) {
        m_R = Value(1);
        m_U = Value(1);
    }
    // These two do not come from the dictionary: whatever the fill left in them is replaced by
    // fixed values.
    m_isValid = false;
    m_formU = true;
    m_mySU = isTrue(m_SU);
    // A missing right turns its flag off here, although the flag starts as true in a fresh record.
    m_myC = isTrue(m_C);
    m_myD = isTrue(m_D);
    m_myU = isTrue(m_U);
    m_myR = isTrue(m_R);
    m_myControl = isTrue(m_control);
    m_myVeto = isTrue(m_veto);
}

const QXModelFieldTable& QXRoleActionModel::fieldTable() const
{
    // Built on the first call and shared by all instances, as it holds member pointers rather than
    // one object's values.
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXRoleActionModel");
        t.object("C", &QXRoleActionModel::m_C)
            .object("R", &QXRoleActionModel::m_R)
            .object("U", &QXRoleActionModel::m_U)
            .object("D", &QXRoleActionModel::m_D)
            .object("SU", &QXRoleActionModel::m_SU)
            .object("control", &QXRoleActionModel::m_control)
            .object("veto", &QXRoleActionModel::m_veto)
            .object("action", &QXRoleActionModel::m_action)
            .object("Id2", &QXRoleActionModel::m_Id2)
            .object("nodeId", &QXRoleActionModel::m_nodeId)
            .object("nodeName", &QXRoleActionModel::m_nodeName)
            .object("dataObjectId", &QXRoleActionModel::m_dataObjectId)
            .flag("formU", &QXRoleActionModel::m_formU)
            .flag("myC", &QXRoleActionModel::m_myC)
            .flag("myD", &QXRoleActionModel::m_myD)
            .flag("myU", &QXRoleActionModel::m_myU)
            .flag("myR", &QXRoleActionModel::m_myR)
            .flag("mySU", &QXRoleActionModel::m_mySU)
            .flag("myControl", &QXRoleActionModel::m_myControl)
            .flag("myVeto", &QXRoleActionModel::m_myVeto)
            .flag("isValid", &QXRoleActionModel::m_isValid);
        return t;
    }();
    return table;
}
