#pragma once

#include "foundation/QXBaseModel.h"
#include "platform/gfx/Image.h"
#include "workflow/RowHeights.h"
#include "workflow/WorkflowStatus.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// One workflow instance as a list item (instance lists, the first page's to-do list, followed items,
// links that open an instance): its template, creator, state, nodes, the actions its node offers,
// marks and comment counts, the detail text its row shows with the row's heights, and the creator's
// portrait once it has been loaded.
class QXWFListCellModel : public QXBaseModel {
public:
    static constexpr double defaultTodoListHeight = 83;
    // The room the instance lists leave beside the texts of a row.
    static constexpr double textInset = 115;
    static constexpr double minimumHeight = 60;

    // Fills the fields, makes a null title empty, then builds the detail text and the heights.
    void initWithDicData(const qx::Value& dic) override;
    // Builds `details` and `cellHeight`: status, progress, actors, creator and creation time, each
    // line with its caption in "<T>" tags and a status still in progress in red "<R>" tags.
    void getDetailString();

    // Loads the creator's portrait, keeps it, then calls the block on the main thread.
    void getCreatorPortraitImageWithWidth(double width, std::function<void()> finishedBlock);

    const qx::Value& Id() const { return m_Id; }
    const qx::Value& title() const { return m_title; }
    const qx::Value& creatorName() const { return m_creatorName; }
    const qx::Value& creator() const { return m_creator; }
    const qx::Value& creatorPositionId() const { return m_creatorPositionId; }
    const qx::Value& createTime() const { return m_createTime; }
    const qx::Value& currentNodeId() const { return m_currentNodeId; }
    const qx::Value& currentNodeName() const { return m_currentNodeName; }
    const qx::Value& currentActors() const { return m_currentActors; }
    const qx::Value& approveText() const { return m_approveText; }
    const qx::Value& rejectText() const { return m_rejectText; }
    const qx::Value& chooseBtnText() const { return m_chooseBtnText; }
    const qx::Value& WFTplId() const { return m_WFTplId; }
    const qx::Value& WFTplName() const { return m_WFTplName; }
    const qx::Value& isImportant() const { return m_isImportant; }
    const qx::Value& isUrgent() const { return m_isUrgent; }
    const qx::Value& isStartNode() const { return m_isStartNode; }
    const qx::Value& status() const { return m_status; }
    // The status as the screens compare it; none for a status the server did not send or that the
    // table does not know.
    std::optional<WorkflowStatus> workflowStatus() const { return workflowStatusFromValue(m_status); }
    const qx::Value& isTask() const { return m_isTask; }
    const qx::Value& actionType() const { return m_actionType; }
    const qx::Value& canSplitFormData() const { return m_canSplitFormData; }
    const qx::Value& splitItemListFields() const { return m_splitItemListFields; }
    const qx::Value& chooseNextNodeActors() const { return m_chooseNextNodeActors; }
    const qx::Value& forceChooseNextNodeActors() const { return m_forceChooseNextNodeActors; }
    const qx::Value& createdByMyself() const { return m_createdByMyself; }
    const qx::Value& control() const { return m_control; }
    const qx::Value& veto() const { return m_veto; }
    const qx::Value& preNodeName() const { return m_preNodeName; }
    const qx::Value& preNodeIsStartNode() const { return m_preNodeIsStartNode; }
    const qx::Value& msgTotal() const { return m_msgTotal; }
    void setMsgTotal(qx::Value value) { m_msgTotal = std::move(value); }
    const qx::Value& hasNewMsg() const { return m_hasNewMsg; }
    void setHasNewMsg(qx::Value value) { m_hasNewMsg = std::move(value); }
    const qx::Image& creatorPortraitImage() const { return *m_creatorPortraitImage; }
    void setCreatorPortraitImage(qx::Image image) { *m_creatorPortraitImage = std::move(image); }
    const std::string& details() const { return m_details; }
    bool isReaded() const { return m_isReaded; }
    void setIsReaded(bool value) { m_isReaded = value; }
    const RowHeights& cellHeight() const { return m_cellHeight; }
    double todoListHeight() const { return m_todoListHeight; }
    void setTodoListHeight(double height) { m_todoListHeight = height; }

    const QXModelFieldTable& fieldTable() const override;

private:
    qx::Value m_Id;
    qx::Value m_title;
    qx::Value m_creatorName;
    qx::Value m_creator;
    qx::Value m_creatorPositionId;
    qx::Value m_createTime;
    qx::Value m_currentNodeId;
    qx::Value m_currentNodeName;
    qx::Value m_currentActors;
    qx::Value m_approveText;
    qx::Value m_rejectText;
    qx::Value m_chooseBtnText;
    qx::Value m_WFTplId;
    qx::Value m_WFTplName;
    qx::Value m_isImportant;
    qx::Value m_isUrgent;
    qx::Value m_isStartNode;
    qx::Value m_status;
    qx::Value m_isTask;
    qx::Value m_actionType;
    qx::Value m_canSplitFormData;
    qx::Value m_splitItemListFields;
    qx::Value m_chooseNextNodeActors;
    qx::Value m_forceChooseNextNodeActors;
    qx::Value m_createdByMyself;
    qx::Value m_control;
    qx::Value m_veto;
    qx::Value m_preNodeName;
    qx::Value m_preNodeIsStartNode;
    qx::Value m_msgTotal;
    qx::Value m_hasNewMsg;
    // Held apart from the item, so a portrait that arrives after the list dropped the item has
    // somewhere to go.
    std::shared_ptr<qx::Image> m_creatorPortraitImage { std::make_shared<qx::Image>() };
    std::string m_details;
    bool m_isReaded { false };
    RowHeights m_cellHeight;
    double m_todoListHeight { defaultTodoListHeight };
};
