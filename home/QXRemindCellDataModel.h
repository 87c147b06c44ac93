#pragma once

#include "foundation/QXBaseModel.h"

// One personal reminder: its text with every "/" shown as "-", whether it was read, and the row
// height its text needs.
class QXRemindCellDataModel : public QXBaseModel {
public:
    void initWithDicData(const qx::Value& dic) override;

    const qx::Value& Id() const { return m_Id; }
    const qx::Value& content() const { return m_content; }
    const qx::Value& status() const { return m_status; }
    double height() const { return m_height; }

    const QXModelFieldTable& fieldTable() const override;

private:
    qx::Value m_Id;
    qx::Value m_content;
    qx::Value m_status;
    double m_height { 0 };
};
