#pragma once

#include "form/model/QXFormFieldMap.h"
#include "foundation/QXBaseModel.h"

#include <memory>
#include <string>
#include <vector>

class QXPassiveMessageModel;

// The summary of one sub-form column over the lines of its list field (sum, count, average, maximum,
// minimum, logical and, logical or, or concatenation): the row the list screens show under the lines,
// and the sender that tells the formulas reading the column that its result changed.
class QXSummaryModel : public QXBaseModel {
public:
    const qx::Value& filedName() const { return m_filedName; }
    void setFiledName(qx::Value value) { m_filedName = std::move(value); }
    const qx::Value& caption() const { return m_caption; }
    // Setting the caption or the kind, with the other present, appends the kind's suffix once.
    void setCaption(qx::Value);
    const qx::Value& Id() const { return m_Id; }
    void setId(qx::Value value) { m_Id = std::move(value); }
    const qx::Value& countType() const { return m_countType; }
    void setCountType(qx::Value);
    const qx::Value& countResult() const { return m_countResult; }
    void setCountResult(qx::Value value) { m_countResult = std::move(value); }
    const qx::Value& dataType() const { return m_dataType; }
    void setDataType(qx::Value value) { m_dataType = std::move(value); }
    const qx::Value& tailDigits() const { return m_tailDigits; }
    void setTailDigits(qx::Value value) { m_tailDigits = std::move(value); }
    const qx::Value& autoFillFields() const { return m_autoFillFields; }
    void setAutoFillFields(qx::Value value) { m_autoFillFields = std::move(value); }
    QXFormFieldMapPointer formDicWithFieldId() const { return m_formDicWithFieldId.lock(); }
    void setFormDicWithFieldId(const QXFormFieldMapPointer& map) { m_formDicWithFieldId = map; }
    double height() const { return m_height; }

    // Formats and stores a result, then tells the formulas that read the column: within the chain of
    // the message when one is given, else in a new chain. With `isCopy` (lines replaced from another
    // source) fields inside sub-forms are not told.
    void setCountResult(const qx::Value& result, bool usePassiveRule, const std::shared_ptr<QXPassiveMessageModel>& message, bool isCopy);

    // The summary of the values by kind: a number, a boolean or a quoted text; none for an unknown
    // kind. `values` holds one entry per line, none where the line has no value.
    static qx::Value countValues(const std::string& countType, const std::vector<qx::Value>& values);

    const QXModelFieldTable& fieldTable() const override;

    // The count of a column (countValues with this summary's kind), counted again only when a
    // value or the kind differs from the last count: a list recounts every column whenever one
    // line changes, and most columns are then as they were.
    qx::Value countColumn(const std::vector<qx::Value>& values);
    // The same over the values where the lines hold them (null for a line without one): the
    // columns that are as they were are compared in place and copied only when they changed.
    qx::Value countColumn(const std::vector<const qx::Value*>& values);

private:
    void reSetCaption();

    qx::Value m_filedName;
    qx::Value m_caption;
    qx::Value m_Id;
    qx::Value m_countType;
    qx::Value m_countResult;
    qx::Value m_dataType;
    qx::Value m_tailDigits;
    qx::Value m_autoFillFields;
    std::weak_ptr<QXFormFieldMap> m_formDicWithFieldId;
    double m_height { 0 };
    bool m_captionSuffixed { false };
    std::vector<qx::Value> m_countedValues;
    std::string m_countedType;
    qx::Value m_countedResult;
    bool m_hasCounted { false };
};
