// Feeds arbitrary texts to a report's query conditions as a saved query string. Restoring must never
// crash, and the query string packed from the restored conditions must be stable: restored into new
// conditions and packed again, it gives the same text (the query history finds saved queries by it).

#include "report/model/QXReportDataProcessor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using qx::Value;

namespace {

std::shared_ptr<QXReportDataProcessor> processor()
{
    auto result = QXReportDataProcessor::create();
    result->prepareReportQueryColunmsWithData(Value::array({
        Value::dictionary({ { "Id", "t" }, { "Header", "文" }, { "DataType", 0 }, { "DefaultOperator", "包含" } }),
        Value::dictionary({ { "Id", "n" }, { "Header", "数" }, { "DataType", 1 }, { "IsPopular", true }, { "DefaultValue", 5 } }),
        Value::dictionary({ { "Id", "d" }, { "Header", "日" }, { "DataType", 2 }, { "DefaultOperator", "时间段" }, { "DefaultValue", "2015-01-01T00:00:00" } }),
        Value::dictionary({ { "Id", "a" }, { "Header", "址" }, { "IsAddress", true }, { "Level", "3" } }),
        Value::dictionary({ { "Id", "c" }, { "Header", "选" }, { "DataType", 3 }, { "IsLock", true }, { "DefaultValue", "x" } }),
    }));
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto first = processor();
    first->setQueryString(Value(std::string { text }));
    first->packageReportQueryString();
    Value packed = first->queryString();
    first->defaultTitle();

    auto second = processor();
    second->setQueryString(packed);
    second->packageReportQueryString();
    if (second->queryString() != packed)
        std::abort();
    return 0;
}
