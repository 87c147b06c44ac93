#include "form/model/QXFormFieldCellModel.h"

#include "form/model/QXFieldRuleSupport.h"
#include "foundation/QXCommonUtil.h"
#include "net/QXServerNotices.h"
#include "platform/base/Log.h"
#include "platform/base/Regex.h"

#include <cmath>
#include <cstdlib>

using qx::Value;

namespace {

std::string replaced(const std::string& text, const char* pattern, const char* replacement)
{
    return qx::Regex(pattern).replaceAll(text, qx::Regex::escapedTemplate(replacement));
}

bool containsPattern(const std::string& text, const char* pattern)
{
    return qx::Regex(pattern).matchesAnywhere(text);
}

// A number as the text's float value reads it: its leading number, 0 when there is none.
double floatValue(const std::string& text)
{
    return Value(text).doubleValue();
}

void alert(const std::string& title)
{
    QXServerNotices::alertWithTitle(title);
}

// A coordinate as the cell shows it: the text itself when a number starts it, else nothing, so a
// word that holds no number shows the row's placeholder instead of a made-up 0.
std::string shown(const std::string& text)
{
    static const qx::Regex number("^[-+]?(\\d|\\.\\d)");
    return number.matchesAnywhere(text) ? text : std::string();
}

std::string trimmedBlanks(const std::string& text)
{
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

void QXFormFieldCellModel::setValidateString(const Value& rule)
{
    if (!QXCommonUtil::checkNotNull(rule))
        return;
    auto parts = QXFieldRuleSupport::split(rule.stringValue(), "::");
    if (parts.size() < 2)
        return;
    std::string pattern = parts[0];
    pattern.erase(std::remove(pattern.begin(), pattern.end(), '/'), pattern.end());
    m_regexString = Value(pattern);
    m_alertString = Value(parts[1]);
    if (parts.size() >= 3) {
        m_regexString = Value(parts[2]);
        if (parts[1].empty())
            m_alertString = Value("请输入有效信息！");
    }
}

void QXFormFieldCellModel::setErrorValue(bool value)
{
    if (m_errorValue == value)
        return;
    m_errorValue = value;
    postReloadTableView();
}

void QXFormFieldCellModel::checkNotLegalValue(bool showAlert)
{
    std::string pattern = m_regexString.isString() ? m_regexString.asString() : std::string();
    if (pattern.size() < 3 || isNumberField())
        return;
    auto type = controlType();
    if (type != QXControlTypeText && type != QXControlTypeDate)
        return;
    if (!QXCommonUtil::checkNotNull(m_value)) {
        setErrorValue(false);
        return;
    }
    std::string text = m_value.description();
    bool valid;
    if (pattern == "ChineseIdCard")
        valid = validateIdentityCard(text);
    else {
        // A pattern that does not compile, or that cannot decide within the match limits (a server's
        // pattern built to backtrack for ever), cannot judge the value: the field is then not validated.
        qx::Regex regex(pattern);
        bool hitLimit = false;
        valid = !regex.isValid() || regex.matchesAnywhere(text, &hitLimit);
        if (hitLimit) {
            qx::Log::warning("The validation pattern of field " + fieldName().stringValue() + " hit the match limits and is not applied: " + pattern);
            valid = true;
        }
    }
    if (valid) {
        setErrorValue(false);
        return;
    }
    if (showAlert)
        alert(m_alertString.stringValue());
    setErrorValue(true);
}

bool QXFormFieldCellModel::validateIdentityCard(const std::string& number)
{
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (number.size() == 15)
        return std::all_of(number.begin(), number.end(), isDigit);
    if (number.size() != 18)
        return false;
    static const int weights[17] = { 7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2 };
    int sum = 0;
    for (size_t i = 0; i < 17; ++i) {
        if (!isDigit(number[i]))
            return false;
        sum += (number[i] - '0') * weights[i];
    }
    char last = number[17] == 'x' ? 'X' : number[17];
    return last == "10X98765432"[sum % 11];
}

Value QXFormFieldCellModel::checkLagalLongitudeAndLatitude(const std::string& typed)
{
    // Blanks around the part are no separators: without this a blank before the latitude or after
    // the longitude made a third word and lost both coordinates.
    std::string text = trimmedBlanks(typed);
    if (text.empty())
        return Value();
    std::string spaced = qx::Regex("[^\\d\\w\\+\\-\\.]+").replaceAll(text, " ");
    auto parts = QXFieldRuleSupport::split(spaced, " ");
    if (parts.size() != 2)
        return Value();
    const std::string& first = parts[0];
    const std::string& second = parts[1];
    std::string secondText = replaced(replaced(second, "W|w|西经|S|s|南纬", "-"), "E|e|东经|N|n|北纬", "");
    double secondValue = floatValue(secondText);
    if (containsPattern(first, "W|w|西经|E|e|东经")) {
        std::string longitudeText = replaced(replaced(first, "W|w|西经", "-"), "E|e|东经", "");
        std::string latitudeText = secondText;
        double longitude = floatValue(longitudeText);
        double latitude = secondValue;
        // West longitudes are negative: both sides are bounded by magnitude, as in the other order.
        bool latitudeValid = std::fabs(latitude) <= 90;
        bool longitudeValid = std::fabs(longitude) <= 180;
        if (latitudeValid && longitudeValid)
            return Value::array({ shown(longitudeText), shown(latitudeText) });
        if (latitudeValid) {
            alert("经度 (" + first + ") 不合法！");
            return Value::array({ shown(longitudeText), shown(latitudeText) });
        }
        if (!longitudeValid) {
            alert("经度 (" + first + ")，纬度 (" + second + ") 都不合法");
            return Value();
        }
        alert("纬度 (" + second + ") 不合法");
        return Value::array({ shown(longitudeText), "" });
    }
    std::string latitudeText = replaced(replaced(first, "S|s|南纬", "-"), "N|n|北纬", "");
    std::string longitudeText = secondText;
    double latitude = floatValue(latitudeText);
    double longitude = secondValue;
    bool longitudeValid = std::fabs(longitude) <= 180;
    bool latitudeValid = std::fabs(latitude) <= 90;
    if (longitudeValid && latitudeValid)
        return Value::array({ shown(longitudeText), shown(latitudeText) });
    if (longitudeValid) {
        alert("纬度 (" + first + ") 不合法！");
        return Value::array({ shown(longitudeText), "" });
    }
    if (!latitudeValid) {
        alert("经度 (" + second + ")，纬度 (" + first + ") 都不合法");
        return Value();
    }
    alert("经度 (" + second + ") 不合法");
    return Value::array({ "", shown(latitudeText) });
}
