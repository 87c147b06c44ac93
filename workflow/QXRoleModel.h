#pragma once

#include "foundation/QXBaseModel.h"
#include "workflow/RowHeights.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QXTreeRowView;

// A node of the roles tree: a role (level 0) or a position that holds it (level 1, `isRole` YES).
// Setting the level computes the row's second line and heights.
class QXRoleModel : public QXBaseModel {
public:
    void initWithDicData(const qx::Value& dic) override;

    const qx::Value& Id() const { return m_Id; }
    const qx::Value& rolesId() const { return m_rolesId; }
    const qx::Value& OUId() const { return m_OUId; }
    const qx::Value& name() const { return m_name; }
    const qx::Value& rankName() const { return m_rankName; }
    const qx::Value& userName() const { return m_userName; }
    const qx::Value& children() const { return m_children; }
    void setChildren(qx::Value value) { m_children = std::move(value); }
    std::vector<std::shared_ptr<QXRoleModel>>& subItems() { return m_subItems; }
    const std::vector<std::shared_ptr<QXRoleModel>>& subItems() const { return m_subItems; }
    bool isRole() const { return m_isRole; }
    void setIsRole(bool value) { m_isRole = value; }
    const std::string& details() const { return m_details; }
    int64_t level() const { return m_level; }
    // Stores the level, then computes `details` and `cellHeight`; called last when a record is built.
    void setLevel(int64_t);
    const RowHeights& cellHeight() const { return m_cellHeight; }
    bool selected() const { return m_selected; }
    void setSelected(bool value) { m_selected = value; }
    bool isFromWorkFlow() const { return m_isFromWorkFlow; }
    void setIsFromWorkFlow(bool value) { m_isFromWorkFlow = value; }
    bool isExpand() const { return m_isExpand; }
    // Stores the flag and turns the expand mark of the record's row, when it still has one.
    void setIsExpand(bool);
    // The row that shows the record, or none once that row shows another record.
    std::shared_ptr<QXTreeRowView> cell() const;
    void setCell(const std::shared_ptr<QXTreeRowView>& cell) { m_cell = cell; }

    const QXModelFieldTable& fieldTable() const override;

private:
    qx::Value m_Id;
    qx::Value m_rolesId;
    qx::Value m_OUId;
    qx::Value m_name;
    qx::Value m_rankName;
    qx::Value m_userName;
    qx::Value m_children;
    std::vector<std::shared_ptr<QXRoleModel>> m_subItems;
    bool m_isRole { false };
    std::string m_details;
    int64_t m_level { 0 };
    RowHeights m_cellHeight;
    bool m_selected { false };
    bool m_isFromWorkFlow { false };
    bool m_isExpand { false };
    std::weak_ptr<QXTreeRowView> m_cell;
};
