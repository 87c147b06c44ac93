/*
 * Fills a configuration item from a map and derives an index of its records by "Id". The index is
 * built once, during filling, so records replaced later through the setter do not reach it.
 */
#include "net/QXClientConfigDataModel.h"

#include "foundation/QXCommonUtil.h"

using qx::Value;

void QXClientConfigDataModel::initWithDicData(const Value& dic)
{
    // Must come first, because the loop below reads the records this call fills in.
    QXBaseModel::initWithDicData(dic);
    // Starts empty, so an index that arrived in the map itself is dropped.
    m_formDatasWithInstanceId = Value::dictionary();
    for (auto& record : m_formDatas.items()) {
        Value recordId = record.get("Id");
        // A record without an id cannot be looked up by one.
        if (QXCommonUtil::checkNotNull(recordId))
            m_formDatasWithInstanceId.set(recordId.stringValue(), record);
    }
}

const QXModelFieldTable& QXClientConfigDataModel::fieldTable() const
{
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXClientConfigDataModel");
        t.object("configItemName", &QXClientConfigDataModel::m_configItemName)
            .object("formTplId", &QXClientConfigDataModel::m_formTplId)
            .object("formTplData", &QXClientConfigDataModel::m_formTplData)
            .object("formDatas", &QXClientConfigDataModel::m_formDatas)
            .object("formDatasWithInstanceId", &QXClientConfigDataModel::m_formDatasWithInstanceId);
        return t;
    }();
    return table;
}
