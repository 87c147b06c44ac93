/*
 * Turns the raw values of report cells into the text and look they show. Copies of a cell share
 * one Column, and format() condenses its fields into a Format cached there; writableColumn() gives
 * a cell its own Column and drops the cache before a change. setValue() runs a raw value through a
 * fixed chain of steps, and displayText() later adds the prefix and suffix. The column fields and
 * style must be in place before the value, because a later change to them does not format the
 * stored value again. Data links are worked out by the row on request.
 */
#include "report/model/QXReportFieldModel.h"

#include "attachments/QXAttachmentsModel.h"
#include "form/expression/FormulaEngine.h"
#include "form/expression/FormulaError.h"
#include "form/model/QXFieldCodes.h"
#include "platform/base/Date.h"
#include "platform/base/Log.h"
#include "platform/base/TextSplit.h"
#include "report/model/QXReportLineModel.h"
#include "report/model/QXReportTplModel.h"
#include "report/model/ReportConditionStyle.h"
#include "report/model/ReportNumberFormatter.h"
#include "report/model/ReportText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string_view>
#include <unordered_map>

using qx::Value;

// The formatting choices drawn from a Column's fields. The number, date, status and condition
// settings steer setValue(), while the prefix and suffix stay out of the stored value and are
// joined on in displayText(). A date pattern takes precedence over keepsTime.
struct QXReportFieldModel::Format {
    bool numeric { false };
    int fractionDigits { 0 };
    bool grouping { false };
    bool isDate { false };
    bool hasDatePattern { false };
    std::string datePattern;
    bool keepsTime { false };
    bool isStatus { false };
    bool conditionMode { false };
    std::vector<ReportConditionStyle> conditions;
    std::string prefix;
    std::string suffix;
};

const QXModelFieldTable& QXReportFieldModel::fieldTable() const
{
    using T = QXReportFieldModel;
    using C = Column;
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXReportFieldModel");
        // Captures the member pointer by value, so the accessors stay usable after this helper has
        // gone. Writes go through writableColumn(), which keeps a change to one cell from reaching
        // its copies and discards the Format built from the old field.
        auto column = [&t](const char* name, Value C::*member) {
            t.custom<T>(name, [member](const T& r) { return (*r.m_column).*member; }, [member](T& r, const Value& v) { r.writableColumn().*member = v; });
        };
        column("Id", &C::Id);
        column("header", &C::header);
        column("fieldMap", &C::fieldMap);
        column("dataType", &C::dataType);
        column("tailDigits", &C::tailDigits);
        column("isDate", &C::isDate);
        column("timeZone", &C::timeZone);
        column("isPicture", &C::isPicture);
        column("isAttachment", &C::isAttachment);
        column("WFTplId", &C::WFTplId);
        column("formId", &C::formId);
        column("isOperator", &C::isOperator);
        column("isOperateTime", &C::isOperateTime);
        column("dataFormat", &C::dataFormat);
        column("dataLink", &C::dataLink);
        // The style and the value go through their setters rather than straight into storage, so
        // that setting them by name also derives the look and the formatted text.
        t.custom<T>("columnStyle", [](const T& r) { return r.m_column->columnStyle; }, [](T& r, const Value& v) { r.setColumnStyle(v); })
            .custom<T>("value", [](const T& r) { return r.m_value; }, [](T& r, const Value& v) { r.setValue(v); })
            .flag<T>("isHidden", &T::m_isHidden)
            .flag<T>("isHighlight", &T::m_isHighlight)
            .flag<T>("italic", &T::m_italic)
            .flag<T>("fontUnderline", &T::m_fontUnderline)
            .object<T>("fontColor", &T::m_fontColor)
            .custom<T>("enableDataLink", [](const T& r) { return Value(r.enableDataLink()); }, [](T& r, const Value& v) { r.m_enableDataLink = v.boolValue(); })
            .custom<T>("linkTargetObj", [](const T& r) { return r.linkTargetObj(); }, [](T& r, const Value& v) { r.m_linkTargetObj = v; });
        return t;
    }();
    return table;
}

namespace {

// Searches for either word anywhere in the text, so "bold italic" counts as italic. The match is
// case-sensitive.
bool isItalicStyle(const Value& fontStyle)
{
    std::string text = fontStyle.stringValue();
    return text.find("italic") != std::string::npos || text.find("倾斜") != std::string::npos;
}

// Reads the server's date texts, "yyyy-MM-dd HH:mm:ss" or "yyyy-MM-dd" (one or two digits for the
// fields after the year), strictly: every field in range and nothing left over. A page formats
// thousands of them, and reading these two fixed shapes directly costs far less than a general
// pattern parser.
std::optional<qx::Date> readServerDate(std::string_view text)
{
    size_t position = 0;
    // Reads up to maxDigits digits and moves the shared position past them; it fails if fewer than
    // minDigits were there. A surplus digit is left for the next check to reject: in "2024-001-05"
    // the month takes "00", and the separator then meets "1" and fails.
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
    // A text that ends after the day is complete and leaves the time at midnight. Anything further
    // must be a full time with hour, minute and second, so "2024-01-05 08:30" is rejected.
    if (position < text.size()) {
        if (!separator(' ') || !number(1, 2, hour) || !separator(':') || !number(1, 2, minute) || !separator(':') || !number(1, 2, second)
            || position != text.size())
            return std::nullopt;
    }
    static const int daysInMonth[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // The month has to be checked before it is used below as an index into daysInMonth.
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The comparison adds one day for February of a leap year: 2024-02-29 passes because 28 + 1 =
    // 29, while 2023-02-29 and 2024-02-30 are refused.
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
    struct Written {
        std::string pattern;
        std::string locale;
        std::unordered_map<std::string, std::string> texts;
    };
    thread_local std::vector<Written> written;
    std::string locale = qx::Date::deviceLocale();
    auto entry = std::find_if(written.begin(), written.end(), [&](const Written& w) { return w.pattern == pattern && w.locale == locale; });
    if (entry == written.end()) {
        // Bounds the cache by dropping it whole at 16 pattern and locale pairs. The clearing comes
        // before the insertion, so the iterator taken next stays valid.
        if (written.size() >= 16)
            written.clear();
        entry = written.insert(written.end(), Written { pattern, locale, {} });
    }
    auto& texts = entry->texts;
    auto found = texts.find(text);
    if (found != texts.end())
        return found->second;
    auto date = readServerDate(text);
    std::string result = date ? date->format(pattern) : text;
    // Each pair holds at most 4096 texts. The result is a separate string, so clearing the map
    // does not touch it. Unreadable texts are stored too and are not parsed again while they
    // remain.
    if (texts.size() >= 4096)
        texts.clear();
    texts.emplace(text, result);
    return result;
}

// A step that cannot go on: the cell keeps the text of the value as the step found it.
struct CellStepFailure { };

} // namespace

void QXReportFieldModel::initWithDicData(const Value& dic)
{
    QXBaseModel::initWithDicData(dic);
    // Set after the base class has read the dictionary, so an "isHidden" entry there has no
    // lasting effect. The file column test below also depends on the fields having been filled
    // first.
    m_isHidden = false;
    if (isFileColumn())
        m_value = Value::array();
}

// Gives the caller a Column that belongs to this cell alone, and is the way every column field is
// changed. Use the reference at once: if the cell is copied afterwards, a write through an old
// reference would reach both cells and leave a stale Format behind.
QXReportFieldModel::Column& QXReportFieldModel::writableColumn()
{
    if (m_column.use_count() > 1)
        m_column = std::make_shared<Column>(*m_column);
    // A freshly copied Column still points to the Format of the one it came from. The reset drops
    // only this Column's pointer, so the other cells keep theirs.
    m_column->format.reset();
    return *m_column;
}

// Call this before setValue(): it clears the italic flag and, for a usable style, replaces the
// underline and colour as well, which would wipe out what condition styles or a workflow status
// had set.
void QXReportFieldModel::setColumnStyle(const Value& style)
{
    writableColumn().columnStyle = style;
    m_italic = false;
    if (!ReportText::isPresent(style) || !style.isDictionary())
        return;
    m_italic = isItalicStyle(style.get("FontStyle"));
    m_fontUnderline = style.get("FontUnderline").boolValue();
    m_fontColor = style.get("FontColor");
}

// Builds the Format on first use and then returns the cached one. The reference stays good only
// until the column is next changed.
const QXReportFieldModel::Format& QXReportFieldModel::format() const
{
    const Column& c = *m_column;
    if (c.format)
        return *c.format;
    auto format = std::make_shared<Format>();
    format->numeric = fieldDataTypeFromValue(c.dataType) == QXFieldDataType::Number;
    format->fractionDigits = static_cast<int>(c.tailDigits.integerValue());
    format->isDate = c.isDate.boolValue();
    if (c.dataFormat.isDictionary()) {
        format->grouping = c.dataFormat.get("ThousandSpliter").boolValue();
        Value pattern = c.dataFormat.get("DateFormat");
        format->hasDatePattern = ReportText::isPresent(pattern);
        format->datePattern = pattern.stringValue();
        Value prefix = c.dataFormat.get("DataPrefix");
        Value suffix = c.dataFormat.get("DataSuffix");
        if (ReportText::isPresent(prefix))
            format->prefix = prefix.stringValue();
        if (ReportText::isPresent(suffix))
            format->suffix = suffix.stringValue();
    }
    // The timeZone values for which a date without a pattern keeps its time of day; with any other
    // value only the date part is shown.
    static const std::array<const char*, 5> timed { "fulltime", "hourminute", "quarter", "halfhour", "hour" };
    std::string zone = c.timeZone.stringValue();
    for (const char* name : timed)
        format->keepsTime = format->keepsTime || zone == name;
    // A column with a real workflow template shows a status, unless it holds the operator or the
    // operation time, whose values are shown as ordinary ones.
    format->isStatus = ReportText::isPresent(c.WFTplId) && c.WFTplId.stringValue() != QXReportTplModel::emptyId
        && !c.isOperateTime.boolValue() && !c.isOperator.boolValue();
    format->conditionMode = c.columnStyle.isDictionary() && c.columnStyle.get("FontMode").stringValue() == "condition";
    if (format->conditionMode) {
        for (auto& condition : c.columnStyle.get("ConditionStyle").items())
            format->conditions.emplace_back(condition);
    }
    // Stored only once complete, so an exception while reading the conditions leaves no half-built
    // Format in the cache.
    c.format = std::move(format);
    return *c.format;
}

// Goes through the conditions in order without stopping at the first match, so a later match
// replaces the underline and colour of an earlier one. Italic is only ever switched on here, so a
// match without it keeps the column's own italic.
void QXReportFieldModel::applyConditionStyles(const Format& format, const std::string& text)
{
    for (auto& condition : format.conditions) {
        if (!condition.startsWithValue() || !condition.holds(text, format.numeric))
            continue;
        if (condition.italic())
            m_italic = true;
        m_fontUnderline = condition.underline();
        m_fontColor = condition.fontColor();
    }
}

std::string QXReportFieldModel::formatDate(const Format& format, const std::string& text) const
{
    if (format.hasDatePattern)
        return formattedServerDate(text, format.datePattern);
    if (format.keepsTime)
        return text;
    // Cuts at the first space, so "2024-01-05 08:30:00" becomes "2024-01-05". Without a space,
    // find() gives npos and substr() returns the whole text.
    return text.substr(0, text.find(' '));
}

// Builds the status from a text split at "|" and sets the font colour to match. Part 1 equal to 1
// means finished and puts part 3 before the label; otherwise part 2 decides between running and
// waiting. For example, "a|1|0|b|c" gives "b(已完成)" with "c" on a second line. A null value or
// fewer than four parts throws, and setValue() then falls back to the plain text.
std::string QXReportFieldModel::formatStatus(const Value& value)
{
    if (value.isNull())
        throw CellStepFailure {};
    std::string text = value.isNone() ? std::string("||||") : value.stringValue();
    // The parts are views into text, which therefore has to outlive them and stay unchanged.
    std::vector<std::string_view> parts = qx::splitTextViews(text, "|");
    if (parts.size() < 4)
        throw CellStepFailure {};
    static const Value finishedColor("#009c63");
    static const Value runningColor("#63adff");
    static const Value waitingColor("#FF3B30");
    std::string status;
    if (Value(parts[1]).integerValue() == 1) {
        status = ReportText::cleanedText(Value(parts[3]));
        status += "(已完成)";
        m_fontColor = finishedColor;
    } else if (Value(parts[2]).boolValue()) {
        status = "(正在执行)";
        m_fontColor = runningColor;
    } else {
        status = "(尚未完成)";
        m_fontColor = waitingColor;
    }
    // The fifth part is optional; with exactly four the status stays on one line.
    if (parts.size() < 5)
        return status;
    status += '\n';
    status += parts[4];
    return status;
}

bool QXReportFieldModel::isNumeric() const
{
    return format().numeric;
}

void QXReportFieldModel::setValue(const Value& rawValue)
{
    m_rawValue = rawValue;
    // The working value. Each step assigns to it only after succeeding, so when one throws, the
    // handlers show the result of the last finished step and the remaining steps are skipped.
    Value v = rawValue;
    try {
        const Format& format = this->format();
        bool present = ReportText::isPresent(v);
        // Slashes become dashes first, so that both the conditions and readServerDate() see
        // "2024-01-05" for "2024/01/05".
        if (present && format.isDate)
            v = Value(ReportText::replacingAll(v.stringValue(), "/", "-"));
        // Conditions are tested before number formatting, so they compare "3109" rather than
        // "3,109".
        if (present && format.conditionMode)
            applyConditionStyles(format, v.stringValue());
        if (present && format.numeric)
            v = Value(ReportNumberFormatter::format(v.doubleValue(), format.fractionDigits, format.grouping));
        if (present && format.isDate)
            v = Value(formatDate(format, v.stringValue()));
        // Not guarded by present, because formatStatus() has its own handling for a missing value,
        // which it shows as not yet finished.
        if (format.isStatus)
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

// Copies the pointers, not the records, so a cell passed another cell's list shares those
// attachments with it.
void QXReportFieldModel::appendAttachmentsList(const std::vector<std::shared_ptr<QXAttachmentsModel>>& records)
{
    m_attachmentsList.insert(m_attachmentsList.end(), records.begin(), records.end());
}

std::string QXReportFieldModel::displayText() const
{
    // A file cell holds a list, so it yields no text at all, not even the prefix or suffix.
    if (m_value.isArray())
        return {};
    const Format& format = this->format();
    if (format.prefix.empty() && format.suffix.empty())
        return ReportText::cleanedText(m_value);
    std::string text = format.prefix;
    text += ReportText::cleanedText(m_value);
    text += format.suffix;
    return text;
}

// Asks the row to settle its links, if there is one and it still exists. Otherwise the link fields
// keep the values they were given.
void QXReportFieldModel::resolvePendingLink() const
{
    if (auto row = m_pendingLinkRow.lock())
        row->resolveDataLinks();
}

bool QXReportFieldModel::enableDataLink() const
{
    resolvePendingLink();
    return m_enableDataLink;
}

const Value& QXReportFieldModel::linkTargetObj() const
{
    // The row works the target out the first time it is asked for (a tap on the cell); a cell
    // that is only shown keeps none.
    if (auto row = m_pendingLinkRow.lock()) {
        // Has to run before the test below, since it is the row that decides whether the link is
        // enabled. The locked pointer keeps the row alive through both calls.
        row->resolveDataLinks();
        // The target is requested only for an enabled link that has none yet, so one set outright
        // is kept. If the row answers with none, the next call asks again.
        if (m_enableDataLink && m_linkTargetObj.isNone())
            m_linkTargetObj = row->linkTargetForField(*this);
    }
    return m_linkTargetObj;
}
