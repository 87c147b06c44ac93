#pragma once

#include "foundation/QXBaseModel.h"

// One entry of a report's query history, i.e. one saved report instance: its id, title, query
// string and the name of its creator.
class QXReportListCellModel : public QXBaseModel {
public:
    const qx::Value& Id() const { return m_Id; }
    void setId(qx::Value value) { m_Id = std::move(value); }
    const qx::Value& name() const { return m_name; }
    void setName(qx::Value value) { m_name = std::move(value); }
    const qx::Value& data() const { return m_data; }
    void setData(qx::Value value) { m_data = std::move(value); }
    const qx::Value& createName() const { return m_createName; }
    void setCreateName(qx::Value value) { m_createName = std::move(value); }

    const QXModelFieldTable& fieldTable() const override;

private:
    qx::Value m_Id;
    qx::Value m_name;
    qx::Value m_data;
    qx::Value m_createName;
};
