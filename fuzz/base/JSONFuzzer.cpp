// Feeds arbitrary bytes to the JSON reader. Whatever it accepts must write out as JSON that reads
// back to an equal value, and the second writing must be the same text as the first.

#include "platform/base/Value.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    qx::Value value = qx::Value::fromJSON(text, &error);
    if (value.isNone()) {
        // A rejected text always says why.
        if (error.empty())
            std::abort();
        return 0;
    }
    std::string written = value.toJSON();
    std::string secondError;
    qx::Value again = qx::Value::fromJSON(written, &secondError);
    if (again.isNone() || again != value)
        std::abort();
    if (again.toJSON() != written)
        std::abort();
    if (qx::Value::fromJSON(value.toPrettyJSON()) != value)
        std::abort();
    return 0;
}
