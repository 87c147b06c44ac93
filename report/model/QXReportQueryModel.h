#pragma once

#include "foundation/QXBaseModel.h"
#include "report/model/ReportOperator.h"

#include <functional>
#include <memory>

// One query condition of a report: a query column of the template (the field it filters, its data
// type, default operator and value) with the operator and values the user chose, the height of its
// row in the query panel, whether it is required, and its cached list of choices.
class QXReportQueryModel : public QXBaseModel, public std::enable_shared_from_this<QXReportQueryModel> {
public:
    using DataSourceBlock = std::function<void(const qx::Value& choices)>;

    static constexpr double rowHeight = 50;
    static constexpr double rangeRowHeight = 90;
    static constexpr double addressLevelHeight = 40;

    // Fills the condition from a query column of the template, then sets its height and marks it
    // optional.
    void initWithDicData(const qx::Value& dic) override;

    const qx::Value& dataSourceArray() const { return m_dataSourceArray; }
    void setDataSourceArray(qx::Value value) { m_dataSourceArray = std::move(value); }
    const qx::Value& Id() const { return m_Id; }
    void setId(qx::Value value) { m_Id = std::move(value); }
    const qx::Value& header() const { return m_header; }
    void setHeader(qx::Value value) { m_header = std::move(value); }
    const qx::Value& dataType() const { return m_dataType; }
    void setDataType(qx::Value value) { m_dataType = std::move(value); }
    // The data type the condition's "dataType" names; none for a number this client does not know.
    std::optional<ReportQueryDataType> queryDataType() const { return reportQueryDataTypeFromValue(m_dataType); }
    const qx::Value& defaultOperator() const { return m_defaultOperator; }
    void setDefaultOperator(qx::Value value) { m_defaultOperator = std::move(value); }
    const qx::Value& defaultValue() const { return m_defaultValue; }
    void setDefaultValue(qx::Value value) { m_defaultValue = std::move(value); }
    const qx::Value& isAddress() const { return m_isAddress; }
    void setIsAddress(qx::Value value) { m_isAddress = std::move(value); }
    const qx::Value& level() const { return m_level; }
    void setLevel(qx::Value value) { m_level = std::move(value); }
    const qx::Value& isPopular() const { return m_isPopular; }
    void setIsPopular(qx::Value value) { m_isPopular = std::move(value); }
    const qx::Value& showOperator() const { return m_showOperator; }
    void setShowOperator(qx::Value value) { m_showOperator = std::move(value); }
    const qx::Value& formId() const { return m_formId; }
    void setFormId(qx::Value value) { m_formId = std::move(value); }
    const qx::Value& fieldId() const { return m_fieldId; }
    void setFieldId(qx::Value value) { m_fieldId = std::move(value); }
    const qx::Value& Operator() const { return m_Operator; }
    void setOperator(qx::Value value) { m_Operator = std::move(value); }
    const qx::Value& operatorName() const { return m_operatorName; }
    // Changes the operator code and moves the values and the height to fit it.
    void setOperatorName(const qx::Value& code);
    const qx::Value& destValue() const { return m_destValue; }
    // An empty single value falls back to the default value.
    void setDestValue(const qx::Value&);
    const qx::Value& startValue() const { return m_startValue; }
    // An empty start of a date condition falls back to the default value.
    void setStartValue(const qx::Value&);
    const qx::Value& endValue() const { return m_endValue; }
    void setEndValue(const qx::Value& value) { m_endValue = value; }
    const qx::Value& isLock() const { return m_isLock; }
    void setIsLock(qx::Value value) { m_isLock = std::move(value); }
    double height() const { return m_height; }
    void setHeight(double value) { m_height = value; }
    double headerHeight() const { return m_headerHeight; }
    void setHeaderHeight(double value) { m_headerHeight = value; }
    bool nullabel() const { return m_nullabel; }
    void setNullabel(bool value) { m_nullabel = value; }

    bool isDate() const { return queryDataType() == ReportQueryDataType::Date; }

    // Whether the condition has a list of choices to offer: one it holds, or the distinct values of
    // the form field its template names. A condition whose template names no form field has none:
    // asking the server for it could only fail.
    bool hasChoiceList() const;
    // The choices of the condition: the cached list at once, else the distinct values of its form
    // field from the server (the block does not run when the server fails). Without a choice list
    // nothing is sent and the block does not run.
    void getDataSourceWithFinishedBlock(DataSourceBlock);

    const QXModelFieldTable& fieldTable() const override;

    // Whether a value counts as empty for the fallbacks: none, null or a text of length 0.
    static bool isEmptyValue(const qx::Value&);

private:
    double levelHeight() const;
    double oneLineHeight() const;

    qx::Value m_dataSourceArray;
    qx::Value m_Id;
    qx::Value m_header;
    qx::Value m_dataType;
    qx::Value m_defaultOperator;
    qx::Value m_defaultValue;
    qx::Value m_isAddress;
    qx::Value m_level;
    qx::Value m_isPopular;
    qx::Value m_showOperator;
    qx::Value m_formId;
    qx::Value m_fieldId;
    qx::Value m_Operator;
    qx::Value m_operatorName;
    qx::Value m_destValue;
    qx::Value m_startValue;
    qx::Value m_endValue;
    qx::Value m_isLock;
    double m_height { 0 };
    double m_headerHeight { 0 };
    bool m_nullabel { false };
};
