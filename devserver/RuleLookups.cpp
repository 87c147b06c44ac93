/*
 * Answers a fixed set of lookup actions from tables held in one JSON object. The constructor
 * parses the object once, and perform() picks a branch by the action's name, reads the request's
 * fields and looks up the answer without changing the tables. Most branches go through entry(),
 * which finds an answer by rule and condition; the two product actions search a form's product
 * list instead.
 */
#include "devserver/RuleLookups.h"

#include "devserver/Envelope.h"

namespace devserver {

namespace {

using namespace envelope;

// A field of the request, empty when it is missing.
std::string fieldText(const Fields& fields, const std::string& name)
{
    return field(fields, name).value_or(std::string());
}

// The entry of a table for a rule and a condition: the exact condition first, then the rule's "*".
Json entry(const Json& table, const std::string& rule, const std::string& condition)
{
    // The contains() checks must come before the indexing: on a const Json, operator[] with an
    // absent key is undefined behaviour instead of adding the key. An unknown rule gives a JSON
    // null.
    if (!table.is_object() || !table.contains(rule) || !table[rule].is_object())
        return nullptr;
    const Json& answers = table[rule];
    // An exact condition wins even when its stored answer is null; "*" is tried only when the
    // condition has no key at all.
    if (answers.contains(condition))
        return answers[condition];
    if (answers.contains("*"))
        return answers["*"];
    return nullptr;
}

} // namespace

struct RuleLookups::Data {
    Json lookups;
};

RuleLookups::RuleLookups(const std::string& json)
    : m_data(std::make_unique<Data>())
{
    Json parsed = envelope::parseJson(json);
    // Anything but an object becomes an empty one, because value(), which perform() calls on it,
    // throws on other JSON types.
    m_data->lookups = parsed.is_object() ? parsed : Json::object();
}

// Defaulted here, where Data is complete, as a std::unique_ptr needs in order to delete it.
RuleLookups::~RuleLookups() = default;

std::optional<Answer> RuleLookups::perform(const std::string& action, const Fields& fields) const
{
    const Json& lookups = m_data->lookups;
    if (action == "getNameByValue")
        return success(entry(lookups.value("nameByValue", Json()), fieldText(fields, "data"), fieldText(fields, "conditionValue")));
    if (action == "getReportColumnSummary")
        return success(entry(lookups.value("reportColumnSummary", Json()), fieldText(fields, "data"), fieldText(fields, "conditionValue")));
    if (action == "getRefListData") {
        Json lines = entry(lookups.value("refListData", Json()), fieldText(fields, "rule"), fieldText(fields, "conditionValue"));
        if (!lines.is_array())
            lines = Json::array();
        // A list field with remote paging asks for one page: "limit" lines from line "start", and the
        // number of all lines beside them.
        auto start = field(fields, "start");
        auto limit = field(fields, "limit");
        // With neither field sent, the whole list goes out without a total. One of them is enough
        // for a page: "start" falls back to 0 and "limit" to the number of lines.
        if (!start && !limit)
            return success(lines);
        auto number = [](const std::optional<std::string>& value, size_t fallback) -> std::optional<size_t> {
            if (!value)
                return fallback;
            size_t result = 0;
            auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), result);
            // The whole text must be digits that fit a size_t, so "", "-1", "5x" and an
            // overflowing number all lead to the failure answer below.
            if (error != std::errc() || end != value->data() + value->size())
                return std::nullopt;
            return result;
        };
        auto first = number(start, 0);
        auto count = number(limit, lines.size());
        if (!first || !count)
            return failure("分页参数不正确");
        size_t total = lines.size();
        // A start past the end gives an empty page. Bounding the count by the lines left, rather
        // than adding first, keeps a huge limit from overflowing. With 25 lines, start 20 and
        // limit 10, from is 20 and to is 20 + min(10, 5) = 25: five lines, total 25.
        size_t from = std::min(*first, total);
        size_t to = from + std::min(*count, total - from);
        return success(Json(std::vector<Json>(lines.begin() + long(from), lines.begin() + long(to))), total);
    }
    if (action == "getDataRefference") {
        // The controlling values joined by ";" in the order the client sent them select the answer.
        Json conditions = envelope::parseJson(fieldText(fields, "conditionValues"));
        if (!conditions.is_array())
            return failure("条件格式不正确");
        std::string joined;
        for (auto& condition : conditions) {
            if (!joined.empty())
                joined += ";";
            // The values "A" and "B" give the key "A;B", which differs from "B;A", so the table's
            // keys must follow the client's order.
            joined += text(condition.value("Value", Json()));
        }
        return success(entry(lookups.value("dataRefference", Json()), fieldText(fields, "fieldId"), joined));
    }
    if (action == "getProductPropertiesByProductNumber" || action == "getProductNumberByProductProperties") {
        Json products = lookups.value("products", Json::object()).value(fieldText(fields, "productFormId"), Json::array());
        if (action == "getProductPropertiesByProductNumber") {
            for (auto& product : products) {
                // The first product with the number wins; an unknown number is answered as a
                // success with no properties.
                if (text(product.value("number", Json())) == fieldText(fields, "productNumber"))
                    return success(product.value("properties", Json::object()));
            }
            return success(Json::object());
        }
        Json wanted = envelope::parseJson(fieldText(fields, "productProperties"));
        if (!wanted.is_array())
            return failure("条件格式不正确");
        Json numbers = Json::array();
        for (auto& product : products) {
            const Json properties = product.value("properties", Json::object());
            bool matches = true;
            for (auto& property : wanted) {
                std::string key = text(property.value("FieldId", Json()));
                // Every wanted property must be present with an equal text, while further
                // properties of the product don't matter. An empty list of wanted properties
                // therefore matches each product of the form.
                if (!properties.contains(key) || text(properties[key]) != text(property.value("Value", Json())))
                    matches = false;
            }
            if (matches)
                numbers.push_back(product.value("number", Json()));
        }
        return success(numbers);
    }
    // No value means that the action is not one of these, which the caller can tell from a failure
    // answer.
    return std::nullopt;
}

} // namespace devserver
