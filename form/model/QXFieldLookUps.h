#pragma once

#include <memory>

class QXFieldRuleEngine;
class QXFormFieldCellModel;
class QXPassiveMessageModel;
class QXRuleField;

// The rules that ask the server or another field when a controlling value changes: the option list
// reset, the look-ups of a value (or a list's lines, or a report column's summary) by the
// controllers' values, the server's formulas, and product numbers and properties, which find each
// other both ways.
class QXFieldLookUps {
public:
    using Message = std::shared_ptr<QXPassiveMessageModel>;

    QXFieldLookUps(QXRuleField& field, QXFieldRuleEngine& engine)
        : m_field(field)
        , m_engine(engine)
    {
    }

    void getDataSourceChangeWithMessage(const Message&);
    void getAutoFillValueResultWithMessage(const Message&);
    void lookUpProductNumberWithMessage(const Message&);
    // A product number field asks for its properties and hands them to the fields it fills.
    void requestProductProperties();
    // A product property field tells its number field its value.
    void sendProductProperty();
    std::shared_ptr<QXFormFieldCellModel> productNumberFieldModel() const { return m_productNumberFieldModel.lock(); }
    void forgetProductNumberField() { m_productNumberFieldModel.reset(); }
    // No product or several for the properties: the number is cleared without telling anyone.
    void clearProductNumberQuietly();

private:
    void applyDataSourceChange(const Message&);
    void applyAutoFillValue(const Message&);
    void requestServerFormulation();
    void applyProductProperties(const Message&);

    QXRuleField& m_field;
    QXFieldRuleEngine& m_engine;
    // The product number field this property field belongs to, once found.
    std::weak_ptr<QXFormFieldCellModel> m_productNumberFieldModel;
};
