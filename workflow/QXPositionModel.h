/*
 * Holds one positions-tree record: the server's fields as raw values, next to the state the app
 * adds for display. The raw children and positions are separate from the sub-items, which are the
 * built records that the tree functions walk. Details and heights are cached results, so they can
 * fall behind when their inputs change.
 */
#pragma once

#include "foundation/QXBaseModel.h"
#include "workflow/RowHeights.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QXTreeRowView;

// A node of the positions tree: an organisational unit (`isOU` missing or true) or a position
// (`isOU` false). Setting the level computes the row's second line and heights.
class QXPositionModel : public QXBaseModel {
public:
    void initWithDicData(const qx::Value& dic) override;

    const qx::Value& Id() const { return m_Id; }
    const qx::Value& ouId() const { return m_ouId; }
    const qx::Value& rankName() const { return m_rankName; }
    const qx::Value& text() const { return m_text; }
    const qx::Value& userName() const { return m_userName; }
    const qx::Value& positions() const { return m_positions; }
    void setPositions(qx::Value value) { m_positions = std::move(value); }
    const qx::Value& children() const { return m_children; }
    void setChildren(qx::Value value) { m_children = std::move(value); }
    const qx::Value& isOU() const { return m_isOU; }
    // Units are what `isOU` does not declare a position.
    bool isUnit() const;
    // Handed out by reference so it can be filled in place. Adding or removing items later leaves
    // the unit's count and the row height stale until setLevel runs again.
    std::vector<std::shared_ptr<QXPositionModel>>& subItems() { return m_subItems; }
    const std::vector<std::shared_ptr<QXPositionModel>>& subItems() const { return m_subItems; }
    const std::string& details() const { return m_details; }
    int64_t level() const { return m_level; }
    void setLevel(int64_t);
    const RowHeights& cellHeight() const { return m_cellHeight; }
    bool selected() const { return m_selected; }
    // Stores the flag without touching the row, which picks its button image when it is tapped or
    // refreshed.
    void setSelected(bool value) { m_selected = value; }
    bool isFromWorkFlow() const { return m_isFromWorkFlow; }
    // Set this before setLevel, which takes the 35 points for a position's select button off the
    // text width.
    void setIsFromWorkFlow(bool value) { m_isFromWorkFlow = value; }
    bool isExpand() const { return m_isExpand; }
    void setIsExpand(bool);
    // Null when the row is gone or has since been bound to another record.
    std::shared_ptr<QXTreeRowView> cell() const;
    void setCell(const std::shared_ptr<QXTreeRowView>& cell) { m_cell = cell; }

    const QXModelFieldTable& fieldTable() const override;

private:
    qx::Value m_Id;
    qx::Value m_ouId;
    qx::Value m_rankName;
    qx::Value m_text;
    qx::Value m_userName;
    qx::Value m_positions;
    qx::Value m_children;
    qx::Value m_isOU;
    // Ownership runs downwards: a record keeps its sub-items alive and holds no pointer to its
    // parent.
    std::vector<std::shared_ptr<QXPositionModel>> m_subItems;
    std::string m_details;
    int64_t m_level { 0 };
    RowHeights m_cellHeight;
    bool m_selected { false };
    bool m_isFromWorkFlow { false };
    bool m_isExpand { false };
    // Weak, so a record does not keep a row alive.
    std::weak_ptr<QXTreeRowView> m_cell;
};
