#include "report/model/ReportNumberFormatter.h"

#include "platform/base/Date.h"
#include "platform/base/UnicodeServices.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>

namespace {

using Key = std::tuple<std::string, int, bool>;

// What the formatter wrote for a number (by its bits), per setting: the cells of a report repeat
// their numbers (quantities, prices, codes), and a look-up costs far less than ICU's formatting.
using Written = std::unordered_map<uint64_t, std::string>;

Written& writtenFor(const std::string& locale, int digits, bool grouping)
{
    thread_local std::map<Key, Written> cache;
    thread_local Written* last = nullptr;
    thread_local Key lastKey;
    if (last && std::get<1>(lastKey) == digits && std::get<2>(lastKey) == grouping && std::get<0>(lastKey) == locale)
        return *last;
    Key key { locale, digits, grouping };
    last = &cache[key];
    lastKey = std::move(key);
    return *last;
}

} // namespace

std::string ReportNumberFormatter::format(double number, int fractionDigits, bool grouping)
{
    if (!std::isfinite(number))
        number = 0;
    fractionDigits = std::clamp(fractionDigits, 0, 20);
    std::string locale = qx::Date::deviceLocale();
    Written& written = writtenFor(locale, fractionDigits, grouping);
    uint64_t bits = std::bit_cast<uint64_t>(number);
    auto known = written.find(bits);
    if (known != written.end())
        return known->second;
    auto* services = qx::UnicodeServices::shared();
    auto out = services ? services->formatDecimal(number, locale, fractionDigits, grouping) : std::nullopt;
    if (!out)
        return std::to_string(number);
    if (written.size() >= 4096)
        written.clear();
    written.emplace(bits, *out);
    return *out;
}
