/*
 * Works out the details line and row heights of a roles-tree record and passes expansion changes
 * on to the row showing it. setLevel does this in one go from the names, the sub-items, the role
 * flag and the workflow flag, and the row later lays itself out from the stored numbers. The
 * widths subtracted here therefore have to agree with the row's layout.
 */
#include "workflow/QXRoleModel.h"

#include "foundation/QXCommonUtil.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/StyleBook.h"
#include "platform/ui/Screen.h"
#include "workflow/QXTreeRowView.h"

#include <limits>

using qx::Value;

void QXRoleModel::initWithDicData(const Value& dic)
{
    QXBaseModel::initWithDicData(dic);
    // Cleared after the base call, so these flags start false whatever that call stored.
    m_selected = false;
    m_isFromWorkFlow = false;
    m_isExpand = false;
}

void QXRoleModel::setLevel(int64_t level)
{
    m_level = level;
    // A true flag marks the position, so the employee is shown there, and the role above it shows
    // how many sub-items it has.
    if (m_isRole) {
        // The server's name goes into the markup escaped, so it never becomes a style.
        m_details = QXCommonUtil::checkNotNull(m_userName) ? "员工: " + qx::StyleBook::escapeMarkup(m_userName.stringValue()) : "员工: <R>未指定</R>";
    } else {
        m_details = "该角色下共 <R>" + std::to_string(m_subItems.size()) + "</R> 个岗位";
    }
    // The 60 is the row's 50 points left of the text plus a 10-point right margin, and each level
    // indents by 20. Unlike units in the positions tree, roles can be selected, so the workflow
    // flag alone decides on the button's space.
    double width = qx::Screen::mainScreen().size().width - 60 - 20 * static_cast<double>(level);
    // Room for the select button of the action sheet and for the expand mark.
    if (m_isFromWorkFlow)
        width -= 35;
    // A workflow role with sub-items at level 0 on a 375-point screen ends at 375 - 60 - 35 - 20 =
    // 260.
    if (!m_subItems.empty())
        width -= 20;
    qx::Size bounds(width, std::numeric_limits<double>::max());
    m_cellHeight.titleHeight = QXCommonUtil::countSizeWithText(m_name, bounds, qx::Font::systemFontOfSize(14)).height + 5;
    m_cellHeight.detailsHeight = QXCommonUtil::countSizeWithText(Value(m_details), bounds, qx::Font::systemFontOfSize(12)).height + 5;
    m_cellHeight.height = m_cellHeight.titleHeight + m_cellHeight.detailsHeight + 10;
}

void QXRoleModel::setIsExpand(bool value)
{
    m_isExpand = value;
    if (auto row = cell())
        row->refreshExpandMark(value);
}

std::shared_ptr<QXTreeRowView> QXRoleModel::cell() const
{
    // When the row is gone or shows another record the answer is null, and setIsExpand then just
    // stores the flag.
    auto row = m_cell.lock();
    return row && row->boundModel() == this ? row : nullptr;
}

const QXModelFieldTable& QXRoleModel::fieldTable() const
{
    using T = QXRoleModel;
    // The lambda runs once, on the first call. The details need a custom entry because they are a
    // std::string rather than a Value.
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXRoleModel");
        t.object<T>("Id", &T::m_Id)
            .object<T>("rolesId", &T::m_rolesId)
            .object<T>("OUId", &T::m_OUId)
            .object<T>("name", &T::m_name)
            .object<T>("rankName", &T::m_rankName)
            .object<T>("userName", &T::m_userName)
            .object<T>("children", &T::m_children)
            .flag<T>("isRole", &T::m_isRole)
            .custom<T>("details", [](const T& r) { return Value(r.m_details); }, [](T& r, const Value& v) { r.m_details = v.stringValue(); })
            .number<T>("level", &T::m_level)
            .flag<T>("selected", &T::m_selected)
            .flag<T>("isFromWorkFlow", &T::m_isFromWorkFlow)
            .flag<T>("isExpand", &T::m_isExpand);
        return t;
    }();
    return table;
}
