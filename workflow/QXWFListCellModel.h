#pragma once

#include "foundation/QXBaseModel.h"
#include "platform/gfx/Image.h"

#include <functional>
#include <memory>

// One workflow instance as a list item: its template, creator, state, nodes, marks and comment
// counts, with the creator's portrait once it has been loaded.
class QXWFListCellModel : public QXBaseModel {
public:
    static constexpr double defaultTodoListHeight = 83;

    void initWithDicData(const qx::Value& dic) override;

    // Loads the creator's portrait, keeps it, then calls the block on the main thread.
    void getCreatorPortraitImageWithWidth(double width, std::function<void()> finishedBlock);

    const qx::Value& Id() const { return m_Id; }
    const qx::Value& WFTplId() const { return m_WFTplId; }
    const qx::Value& WFTplName() const { return m_WFTplName; }
    const qx::Value& creator() const { return m_creator; }
    const qx::Value& creatorName() const { return m_creatorName; }
    const qx::Value& status() const { return m_status; }
    const qx::Value& preNodeName() const { return m_preNodeName; }
    const qx::Value& preNodeIsStartNode() const { return m_preNodeIsStartNode; }
    const qx::Value& currentNodeName() const { return m_currentNodeName; }
    const qx::Value& isImportant() const { return m_isImportant; }
    const qx::Value& isUrgent() const { return m_isUrgent; }
    const qx::Value& msgTotal() const { return m_msgTotal; }
    const qx::Value& hasNewMsg() const { return m_hasNewMsg; }
    double todoListHeight() const { return m_todoListHeight; }
    void setTodoListHeight(double height) { m_todoListHeight = height; }
    const qx::Image& creatorPortraitImage() const { return *m_creatorPortraitImage; }
    void setCreatorPortraitImage(qx::Image image) { *m_creatorPortraitImage = std::move(image); }

    const QXModelFieldTable& fieldTable() const override;

private:
    qx::Value m_Id;
    qx::Value m_WFTplId;
    qx::Value m_WFTplName;
    qx::Value m_creator;
    qx::Value m_creatorName;
    qx::Value m_status;
    qx::Value m_preNodeName;
    qx::Value m_preNodeIsStartNode;
    qx::Value m_currentNodeName;
    qx::Value m_isImportant;
    qx::Value m_isUrgent;
    qx::Value m_msgTotal;
    qx::Value m_hasNewMsg;
    double m_todoListHeight { defaultTodoListHeight };
    // Held apart from the item, so a portrait that arrives after the list dropped the item has
    // somewhere to go.
    std::shared_ptr<qx::Image> m_creatorPortraitImage { std::make_shared<qx::Image>() };
};
