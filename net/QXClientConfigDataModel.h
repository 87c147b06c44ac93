#pragma once

#include "foundation/QXBaseModel.h"

#include <memory>

// One item of a named client configuration: the form template whose records configure it, and
// those records, also keyed by their "Id".
//
// Items are shared with every screen that looks them up, possibly on a background queue: once an
// item is in the configuration cache nobody changes it.
class QXClientConfigDataModel : public QXBaseModel {
public:
    // Fills the fields by the key rule, then keys the records by their "Id".
    void initWithDicData(const qx::Value& dic) override;

    const qx::Value& configItemName() const { return m_configItemName; }
    void setConfigItemName(qx::Value value) { m_configItemName = std::move(value); }
    const qx::Value& formTplId() const { return m_formTplId; }
    void setFormTplId(qx::Value value) { m_formTplId = std::move(value); }
    // The template map as the server sent it, or none when the item holds a template record.
    const qx::Value& formTplData() const { return m_formTplData; }
    void setFormTplData(qx::Value value) { m_formTplData = std::move(value); }
    // The template record built from that map, for items whose name holds "#".
    const std::shared_ptr<QXBaseModel>& formTplRecord() const { return m_formTplRecord; }
    void setFormTplRecord(std::shared_ptr<QXBaseModel> record) { m_formTplRecord = std::move(record); }
    const qx::Value& formDatas() const { return m_formDatas; }
    void setFormDatas(qx::Value value) { m_formDatas = std::move(value); }
    const qx::Value& formDatasWithInstanceId() const { return m_formDatasWithInstanceId; }
    void setFormDatasWithInstanceId(qx::Value value) { m_formDatasWithInstanceId = std::move(value); }

    const QXModelFieldTable& fieldTable() const override;

private:
    qx::Value m_configItemName;
    qx::Value m_formTplId;
    qx::Value m_formTplData;
    std::shared_ptr<QXBaseModel> m_formTplRecord;
    qx::Value m_formDatas;
    qx::Value m_formDatasWithInstanceId;
};
