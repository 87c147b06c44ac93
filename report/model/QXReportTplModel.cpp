/*
 * Turns the raw dictionaries of a report template into the parsed form that its getters hand out.
 * Loading through the field table sends the columns and the batch settings through their setters,
 * so derived state is built while the members are assigned. setColumns passes the columns one at a
 * time to convertColumn, which unpacks the JSON texts nested in a column and gives date patterns
 * and condition texts to the two static translators. The batch setter keeps its text and, for a
 * pick template, also fills the temporary-folder members and the column-to-field map.
 */
#include "report/model/QXReportTplModel.h"

#include "foundation/QXCommonUtil.h"
#include "platform/base/Log.h"
#include "report/model/QXReportCodes.h"
#include "report/model/ReportText.h"

using qx::Value;

// The table is built on the first call and shared by all instances. Its entries are member
// pointers and captureless lambdas that receive the instance as an argument, so nothing in it
// belongs to one object.
const QXModelFieldTable& QXReportTplModel::fieldTable() const
{
    using T = QXReportTplModel;
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXReportTplModel");
        // The two custom entries exist for their setters: a plain member store would leave the
        // columns as raw text and the pick settings underived. Reading "columns" back gives the
        // converted columns, not the raw ones.
        t.object<T>("name", &T::m_name)
            .custom<T>("columns", [](const T& r) { return r.m_columns; }, [](T& r, const Value& v) { r.setColumns(v); })
            .object<T>("defaultGroupField", &T::m_defaultGroupField)
            .object<T>("sortDirection", &T::m_sortDirection)
            .object<T>("sortField", &T::m_sortField)
            .object<T>("queryColumns", &T::m_queryColumns)
            .custom<T>("batchProcessorConfiguration", [](const T& r) { return r.m_batchProcessorConfiguration; },
                [](T& r, const Value& v) { r.setBatchProcessorConfiguration(v); })
            .object<T>("graphConfigurations", &T::m_graphConfigurations)
            .flag<T>("isForPick", &T::m_isForPick)
            .object<T>("tempFolderText", &T::m_tempFolderText)
            .object<T>("formTplName", &T::m_formTplName)
            .object<T>("formTplId", &T::m_formTplId)
            .object<T>("subEntityFormId", &T::m_subEntityFormId)
            .object<T>("dataPickMap", &T::m_dataPickMap);
        return t;
    }();
    return table;
}

namespace {

// A member that arrives as JSON text (or already as an object): the parsed object or array, or none
// when the text does not hold one.
Value parseContainer(const Value& member)
{
    // The deep copy lets convertColumn change the result, for example its "DateFormat", without
    // touching the raw column.
    if (member.isContainer())
        return member.deepCopy();
    if (!member.isString())
        return {};
    Value parsed = Value::fromJSON(member.asString());
    // Text that parses to a bare scalar, such as "5" or "true", counts as holding no container.
    return parsed.isContainer() ? parsed : Value();
}

} // namespace

std::string QXReportTplModel::translateDatePattern(std::string_view pattern)
{
    // A single run keeps the whole pattern, so "H:mm" comes back unchanged. Translated output
    // contains such a run itself, which makes a second conversion of the same column harmless.
    for (const char* run : { "yy", "MM", "dd", "HH", "mm", "ss" }) {
        if (pattern.find(run) != std::string_view::npos)
            return std::string(pattern);
    }
    std::string out;
    out.reserve(pattern.size() * 2);
    // One pass over the input, so written letters are not read again: "Y-m-d H:i" gives
    // "yyyy-MM-dd HH:mm". With successive replacements over the whole text, the "mm" written for
    // minutes could be taken for months.
    for (char c : pattern) {
        switch (c) {
        case 'Y':
            out += "yyyy";
            break;
        case 'm':
            out += "MM";
            break;
        case 'd':
            out += "dd";
            break;
        case 'H':
            out += "HH";
            break;
        case 'i':
            out += "mm";
            break;
        case 's':
            out += "ss";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string QXReportTplModel::rewriteCondition(std::string_view condition)
{
    std::string text = ReportText::replacingAll(condition, "'", "\"");
    // The longer word has to go first because it contains the next one; otherwise its first
    // character would be left standing before ".contains".
    text = ReportText::replacingAll(text, "不包含", ".unContains");
    text = ReportText::replacingAll(text, "包含", ".contains");
    text = ReportText::replacingAll(text, "并且", "&&");
    text = ReportText::replacingAll(text, "或者", "||");
    text = ReportText::replacingAll(text, "否则", "else");
    // Full-width punctuation first, so that curly double quotes bound their literals too when the
    // blanks outside literals are removed.
    text = QXCommonUtil::unicode2Ansi(text);
    return ReportText::removingWhiteSpaceOutsideQuotes(text);
}

Value QXReportTplModel::convertColumn(const Value& raw, std::string* reason)
{
    // The reason is optional, so a caller may pass null. The none value returned here is what
    // setColumns tests for.
    auto fail = [&](const char* why) {
        if (reason)
            *reason = why;
        return Value();
    };
    if (!raw.isDictionary())
        return fail("the column is not a dictionary");
    // The parsed members replace the texts in this copy, and the raw column keeps its own.
    Value column = raw.copy();

    Value dataFormat = column.get("DataFormat");
    if (ReportText::isPresent(dataFormat)) {
        Value format = parseContainer(dataFormat);
        if (!format.isDictionary())
            return fail("DataFormat is not a JSON object");
        Value pattern = format.get("DateFormat");
        if (pattern.isString())
            format.set("DateFormat", translateDatePattern(pattern.asString()));
        column.set("DataFormat", format);
    }

    Value dataLink = column.get("DataLink");
    if (ReportText::isPresent(dataLink)) {
        Value link = parseContainer(dataLink);
        if (!link.isDictionary())
            return fail("DataLink is not a JSON object");
        // The mapping is JSON text inside the link's own JSON text, so it needs a second parse.
        // When it is not present, an empty array takes its place and readers still find a
        // container.
        Value mapping = link.get("DataLinkQueryMapping");
        if (ReportText::isPresent(mapping)) {
            Value parsed = parseContainer(mapping);
            if (parsed.isNone())
                return fail("DataLinkQueryMapping is not a JSON array");
            link.set("DataLinkQueryMapping", parsed);
        } else
            link.set("DataLinkQueryMapping", Value::array());
        column.set("DataLink", link);
    }

    Value columnStyle = column.get("ColumnStyle");
    if (ReportText::isPresent(columnStyle)) {
        Value style = parseContainer(columnStyle);
        if (!style.isDictionary())
            return fail("ColumnStyle is not a JSON object");
        Value conditions = parseContainer(style.get("ConditionStyle"));
        Value rewritten = Value::array();
        // One condition without text fails the whole column, not just that condition, so
        // setColumns leaves the column out.
        for (auto& condition : conditions.items()) {
            if (!condition.isDictionary() || !condition.get("Condition").isString())
                return fail("a condition style has no condition text");
            Value copy = condition.copy();
            copy.set("Condition", rewriteCondition(condition.get("Condition").asString()));
            rewritten.append(copy);
        }
        style.set("ConditionStyle", rewritten);
        column.set("ColumnStyle", style);
    }
    return column;
}

void QXReportTplModel::setColumns(const Value& columns)
{
    Value converted = Value::array();
    for (auto& column : columns.items()) {
        std::string reason;
        Value result = convertColumn(column, &reason);
        if (result.isNone()) {
            // The column's JSON is cut to 200 bytes to keep a large column from flooding the log.
            qx::Log::warning("Report column left out (" + reason + "): " + column.toJSON().substr(0, 200));
            continue;
        }
        converted.append(result);
    }
    m_columns = converted;
}

void QXReportTplModel::setBatchProcessorConfiguration(const Value& text)
{
    m_batchProcessorConfiguration = text;
    // Cleared before the checks, so that replacing a pick configuration with another kind, or with
    // none, does not leave the flag set by the earlier text.
    m_isForPick = false;
    if (!ReportText::isPresent(text))
        return;
    Value settings = parseContainer(text);
    if (!settings.isDictionary() || !settings.get("batchModeEnable").boolValue() || reportBatchModeFromValue(settings.get("batchMode")) != QXReportBatchMode::PickIntoListField)
        return;
    m_isForPick = true;
    Value config = settings.get("listInputCfg");
    m_tempFolderText = config.get("tempFolderText");
    m_formTplName = config.get("formTplName");
    m_formTplId = config.get("formTplId");
    m_subEntityFormId = config.get("subEntityFormId");
    m_dataPickMap = Value::dictionary();
    // An entry with ReportColumn "A" and FormField "B" is stored as "A" -> "B". Entries that name
    // no column are skipped, and when a column repeats, the last entry wins.
    for (auto& entry : config.get("maps").items()) {
        Value column = entry.get("ReportColumn");
        if (ReportText::isPresent(column))
            m_dataPickMap.set(column.stringValue(), entry.get("FormField"));
    }
}
