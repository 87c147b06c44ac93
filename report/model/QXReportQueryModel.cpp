/*
 * Holds one condition of a report query and keeps its operator, its values and its row height in
 * step. initWithDicData loads the condition and works out the first height; after that
 * setOperatorName moves or clears values and resizes the row whenever the operator changes. The
 * value setters put the default back in place of an empty input. Choices come from the list
 * already held or from the server, and a fetched list is kept in m_dataSourceArray, so later calls
 * are answered without a request.
 */
#include "report/model/QXReportQueryModel.h"

#include "foundation/QXCommonUtil.h"
#include "foundation/QXScreenMetrics.h"
#include "net/QXServerNotices.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "platform/gfx/Geometry.h"
#include "platform/runtime/WeakCallback.h"
#include "report/model/ReportOperator.h"

#include <algorithm>
#include <limits>

using qx::Value;

const QXModelFieldTable& QXReportQueryModel::fieldTable() const
{
    using T = QXReportQueryModel;
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXReportQueryModel");
        t.object<T>("dataSourceArray", &T::m_dataSourceArray)
            .object<T>("Id", &T::m_Id)
            .object<T>("header", &T::m_header)
            .object<T>("dataType", &T::m_dataType)
            .object<T>("defaultOperator", &T::m_defaultOperator)
            .object<T>("defaultValue", &T::m_defaultValue)
            .object<T>("isAddress", &T::m_isAddress)
            .object<T>("level", &T::m_level)
            .object<T>("isPopular", &T::m_isPopular)
            .object<T>("showOperator", &T::m_showOperator)
            .object<T>("formId", &T::m_formId)
            .object<T>("fieldId", &T::m_fieldId)
            .object<T>("Operator", &T::m_Operator)
            .object<T>("operatorName", &T::m_operatorName)
            .object<T>("destValue", &T::m_destValue)
            .object<T>("startValue", &T::m_startValue)
            .object<T>("endValue", &T::m_endValue)
            .object<T>("isLock", &T::m_isLock)
            .number<T>("height", &T::m_height)
            .number<T>("headerHeight", &T::m_headerHeight)
            .flag<T>("nullabel", &T::m_nullabel);
        return t;
    }();
    return table;
}

bool QXReportQueryModel::isEmptyValue(const Value& value)
{
    return value.isNoneOrNull() || (value.isString() && value.asString().empty());
}

double QXReportQueryModel::levelHeight() const
{
    // A level that is not a number counts as 0.
    return static_cast<double>(m_level.integerValue()) * addressLevelHeight + 10;
}

// The header wraps in a narrow column, so a long one can need more room than the standard row; the
// 20 is the space around it.
double QXReportQueryModel::oneLineHeight() const
{
    return std::max(rowHeight, m_headerHeight + 20);
}

// The base class must load the fields first, since all that follows reads them. The height and
// m_nullabel are then set here whatever the dictionary held.
void QXReportQueryModel::initWithDicData(const Value& dic)
{
    QXBaseModel::initWithDicData(dic);
    m_nullabel = true;
    m_height = rowHeight;
    if (m_isAddress.boolValue()) {
        // An address is picked level by level unless its operator is free input, so it becomes a
        // choice with room for its levels. Being an address also takes precedence over the range
        // height below.
        if (m_operatorName.stringValue() != ReportOperator::input) {
            m_defaultOperator = Value("选择");
            m_dataType = Value(static_cast<int64_t>(ReportQueryDataType::Choice));
            m_height = levelHeight();
        }
    } else if (m_operatorName.stringValue() == ReportOperator::range)
        m_height = rangeRowHeight;
    // Measured at a width of 65 with no limit on height. A header 40 high gives m_headerHeight 45
    // and a row of at least 65.
    auto size = QXScreenMetrics::textSize(m_header, qx::Size(65, std::numeric_limits<double>::max()), 14);
    m_headerHeight = size.height + 5;
    m_height = std::max(m_height, m_headerHeight + 20);
    // This has to come last, because the maximum above would give a locked condition a height
    // again.
    if (m_isLock.boolValue())
        m_height = 0;
}

void QXReportQueryModel::setDestValue(const Value& value)
{
    m_destValue = isEmptyValue(value) ? m_defaultValue : value;
}

// Only a date falls back to the default here; for other types an empty start stays empty.
void QXReportQueryModel::setStartValue(const Value& value)
{
    m_startValue = isEmptyValue(value) && isDate() ? m_defaultValue : value;
}

// Stores the new operator after adapting the values and the height to it. Setting the same
// operator again returns early, so the values the user entered are not moved or cleared.
void QXReportQueryModel::setOperatorName(const Value& code)
{
    if (code == m_operatorName && code.type() == m_operatorName.type())
        return;
    bool toRange = code.stringValue() == ReportOperator::range;
    // An unknown data type is handled as text, which keeps its values and height under any
    // operator.
    switch (queryDataType().value_or(ReportQueryDataType::Text)) {
    case ReportQueryDataType::Number:
        // The entered number survives the switch: a destination of 5 becomes the start of the
        // range, and going back makes that start the destination again while the end is dropped.
        // An empty field does not overwrite a number already on the other side.
        if (toRange) {
            if (!isEmptyValue(m_destValue))
                m_startValue = m_destValue;
            m_destValue = Value();
            m_height = std::max(m_height, rangeRowHeight);
        } else {
            if (!isEmptyValue(m_startValue))
                m_destValue = m_startValue;
            m_startValue = Value();
            m_endValue = Value();
            m_height = oneLineHeight();
        }
        break;
    case ReportQueryDataType::Date:
        if (toRange)
            m_height = std::max(m_height, rangeRowHeight);
        else {
            // A date keeps its start value in both directions; only the end belongs to the range.
            m_endValue = Value();
            m_height = oneLineHeight();
        }
        break;
    case ReportQueryDataType::Choice:
        // Picked choices and typed text do not carry over to each other, so the value is dropped
        // on each change of operator.
        m_destValue = Value();
        m_height = code.stringValue() == ReportOperator::input ? rowHeight : std::max(levelHeight(), m_headerHeight + 20);
        break;
    case ReportQueryDataType::Text:
        break;
    }
    // A locked condition is sent but never shown, whatever its operator: loading a query string
    // sets the operator of every condition, which must not give a locked one a row.
    if (m_isLock.boolValue())
        m_height = 0;
    m_operatorName = code;
}

// True when choices are held already or can be fetched, which takes both the form and the field
// id.
bool QXReportQueryModel::hasChoiceList() const
{
    return !m_dataSourceArray.isNoneOrNull() || (!isEmptyValue(m_formId) && !isEmptyValue(m_fieldId));
}

// With a list at hand the block runs before this method returns, otherwise when the answer
// arrives. It is not called when there is no choice list, when the request fails or when the
// condition is gone by then, so callers must not wait for it.
void QXReportQueryModel::getDataSourceWithFinishedBlock(DataSourceBlock block)
{
    if (!m_dataSourceArray.isNoneOrNull()) {
        if (block)
            block(m_dataSourceArray);
        return;
    }
    if (!hasChoiceList())
        return;
    QXServerNotices::hudExecutingWithTitle(std::nullopt, true);
    Value params = Value::dictionary({ { "action", "getDistinctField" }, { "formTplId", m_formId }, { "field", m_fieldId },
        { "start", 0 }, { "limit", 50 } });
    std::weak_ptr<QXReportQueryModel> weakSelf = weak_from_this();
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        qx::weakOrNull(weakSelf, [block](const std::shared_ptr<QXReportQueryModel>& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            // Dismissed before any check, so the busy notice also ends when the condition no
            // longer exists or the request failed.
            QXServerNotices::hudDismiss();
            // Without choices there is nothing to pick from: the busy notice ends, and a refusal
            // says why (the sender has told of every other failure).
            if (outcome.wasRefused())
                QXServerNotices::alertWithTitle("加载失败", outcome.message().stringValue());
            if (!self || !outcome.success())
                return;
            Value choices = Value::array();
            for (auto& row : answer.envelope->data().items()) {
                // Each row carries one value: its list of choice texts.
                Value list = row.isDictionary() && !row.entries().empty() ? row.entries().front().second : row;
                // A lone value is wrapped so that one loop serves both shapes: a row {"city":
                // ["A", "", "B"]} adds A and B, and {"city": "C"} adds C.
                if (!list.isArray())
                    list = Value::array({ list });
                for (auto& item : list.items()) {
                    if (!QXReportQueryModel::isEmptyValue(item))
                        choices.append(item);
                }
            }
            // An empty list is stored as well, and later calls then hand it out instead of asking
            // again.
            self->m_dataSourceArray = choices;
            if (block)
                block(choices);
        }));
}
