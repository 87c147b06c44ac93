// Feeds arbitrary bytes to the report records three ways: as a template answer (columns with their
// JSON texts, condition styles and batch settings), as a query answer whose rows are built against a
// template with every kind of column, and as the raw value of each of those columns. Whatever the
// input, building must end without a crash or sanitizer report, and the page text made of the bytes
// must never let a script string end early.

#include "foundation/QXJavaScriptString.h"
#include "platform/base/Date.h"
#include "report/model/QXReportFieldModel.h"
#include "report/model/QXReportLineModel.h"
#include "report/model/QXReportTplModel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using qx::Value;

namespace {

Value style(const char* rules)
{
    return Value::dictionary({ { "FontMode", "condition" }, { "ConditionStyle", rules } });
}

// A template with a column of every kind the cell model formats.
const Value& richColumns()
{
    static const Value columns = [] {
        auto tpl = std::make_shared<QXReportTplModel>();
        tpl->setColumns(Value::array({
            Value::dictionary({ { "Header", "数" }, { "FieldMap", "n" }, { "DataType", 1 }, { "TailDigits", 2 },
                { "DataFormat", R"({"ThousandSpliter":true,"DateFormat":""})" },
                { "ColumnStyle", style(R"([{"Condition":"v >= 60 或者 v == 1","FontColor":"#FF0000","FontStyle":"italic"}])").toJSON() } }),
            Value::dictionary({ { "Header", "文" }, { "FieldMap", "t" },
                { "ColumnStyle", style(R"([{"Condition":"v 包含 'v' 并且 v 不包含 'x'","FontUnderline":true}])").toJSON() } }),
            Value::dictionary({ { "Header", "日" }, { "FieldMap", "d" }, { "IsDate", true }, { "DataFormat", R"({"DateFormat":"Y年m月d日 H:i"})" } }),
            Value::dictionary({ { "Header", "流" }, { "FieldMap", "w" }, { "WFTplId", "wf" } }),
            Value::dictionary({ { "Header", "图" }, { "FieldMap", "p" }, { "IsPicture", true }, { "FormId", "f" } }),
            Value::dictionary({ { "Header", "链" }, { "FieldMap", "l" },
                { "DataLink", R"({"EnableDataLink":true,"LinkToReportTpl":"r","DataLinkQueryMapping":"[{\"Id\":\"q\",\"FieldMap\":\"文\"}]"})" } }),
        }));
        return tpl->columns();
    }();
    return columns;
}

void checkPageText(std::string_view bytes)
{
    std::string text = QXJavaScriptString::escape(bytes);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\'' || c == '\n' || c == '\r')
            std::abort();
        if (c == '"') {
            // The quote must be escaped by an odd run of backslashes.
            size_t run = 0;
            for (size_t j = i; j > 0 && text[j - 1] == '\\'; --j)
                ++run;
            if (run % 2 == 0)
                std::abort();
        }
        if (c == '<' && i + 1 < text.size() && text[i + 1] == '/')
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("TZ", "Asia/Shanghai", 1);
    qx::Date::setDeviceLocale("zh_CN");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkPageText(bytes);
    Value answer = Value::fromJSON(bytes);
    Value payload = answer.get("dto").isDictionary() ? answer.get("dto").get("data") : answer;

    // As a template.
    auto tpl = QXBaseModel::modelWithDicData<QXReportTplModel>(payload);
    for (auto& row : answer.get("rows").items())
        QXReportLineModel::initWithColumns(tpl->columns(), row, Value::dictionary(), Value::dictionary());

    // As a page of rows.
    Value rows = payload.isArray() ? payload : Value::array({ payload });
    for (auto& row : rows.items())
        QXReportLineModel::initWithColumns(richColumns(), row, row, row);

    // As the raw value of every column.
    Value text(std::string { bytes });
    for (auto& column : richColumns().items()) {
        auto cell = QXBaseModel::modelWithDicData<QXReportFieldModel>(column);
        cell->setValue(text);
        cell->displayText();
        if (!answer.isNone()) {
            cell->setValue(answer);
            cell->displayText();
        }
    }
    return 0;
}
