#pragma once

#include "foundation/QXBaseModel.h"

// One line of a report's temporary folder, picked to fill a list field of a form: its id in the folder
// and its values keyed by the caption of the form column each value fills.
class QXReportLineModel : public QXBaseModel {
public:
    const qx::Value& Id() const { return m_Id; }
    void setId(qx::Value value) { m_Id = std::move(value); }
    const qx::Value& valueForCaptionDic() const { return m_valueForCaptionDic; }
    void setValueForCaptionDic(qx::Value value) { m_valueForCaptionDic = std::move(value); }

    const QXModelFieldTable& fieldTable() const override;

private:
    qx::Value m_Id;
    qx::Value m_valueForCaptionDic;
};
