#pragma once

#include "foundation/QXBaseModel.h"

#include <set>
#include <string>

// One product definition: the form template that describes products, its product-number field and
// the fields that hold the product's properties.
class QXProductDetailModel : public QXBaseModel {
public:
    // Fills the three fields, then the set of property field ids.
    void initWithDicData(const qx::Value& dic) override;

    const qx::Value& productFormId() const { return m_productFormId; }
    void setProductFormId(qx::Value value) { m_productFormId = std::move(value); }
    const qx::Value& productNumberFieldId() const { return m_productNumberFieldId; }
    void setProductNumberFieldId(qx::Value value) { m_productNumberFieldId = std::move(value); }
    const qx::Value& productPropertieFieldIds() const { return m_productPropertieFieldIds; }
    void setProductPropertieFieldIds(qx::Value value) { m_productPropertieFieldIds = std::move(value); }

    // The same id when it is one of the product's property fields, else none.
    qx::Value isProductPropertieField(const qx::Value& fieldId) const;

    const QXModelFieldTable& fieldTable() const override;

private:
    qx::Value m_productFormId;
    qx::Value m_productNumberFieldId;
    qx::Value m_productPropertieFieldIds;
    std::set<std::string> m_propertieFieldIdSet;
};
