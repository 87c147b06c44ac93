#pragma once

#include "foundation/QXBaseModel.h"
#include "net/FocusTplType.h"

#include <cstdint>
#include <memory>

// One thing the user's position follows: a form template or record, a workflow template or
// instance, a report or a saved query, or a report graph. Building it decides how the row is
// drawn (focusType) and turns a followed record's row into the list row of its kind.
class QXPositionFocusModel : public QXBaseModel {
public:
    // How a row is drawn: a whole template, a form record or saved query, a workflow instance, a graph.
    enum FocusType : int64_t {
        FocusTypeTemplate = 0,
        FocusTypeRecord = 1,
        FocusTypeWorkflowInstance = 2,
        FocusTypeGraph = 3,
    };
    static constexpr double rowHeight = 83;

    void initWithDicData(const qx::Value& dic) override;

    const qx::Value& title() const { return m_title; }
    const qx::Value& creatorName() const { return m_creatorName; }
    const qx::Value& createTime() const { return m_createTime; }
    const qx::Value& Id() const { return m_Id; }
    const qx::Value& tplType() const { return m_tplType; }
    std::optional<FocusTplType> focusTplType() const { return focusTplTypeFromValue(m_tplType); }
    const qx::Value& tplId() const { return m_tplId; }
    const qx::Value& tplName() const { return m_tplName; }
    const qx::Value& instanceId() const { return m_instanceId; }
    const qx::Value& graphId() const { return m_graphId; }
    const qx::Value& positionId() const { return m_positionId; }
    // The row as received, or for records the list row made from it (a form-list row, a workflow
    // list item or a saved query).
    const qx::Value& data() const { return m_data; }
    const std::shared_ptr<QXBaseModel>& dataModel() const { return m_dataModel; }
    double height() const { return m_height; }
    const qx::Value& subTitle() const { return m_subTitle; }
    int64_t focusType() const { return m_focusType; }

    const QXModelFieldTable& fieldTable() const override;

private:
    qx::Value m_title;
    qx::Value m_creatorName;
    qx::Value m_createTime;
    qx::Value m_Id;
    qx::Value m_tplType;
    qx::Value m_tplId;
    qx::Value m_tplName;
    qx::Value m_instanceId;
    qx::Value m_graphId;
    qx::Value m_positionId;
    qx::Value m_data;
    std::shared_ptr<QXBaseModel> m_dataModel;
    double m_height { rowHeight };
    qx::Value m_subTitle;
    int64_t m_focusType { FocusTypeTemplate };
};
