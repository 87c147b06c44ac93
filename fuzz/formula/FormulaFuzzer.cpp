// Feeds arbitrary texts to the formula evaluator. A formula may fail only with FormulaError, and
// every such failure says why; any other exception, a failure without a message, a result that is
// an infinite number or not a number, a crash, a sanitizer report or a hang is a fault.

#include "form/expression/FormulaEngine.h"
#include "form/expression/FormulaError.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view formula(reinterpret_cast<const char*>(data), size);
    try {
        qx::Value result = FormulaEngine::eval(formula);
        FormulaEngine::textForm(result);
        FormulaEngine::truthOf(result);
        if (result.isDouble() && !std::isfinite(result.asDouble()))
            std::abort();
    } catch (const FormulaError& error) {
        if (error.message().empty())
            std::abort();
    }
    return 0;
}
