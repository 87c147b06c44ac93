/*
 * Unwraps the "dto" map of an answer and hands only that to the base class, so keys beside it are
 * not read.
 */
#include "net/QXNetDataModel.h"

using qx::Value;

void QXNetDataModel::initWithDicData(const Value& answer)
{
    Value dto = answer.get("dto");
    // Nothing is cleared when the map is missing, so a record filled earlier keeps its old values.
    if (dto.isDictionary())
        QXBaseModel::initWithDicData(dto);
}

const QXModelFieldTable& QXNetDataModel::fieldTable() const
{
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXNetDataModel");
        t.object("success", &QXNetDataModel::m_success)
            .object("Id", &QXNetDataModel::m_Id)
            .object("message", &QXNetDataModel::m_message)
            .object("data", &QXNetDataModel::m_data)
            .object("extendData", &QXNetDataModel::m_extendData)
            .object("total", &QXNetDataModel::m_total)
            .object("roleAction", &QXNetDataModel::m_roleAction);
        return t;
    }();
    return table;
}
