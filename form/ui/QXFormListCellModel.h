#pragma once

#include "foundation/QXBaseModel.h"

// One row of a form instance list, as the list screen shows it: the instance's id, its creation time
// and status, and the row as the server sent it, whose other keys are the list's columns.
class QXFormListCellModel : public QXBaseModel {
public:
    // Keeps the whole row besides filling the named fields.
    void initWithDicData(const qx::Value& dic) override;

    const qx::Value& Id() const { return m_Id; }
    void setId(qx::Value value) { m_Id = std::move(value); }
    const qx::Value& createTime() const { return m_createTime; }
    void setCreateTime(qx::Value value) { m_createTime = std::move(value); }
    const qx::Value& status() const { return m_status; }
    void setStatus(qx::Value value) { m_status = std::move(value); }
    const qx::Value& rowDic() const { return m_rowDic; }

    const QXModelFieldTable& fieldTable() const override;

private:
    qx::Value m_Id;
    qx::Value m_createTime;
    qx::Value m_status;
    qx::Value m_rowDic;
};
