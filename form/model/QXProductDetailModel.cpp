/*
 * Reads a product definition and answers whether a field is one of its property fields, using a
 * set of ids built when the definition is filled.
 */
#include "form/model/QXProductDetailModel.h"

using qx::Value;

void QXProductDetailModel::initWithDicData(const Value& dic)
{
    QXBaseModel::initWithDicData(dic);
    // Filling the same model again must not keep ids of the earlier definition.
    m_propertieFieldIdSet.clear();
    for (auto& id : m_productPropertieFieldIds.items()) {
        // Ids are kept as text, so a numeric id and its text form match; other entries are
        // skipped.
        if (id.isString() || id.isNumber())
            m_propertieFieldIdSet.insert(id.stringValue());
    }
}

Value QXProductDetailModel::isProductPropertieField(const Value& fieldId) const
{
    if (!(fieldId.isString() || fieldId.isNumber()))
        return Value();
    if (m_propertieFieldIdSet.count(fieldId.stringValue()))
        return fieldId;
    return Value();
}

const QXModelFieldTable& QXProductDetailModel::fieldTable() const
{
    using T = QXProductDetailModel;
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXProductDetailModel");
        t.object<T>("productFormId", &T::m_productFormId)
            .object<T>("productNumberFieldId", &T::m_productNumberFieldId)
            .object<T>("productPropertieFieldIds", &T::m_productPropertieFieldIds);
        return t;
    }();
    return table;
}
