#include "report/model/ReportNumberFormatter.h"

#include "platform/base/Date.h"

#include <unicode/numberformatter.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>

namespace {

using Key = std::tuple<std::string, int, bool>;

struct Formatter {
    std::unique_ptr<icu::number::LocalizedNumberFormatter> icu;
    // What the formatter wrote for a number (by its bits): the cells of a report repeat their
    // numbers (quantities, prices, codes), and a look-up costs far less than ICU's formatting.
    std::unordered_map<uint64_t, std::string> written;
};

// Building an ICU formatter is far dearer than using one, and a report page formats thousands of
// cells with the same few settings, so each thread keeps the formatters it has built.
Formatter& formatterFor(const std::string& locale, int digits, bool grouping)
{
    thread_local std::map<Key, Formatter> cache;
    thread_local Formatter* last = nullptr;
    thread_local Key lastKey;
    if (last && std::get<1>(lastKey) == digits && std::get<2>(lastKey) == grouping && std::get<0>(lastKey) == locale)
        return *last;
    Key key { locale, digits, grouping };
    auto found = cache.find(key);
    if (found == cache.end()) {
        auto formatter = std::make_unique<icu::number::LocalizedNumberFormatter>(
        icu::number::NumberFormatter::with()
            .precision(icu::number::Precision::fixedFraction(digits))
            .roundingMode(UNUM_ROUND_HALFEVEN)
            .integerWidth(icu::number::IntegerWidth::zeroFillTo(1))
            .grouping(grouping ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF)
            .locale(icu::Locale(locale.c_str())));
        found = cache.emplace(key, Formatter { std::move(formatter), {} }).first;
    }
    last = &found->second;
    lastKey = std::move(key);
    return *last;
}

} // namespace

std::string ReportNumberFormatter::format(double number, int fractionDigits, bool grouping)
{
    if (!std::isfinite(number))
        number = 0;
    fractionDigits = std::clamp(fractionDigits, 0, 20);
    Formatter& formatter = formatterFor(qx::Date::deviceLocale(), fractionDigits, grouping);
    uint64_t bits = std::bit_cast<uint64_t>(number);
    auto known = formatter.written.find(bits);
    if (known != formatter.written.end())
        return known->second;
    UErrorCode status = U_ZERO_ERROR;
    icu::number::FormattedNumber formatted = formatter.icu->formatDouble(number, status);
    std::string out;
    if (U_SUCCESS(status))
        formatted.toString(status).toUTF8String(out);
    if (U_FAILURE(status))
        return std::to_string(number);
    if (formatter.written.size() >= 4096)
        formatter.written.clear();
    formatter.written.emplace(bits, out);
    return out;
}
