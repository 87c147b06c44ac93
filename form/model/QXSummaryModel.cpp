/*
 * Reduces the values of one list column to a single result, stores it as display text and tells
 * the fields filled from it. countValues does the arithmetic without touching any model, and
 * countColumn puts a cache of the last input before it. setCountResult formats with the data type
 * and tail digits, so both must be set before it runs. The caption gets a suffix naming the count
 * type once both are known, and the height follows from that text.
 */
#include "form/model/QXSummaryModel.h"

#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormNotifications.h"
#include "form/model/QXPassiveMessageModel.h"
#include "foundation/QXCommonUtil.h"
#include "platform/base/NotificationCenter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

using qx::Value;

namespace {

// Types without a suffix here, "stringjoin" among them, leave the caption as it is.
const char* captionSuffix(const std::string& countType)
{
    if (countType == "sum")
        return "\n(合计)";
    if (countType == "count")
        return "\n(计数)";
    if (countType == "average")
        return "\n(平均)";
    if (countType == "max")
        return "\n(最大)";
    if (countType == "min")
        return "\n(最小)";
    if (countType == "vand")
        return "\n(与)";
    if (countType == "vor")
        return "\n(或)";
    return "";
}

} // namespace

void QXSummaryModel::setCaption(Value value)
{
    m_caption = std::move(value);
    // A new caption has no suffix yet. Whichever of caption and count type arrives second
    // completes the text, so they may be set in either order.
    m_captionSuffixed = false;
    if (QXCommonUtil::checkNotNull(m_countType))
        reSetCaption();
}

void QXSummaryModel::setCountType(Value value)
{
    m_countType = std::move(value);
    if (QXCommonUtil::checkNotNull(m_caption))
        reSetCaption();
}

void QXSummaryModel::reSetCaption()
{
    // Without this guard, setting the count type again would append a second suffix to the same
    // caption.
    if (m_captionSuffixed)
        return;
    m_captionSuffixed = true;
    m_caption = Value(m_caption.description() + captionSuffix(m_countType.stringValue()));
    double width = (QXFormFieldCellModel::screenWidth() - 40) / 3;
    // Adds 20 to the text's height and keeps at least 40: a text 15 high gives 40, one 36 high
    // gives 56.
    m_height = std::max(QXFormFieldCellModel::textHeight(m_caption, width) + 20, 40.0);
}

Value QXSummaryModel::countValues(const std::string& countType, const std::vector<Value>& values)
{
    // Each kind reads only what it needs: a list of thousands of lines is counted for every
    // summarised column whenever a line changes. Sums and averages are kept in double precision: a
    // single-precision step would turn 12345678.91 into 12345679. A column without values gives 0
    // for every numeric kind.
    if (countType == "count")
        return Value(static_cast<int64_t>(values.size()));
    if (countType == "vand" || countType == "vor") {
        // A missing value counts as false. With no values at all, "vand" gives true and "vor"
        // gives false.
        bool allTrue = true;
        bool anyTrue = false;
        for (auto& value : values) {
            bool truth = QXCommonUtil::checkNotNull(value) && value.boolValue();
            allTrue = allTrue && truth;
            anyTrue = anyTrue || truth;
        }
        return Value(countType == "vand" ? allTrue : anyTrue);
    }
    if (countType == "stringjoin") {
        // The texts follow one another without a separator inside one pair of quotes: ab and cd
        // give "abcd", and no values give just the two quotes.
        std::string joined(1, '"');
        for (auto& value : values) {
            if (QXCommonUtil::checkNotNull(value))
                joined += value.description();
        }
        joined += '"';
        return Value(std::move(joined));
    }
    bool isSum = countType == "sum";
    bool isAverage = countType == "average";
    bool isMax = countType == "max";
    bool isMin = countType == "min";
    if (!isSum && !isAverage && !isMax && !isMin)
        return Value();
    double sum = 0;
    size_t present = 0;
    // Starting from the infinities lets the first number win whatever its sign: -3 and -7 have the
    // maximum -3. If nothing was present, the infinities must not get out, hence the check of
    // present below.
    double largest = -std::numeric_limits<double>::infinity();
    double smallest = std::numeric_limits<double>::infinity();
    for (auto& value : values) {
        if (!QXCommonUtil::checkNotNull(value))
            continue;
        double number = value.doubleValue();
        sum += number;
        ++present;
        largest = std::max(largest, number);
        smallest = std::min(smallest, number);
    }
    if (isSum)
        return Value(sum);
    // Divides by all values, the missing ones included: 4, a missing value and 5 average to 3, not
    // 4.5.
    if (isAverage)
        return Value(values.empty() ? 0.0 : sum / static_cast<double>(values.size()));
    if (isMax)
        return Value(present ? largest : 0.0);
    return Value(present ? smallest : 0.0);
}

Value QXSummaryModel::countColumn(const std::vector<Value>& values)
{
    std::vector<const Value*> places;
    places.reserve(values.size());
    for (auto& value : values)
        places.push_back(&value);
    return countColumn(places);
}

Value QXSummaryModel::countColumn(const std::vector<const Value*>& values)
{
    // Stands in for null pointers, so a line without the cell compares and counts as an empty
    // value.
    static const Value none {};
    std::string countType = m_countType.stringValue();
    // The sizes are compared first because the loop indexes the remembered values by the same
    // position.
    bool same = m_hasCounted && countType == m_countedType && values.size() == m_countedValues.size();
    for (size_t i = 0; same && i < values.size(); ++i) {
        const Value& value = values[i] ? *values[i] : none;
        // A container never matches, since its contents can change while it remains the same
        // object; a column holding one is counted anew on each call.
        same = !value.isContainer() && value.isSameObject(m_countedValues[i]);
    }
    if (same)
        return m_countedResult;
    m_countedValues.clear();
    m_countedValues.reserve(values.size());
    for (auto* value : values)
        m_countedValues.push_back(value ? *value : none);
    // Counted from the remembered copies, so the cached result belongs to exactly the values the
    // next call compares with. The type is moved away only after this use.
    m_countedResult = countValues(countType, m_countedValues);
    m_countedType = std::move(countType);
    m_hasCounted = true;
    return m_countedResult;
}

void QXSummaryModel::setCountResult(const Value& result, bool usePassiveRule, const std::shared_ptr<QXPassiveMessageModel>& message, bool isCopy)
{
    // Stays as the stored text for results that are not finite doubles, unless the Number format
    // below replaces it.
    m_countResult = Value(result.description());
    if (result.isDouble() && std::isfinite(result.doubleValue())) {
        // A sum of decimal values carries binary noise in its last digits (0.1 + 0.2 is
        // 0.30000000000000004); fifteen significant digits show the decimal the user entered.
        char buffer[64];
        // From 1e15 upward this format switches to exponent notation, so 1e15 reads 1e+15.
        std::snprintf(buffer, sizeof(buffer), "%.15g", result.doubleValue());
        m_countResult = Value(std::string(buffer));
    }
    if (fieldDataTypeFromValue(m_dataType) == QXFieldDataType::Number) {
        // Missing tail digits mean none, and the clamp bounds the text: the largest double has 309
        // digits before the point, which with 15 decimals still fits the buffer. With 2 digits
        // 3.14159 becomes 3.14, and with 0 digits 2.5 becomes 2.
        int digits = std::clamp(QXCommonUtil::checkNotNull(m_tailDigits) ? m_tailDigits.intValue() : 0, 0, 15);
        // The C library rounds the binary value half to even, as the number formatter does.
        char buffer[512];
        std::snprintf(buffer, sizeof(buffer), "%.*f", digits, result.doubleValue());
        m_countResult = Value(std::string(buffer));
    }
    if (!usePassiveRule)
        return;
    auto map = formDicWithFieldId();
    std::string id = m_Id.stringValue();
    std::string key = QXPassiveMessageModel::senderKey(id, 0);
    for (auto& entry : m_autoFillFields.items()) {
        std::string target = entry.get("Id").stringValue();
        // In a copy, targets found in the form's map with a same-line map are passed over; a
        // target the map does not hold is still notified.
        if (isCopy && map) {
            auto found = map->find(target);
            if (found != map->end() && found->second->sameLineFieldsDic())
                continue;
        }
        std::shared_ptr<QXPassiveMessageModel> sent;
        if (message) {
            // Stops circular fills: when field T changed this summary and T is also one of its
            // targets, T is already among the senders and gets no message back.
            if (message->hasSender(QXPassiveMessageModel::senderKey(target, 0)))
                continue;
            // Each target gets its own copy, and the summary's key is entered there so that later
            // receivers can recognise it as a sender.
            sent = message->passedOnCopy();
            if (!sent->hasSender(key))
                sent->addSender(key);
            sent->setLastSenderId(Value(id));
            sent->setLastSenderlineNumber(0);
        } else {
            sent = QXPassiveMessageModel::createWithSender(id, 0, QXFormNotifications::passiveAutoFillSummary);
        }
        // The name joins the prefix, this summary's id and the target's id in that order; an
        // observer must register under the same sequence.
        qx::NotificationCenter::defaultCenter().post(QXFormNotifications::passiveAutoFillSummary + id + target, sent);
    }
}

const QXModelFieldTable& QXSummaryModel::fieldTable() const
{
    using T = QXSummaryModel;
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXSummaryModel");
        // The caption and count type are written through their setters, so filling a model from
        // the table also adds the suffix and computes the height. Reading the caption back gives
        // the suffixed text.
        t.object<T>("filedName", &T::m_filedName)
            .custom<T>("caption", [](const T& r) { return r.m_caption; }, [](T& r, const Value& v) { r.setCaption(v); })
            .object<T>("Id", &T::m_Id)
            .custom<T>("countType", [](const T& r) { return r.m_countType; }, [](T& r, const Value& v) { r.setCountType(v); })
            .object<T>("countResult", &T::m_countResult)
            .object<T>("dataType", &T::m_dataType)
            .object<T>("tailDigits", &T::m_tailDigits)
            .object<T>("autoFillFields", &T::m_autoFillFields)
            .number<T>("height", &T::m_height);
        return t;
    }();
    return table;
}
