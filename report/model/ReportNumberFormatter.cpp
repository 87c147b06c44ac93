#include "report/model/ReportNumberFormatter.h"

#include "platform/base/Date.h"

#include <unicode/numberformatter.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

namespace {

using Key = std::tuple<std::string, int, bool>;

// Building an ICU formatter is far dearer than using one, and a report page formats thousands of
// cells with the same few settings, so each thread keeps the formatters it has built.
const icu::number::LocalizedNumberFormatter* formatterFor(const std::string& locale, int digits, bool grouping)
{
    thread_local std::map<Key, std::unique_ptr<icu::number::LocalizedNumberFormatter>> cache;
    Key key { locale, digits, grouping };
    auto found = cache.find(key);
    if (found != cache.end())
        return found->second.get();
    auto formatter = std::make_unique<icu::number::LocalizedNumberFormatter>(
        icu::number::NumberFormatter::with()
            .precision(icu::number::Precision::fixedFraction(digits))
            .roundingMode(UNUM_ROUND_HALFEVEN)
            .integerWidth(icu::number::IntegerWidth::zeroFillTo(1))
            .grouping(grouping ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF)
            .locale(icu::Locale(locale.c_str())));
    auto* result = formatter.get();
    cache.emplace(key, std::move(formatter));
    return result;
}

} // namespace

std::string ReportNumberFormatter::format(double number, int fractionDigits, bool grouping)
{
    if (!std::isfinite(number))
        number = 0;
    fractionDigits = std::clamp(fractionDigits, 0, 20);
    UErrorCode status = U_ZERO_ERROR;
    auto* formatter = formatterFor(qx::Date::deviceLocale(), fractionDigits, grouping);
    icu::number::FormattedNumber formatted = formatter->formatDouble(number, status);
    std::string out;
    if (U_SUCCESS(status))
        formatted.toString(status).toUTF8String(out);
    if (U_FAILURE(status))
        return std::to_string(number);
    return out;
}
