#include "FormulaTestSupport.h"

#include "form/expression/FormulaEngine.h"
#include "form/expression/FormulaError.h"

#include <cstdlib>
#include <ctime>

namespace {

// Dates are read in the device's time zone; the cases are written for China Standard Time. This
// runs before main, so before the date library first reads the zone.
[[maybe_unused]] const bool timeZoneIsSet = [] {
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    return true;
}();

} // namespace

std::string outcomeOf(const std::string& formula)
{
    try {
        return FormulaEngine::textForm(FormulaEngine::eval(std::string_view(formula)));
    } catch (const FormulaError& error) {
        return "error: " + error.message();
    }
}
