#pragma once

#include "net/MenuObjType.h"

#include "foundation/QXBaseModel.h"

// One item of the server's menu tree: a folder of further items or a function of an object type.
// The menu data service builds one level of items at a time; a folder keeps its children as the
// server's item maps until that level is opened.
class QXMenuCellModel : public QXBaseModel {
public:
    struct CellHeight {
        double titleHeight { 0 };
        double detailsHeight { 0 };
        double height { 0 };
    };

    // Fills the fields by the key rule, then measures the row height.
    void initWithDicData(const qx::Value& dic) override;

    const qx::Value& leaf() const { return m_leaf; }
    void setLeaf(qx::Value value) { m_leaf = std::move(value); }
    const qx::Value& Id() const { return m_Id; }
    void setId(qx::Value value) { m_Id = std::move(value); }
    const qx::Value& text() const { return m_text; }
    void setText(qx::Value value) { m_text = std::move(value); }
    const qx::Value& url() const { return m_url; }
    void setUrl(qx::Value value) { m_url = std::move(value); }
    const qx::Value& objType() const { return m_objType; }
    std::optional<MenuObjType> menuObjType() const { return menuObjTypeFromValue(m_objType); }
    void setObjType(qx::Value value) { m_objType = std::move(value); }
    const qx::Value& children() const { return m_children; }
    void setChildren(qx::Value value) { m_children = std::move(value); }
    const qx::Value& configData() const { return m_configData; }
    void setConfigData(qx::Value value) { m_configData = std::move(value); }
    const qx::Value& hasNewMsg() const { return m_hasNewMsg; }
    void setHasNewMsg(qx::Value value) { m_hasNewMsg = std::move(value); }
    const CellHeight& cellHeight() const { return m_cellHeight; }
    void setCellHeight(CellHeight value) { m_cellHeight = value; }

    const QXModelFieldTable& fieldTable() const override;

private:
    qx::Value m_leaf;
    qx::Value m_Id;
    qx::Value m_text;
    qx::Value m_url;
    qx::Value m_objType;
    qx::Value m_children;
    qx::Value m_configData;
    qx::Value m_hasNewMsg;
    CellHeight m_cellHeight;
};
