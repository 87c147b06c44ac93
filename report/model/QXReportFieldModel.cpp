#include "report/model/QXReportFieldModel.h"

#include "attachments/QXAttachmentsModel.h"
#include "form/expression/FormulaEngine.h"
#include "form/expression/FormulaError.h"
#include "platform/base/Date.h"
#include "platform/base/Log.h"
#include "report/model/QXReportTplModel.h"
#include "report/model/ReportNumberFormatter.h"
#include "report/model/ReportText.h"

#include <array>
#include <cctype>
#include <optional>
#include <string_view>
#include <unordered_map>

using qx::Value;

const QXModelFieldTable& QXReportFieldModel::fieldTable() const
{
    using T = QXReportFieldModel;
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXReportFieldModel");
        t.object<T>("Id", &T::m_Id)
            .object<T>("header", &T::m_header)
            .object<T>("fieldMap", &T::m_fieldMap)
            .object<T>("dataType", &T::m_dataType)
            .object<T>("tailDigits", &T::m_tailDigits)
            .object<T>("isDate", &T::m_isDate)
            .object<T>("timeZone", &T::m_timeZone)
            .object<T>("isPicture", &T::m_isPicture)
            .object<T>("isAttachment", &T::m_isAttachment)
            .object<T>("WFTplId", &T::m_WFTplId)
            .object<T>("formId", &T::m_formId)
            .object<T>("isOperator", &T::m_isOperator)
            .object<T>("isOperateTime", &T::m_isOperateTime)
            .object<T>("dataFormat", &T::m_dataFormat)
            .object<T>("dataLink", &T::m_dataLink)
            .custom<T>("columnStyle", [](const T& r) { return r.m_columnStyle; }, [](T& r, const Value& v) { r.setColumnStyle(v); })
            .custom<T>("value", [](const T& r) { return r.m_value; }, [](T& r, const Value& v) { r.setValue(v); })
            .flag<T>("isHidden", &T::m_isHidden)
            .flag<T>("isHighlight", &T::m_isHighlight)
            .flag<T>("italic", &T::m_italic)
            .flag<T>("fontUnderline", &T::m_fontUnderline)
            .object<T>("fontColor", &T::m_fontColor)
            .flag<T>("enableDataLink", &T::m_enableDataLink)
            .object<T>("linkTargetObj", &T::m_linkTargetObj);
        return t;
    }();
    return table;
}

namespace {

bool isItalicStyle(const Value& fontStyle)
{
    std::string text = fontStyle.stringValue();
    return text.find("italic") != std::string::npos || text.find("倾斜") != std::string::npos;
}

// A plain decimal number ("-12", "3.5"), which may stand unquoted in a formula.
bool isPlainNumber(const std::string& text)
{
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i])))
            digits = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

bool startsWithValueToken(const std::string& condition)
{
    size_t i = condition.find_first_not_of(" \t\r\n\f\v");
    return i != std::string::npos && condition[i] == 'v';
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t found = text.find(separator, start);
        parts.push_back(text.substr(start, found == std::string::npos ? std::string::npos : found - start));
        if (found == std::string::npos)
            return parts;
        start = found + 1;
    }
}

// Reads the server's date texts, "yyyy-MM-dd HH:mm:ss" or "yyyy-MM-dd" (one or two digits for the
// fields after the year), strictly: every field in range and nothing left over. A page formats
// thousands of them, and reading these two fixed shapes directly costs far less than a general
// pattern parser.
std::optional<qx::Date> readServerDate(std::string_view text)
{
    size_t position = 0;
    auto number = [&](size_t minDigits, size_t maxDigits, int& result) {
        size_t start = position;
        result = 0;
        while (position < text.size() && position - start < maxDigits && std::isdigit(static_cast<unsigned char>(text[position])))
            result = result * 10 + (text[position++] - '0');
        return position - start >= minDigits;
    };
    auto separator = [&](char c) {
        if (position >= text.size() || text[position] != c)
            return false;
        ++position;
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!number(4, 4, year) || !separator('-') || !number(1, 2, month) || !separator('-') || !number(1, 2, day))
        return std::nullopt;
    if (position < text.size()) {
        if (!separator(' ') || !number(1, 2, hour) || !separator(':') || !number(1, 2, minute) || !separator(':') || !number(1, 2, second)
            || position != text.size())
            return std::nullopt;
    }
    static const int daysInMonth[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > daysInMonth[month - 1] + (month == 2 && leap))
        return std::nullopt;
    return qx::Date::fromComponents(year, month, day, hour, minute, second);
}

// A server date in a date pattern. The rows of a report share few days, and writing a date through
// the pattern is dear, so each thread remembers what it wrote for a text, pattern and locale. (The
// date is read and written in the same zone, so the zone does not change the text.)
// A date that cannot be read shows as the server sent it, never as an empty cell.
std::string formattedServerDate(const std::string& text, const std::string& pattern)
{
    thread_local std::unordered_map<std::string, std::string> written;
    std::string key = text;
    key += '\x1f';
    key += pattern;
    key += '\x1f';
    key += qx::Date::deviceLocale();
    auto found = written.find(key);
    if (found != written.end())
        return found->second;
    auto date = readServerDate(text);
    std::string result = date ? date->format(pattern) : text;
    if (written.size() >= 4096)
        written.clear();
    written.emplace(std::move(key), result);
    return result;
}

// A step that cannot go on: the cell keeps the text of the value as the step found it.
struct CellStepFailure { };

} // namespace

void QXReportFieldModel::initWithDicData(const Value& dic)
{
    QXBaseModel::initWithDicData(dic);
    m_isHidden = false;
    if (isFileColumn())
        m_value = Value::array();
}

void QXReportFieldModel::setColumnStyle(const Value& style)
{
    m_columnStyle = style;
    m_italic = false;
    if (!ReportText::isPresent(style) || !style.isDictionary())
        return;
    m_italic = isItalicStyle(style.get("FontStyle"));
    m_fontUnderline = style.get("FontUnderline").boolValue();
    m_fontColor = style.get("FontColor");
}

bool QXReportFieldModel::isStatusColumn() const
{
    return ReportText::isPresent(m_WFTplId) && m_WFTplId.stringValue() != QXReportTplModel::emptyId
        && !m_isOperateTime.boolValue() && !m_isOperator.boolValue();
}

void QXReportFieldModel::applyConditionStyles(const std::string& text)
{
    if (!m_columnStyle.isDictionary() || m_columnStyle.get("FontMode").stringValue() != "condition")
        return;
    bool numeric = m_dataType.integerValue() == 1;
    // A numeric cell stands unquoted only when it is a plain number; anything else is a quoted
    // literal, so no cell text can add operators to the condition.
    std::string operand;
    if (numeric && isPlainNumber(text))
        operand = text;
    else {
        operand = '"';
        operand += ReportText::formulaLiteral(text);
        operand += '"';
    }
    for (auto& condition : m_columnStyle.get("ConditionStyle").items()) {
        std::string rule = condition.get("Condition").stringValue();
        if (!startsWithValueToken(rule))
            continue;
        Value result = FormulaEngine::eval(ReportText::replacingValueToken(rule, operand));
        if (!FormulaEngine::truthOf(result))
            continue;
        if (isItalicStyle(condition.get("FontStyle")))
            m_italic = true;
        m_fontUnderline = condition.get("FontUnderline").boolValue();
        m_fontColor = condition.get("FontColor");
    }
}

std::string QXReportFieldModel::formatDate(const std::string& text) const
{
    Value pattern = m_dataFormat.isDictionary() ? m_dataFormat.get("DateFormat") : Value();
    if (ReportText::isPresent(pattern)) {
        return formattedServerDate(text, pattern.stringValue());
    }
    static const std::array<const char*, 5> timed { "fulltime", "hourminute", "quarter", "halfhour", "hour" };
    std::string zone = m_timeZone.stringValue();
    for (const char* name : timed) {
        if (zone == name)
            return text;
    }
    return text.substr(0, text.find(' '));
}

std::string QXReportFieldModel::formatStatus(const Value& value)
{
    if (value.isNull())
        throw CellStepFailure {};
    std::vector<std::string> parts = value.isNone() ? std::vector<std::string>(5) : split(value.stringValue(), '|');
    if (parts.size() < 4)
        throw CellStepFailure {};
    int64_t code = Value(parts[1]).integerValue();
    bool running = Value(parts[2]).boolValue();
    std::string name = ReportText::cleanedText(Value(parts[3]));
    std::string status;
    if (code == 1) {
        status = name + "(已完成)";
        m_fontColor = Value("#009c63");
    } else if (running) {
        status = "(正在执行)";
        m_fontColor = Value("#63adff");
    } else {
        status = "(尚未完成)";
        m_fontColor = Value("#FF3B30");
    }
    if (parts.size() < 5)
        return status;
    return status + "\n" + parts[4];
}

void QXReportFieldModel::setValue(const Value& rawValue)
{
    Value v = rawValue;
    try {
        bool present = ReportText::isPresent(v);
        if (present && m_isDate.boolValue())
            v = Value(ReportText::replacingAll(v.stringValue(), "/", "-"));
        if (present && m_columnStyle.isDictionary())
            applyConditionStyles(v.stringValue());
        if (present && m_dataType.integerValue() == 1) {
            bool grouping = m_dataFormat.isDictionary() && m_dataFormat.get("ThousandSpliter").boolValue();
            v = Value(ReportNumberFormatter::format(v.doubleValue(), static_cast<int>(m_tailDigits.integerValue()), grouping));
        }
        if (present && m_isDate.boolValue())
            v = Value(formatDate(v.stringValue()));
        if (isStatusColumn())
            v = Value(formatStatus(v));
        m_value = v;
    } catch (const FormulaError&) {
        m_value = Value(ReportText::cleanedText(v));
    } catch (const CellStepFailure&) {
        m_value = Value(ReportText::cleanedText(v));
    } catch (...) {
        // A fault of one cell must not stop the rows; it is logged and the cell shows its text.
        qx::Log::caughtException("QXReportFieldModel::setValue");
        m_value = Value(ReportText::cleanedText(v));
    }
}

void QXReportFieldModel::setAttachmentsList(const Value& list)
{
    m_attachmentsList.clear();
    for (auto& item : list.items())
        m_attachmentsList.push_back(QXBaseModel::modelWithDicData<QXAttachmentsModel>(item));
}

void QXReportFieldModel::appendAttachmentsList(const std::vector<std::shared_ptr<QXAttachmentsModel>>& records)
{
    m_attachmentsList.insert(m_attachmentsList.end(), records.begin(), records.end());
}

std::string QXReportFieldModel::displayText() const
{
    if (m_value.isArray())
        return {};
    std::string text = ReportText::cleanedText(m_value);
    if (m_dataFormat.isDictionary()) {
        Value prefix = m_dataFormat.get("DataPrefix");
        Value suffix = m_dataFormat.get("DataSuffix");
        if (ReportText::isPresent(prefix))
            text = prefix.stringValue() + text;
        if (ReportText::isPresent(suffix))
            text += suffix.stringValue();
    }
    return text;
}
