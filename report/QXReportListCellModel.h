#pragma once

#include "foundation/QXBaseModel.h"

// One saved report query: its id and the query's condition string.
class QXReportListCellModel : public QXBaseModel {
public:
    const qx::Value& Id() const { return m_Id; }
    const qx::Value& data() const { return m_data; }

    const QXModelFieldTable& fieldTable() const override;

private:
    qx::Value m_Id;
    qx::Value m_data;
};
