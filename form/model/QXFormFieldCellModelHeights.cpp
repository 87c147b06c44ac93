/*
 * Works out how high a field's cell must be and, on the way, rewrites the value into the form the
 * cell shows. countHeight picks a routine by control type and then runs checkNotLegalValue, so
 * validation sees the rewritten value. These routines are therefore not plain measurements: they
 * may change m_value, replace the option list and ask the table to reload. keepsHeightFor predicts
 * the result for simple number texts without measuring, so its insets and formula must stay in
 * step with countValueHeight and countSelectFieldHeight.
 */
#include "form/model/QXFormFieldCellModel.h"

#include "foundation/QXCommonUtil.h"
#include "platform/base/Date.h"

#include <algorithm>
#include <cmath>

using qx::Value;

namespace {

// The caption takes a quarter of the screen: 93.75 of 375.
double captionColumn(double width) { return width * 2.5 / 10; }


// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would never end.
std::string heightReplaceAll(std::string text, const std::string& what, const std::string& with)
{
    size_t position = 0;
    while ((position = text.find(what, position)) != std::string::npos) {
        text.replace(position, what.size(), with);
        position += with.size();
    }
    return text;
}

// Tells whether a date field keeps its time of day. Any other text, or a value that is no text,
// means the date alone.
bool isTimeGranularity(const Value& timeZone)
{
    if (!timeZone.isString())
        return false;
    auto& zone = timeZone.asString();
    return zone == "fulltime" || zone == "hourminute" || zone == "quarter" || zone == "halfhour" || zone == "hour";
}

} // namespace

void QXFormFieldCellModel::countHeight(bool alert)
{
    auto type = controlType();
    // A control this client does not know keeps the height it has.
    if (!type) {
        checkNotLegalValue(alert);
        return;
    }
    switch (*type) {
    case QXControlTypeText:
    case QXControlTypeMultilineText:
    case QXControlTypeNeverShown:
        countValueHeight();
        break;
    case QXControlTypeSelect:
    case QXControlTypeTextWithOptions:
    case QXControlTypeSearchableSelect:
        countSelectFieldHeight();
        break;
    case QXControlTypeDate:
        countDateFieldHeight();
        break;
    case QXControlTypeLabel:
        countDefaultValueHeight();
        break;
    case QXControlTypePictures:
        // The minimum of 60 is written into the caption height itself, so it also holds for later
        // calculations that use it as their lower bound.
        m_captionHeight = std::max(m_captionHeight, 60.0);
        m_height = m_captionHeight;
        break;
    case QXControlTypeCheckBoxes:
    case QXControlTypeRadio:
        // The options must be rebuilt first, because countChooseFieldHeight measures the list that
        // this call stores.
        countSimpleDataSource();
        countChooseFieldHeight();
        break;
    case QXControlTypeAddress:
        countAddressFieldHeight();
        break;
    default:
        break;
    }
    checkNotLegalValue(alert);
}

// Differences of up to 1 are ignored, which spares a table reload: a cell at 44 keeps its height
// for 44.6 but takes 62 and reloads.
void QXFormFieldCellModel::storeHeightIfChanged(double height)
{
    if (std::fabs(height - m_height) > 1) {
        m_height = height;
        postReloadTableView();
    }
}

// Returns true only when the new value surely leaves the cell at its present one-line height;
// false means that it has to be measured. Number fields suit this shortcut because
// checkNotLegalValue does not judge them either.
bool QXFormFieldCellModel::keepsHeightFor(const Value& value) const
{
    // The cell is as high as a line of text makes it, as countValueHeight leaves a cell of one line.
    if (!value.isString() || std::fabs(std::max(oneLineTextHeight() + 20, m_captionHeight) - m_height) > 1 || !isNumberField())
        return false;
    auto type = controlType();
    double inset;
    if (type == QXControlTypeText || type == QXControlTypeMultilineText || type == QXControlTypeNeverShown)
        inset = m_enableCodeScan.boolValue() ? 65 : 35;
    else if (type == QXControlTypeSelect || type == QXControlTypeTextWithOptions || type == QXControlTypeSearchableSelect)
        inset = m_enableCodeScan.boolValue() ? 95 : 65;
    else
        return false;
    // The new value fits one line as textHeight finds it without laying it out.
    const std::string& text = value.asString();
    double screen = screenWidth();
    double width = screen - captionColumn(screen) - inset;
    // Each character is counted as a full measuringPointSize wide. A screen of 375 without code
    // scan leaves 375 - 93.75 - 35 = 246.25, so at a point size of 14 the limit would be 17
    // characters. Only printable ASCII is accepted, since a line break adds a line and other
    // characters take several bytes.
    return QXCommonUtil::checkNotNull(value) && !text.empty() && static_cast<double>(text.size()) * measuringPointSize <= width
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

// Measures the value, or the placeholder when there is no value, adds 20 and never goes below the
// caption height. The value is passed by reference because it is normalized here as well: a
// missing one becomes none. A text 34 high with a caption height of 44 gives 54.
static double textRuleHeight(Value& value, const Value& emptyText, double width, double captionHeight)
{
    double height = 0;
    if (QXCommonUtil::checkNotNull(value)) {
        // A value is stored as its printed text; a text already is one and is kept as it is.
        if (!value.isString())
            value = Value(value.description());
        height = QXFormFieldCellModel::textHeight(value, width) + 20;
    } else {
        value = Value();
        if (QXCommonUtil::checkNotNull(emptyText))
            height = QXFormFieldCellModel::textHeight(emptyText, width) + 20;
    }
    return std::max(height, captionHeight);
}

void QXFormFieldCellModel::countValueHeight()
{
    // Code scan takes 30 more from the text's width. The same insets stand in keepsHeightFor and
    // must be changed together.
    double width = screenWidth() - captionColumn(screenWidth()) - (m_enableCodeScan.boolValue() ? 65 : 35);
    storeHeightIfChanged(textRuleHeight(m_value, m_emptyText, width, m_captionHeight));
}

void QXFormFieldCellModel::countSelectFieldHeight()
{
    double width = screenWidth() - captionColumn(screenWidth()) - (m_enableCodeScan.boolValue() ? 95 : 65);
    storeHeightIfChanged(textRuleHeight(m_value, m_emptyText, width, m_captionHeight));
}

// A label shows its default value, so that is measured instead of m_value. The height is stored
// directly, without asking for a reload.
void QXFormFieldCellModel::countDefaultValueHeight()
{
    double width = screenWidth() - captionColumn(screenWidth()) - 35;
    m_height = std::max(textHeight(m_defaultValue, width) + 20, m_captionHeight);
}

// Rewrites the value only; the height stays as it is on each path. Placeholders are filled in
// first, then a readable date is brought to year-month-day order, and a text that cannot be read
// as a date is kept unchanged.
void QXFormFieldCellModel::countDateFieldHeight()
{
    if (!QXCommonUtil::checkNotNull(m_value)) {
        m_value = Value();
        return;
    }
    std::string text = m_value.description();
    if (text.find("hh:mm:ss") != std::string::npos) {
        m_value = Value(heightReplaceAll(text, "hh:mm:ss", "00:00:00"));
        postReloadTableView();
        return;
    }
    if (text.find("yyyy-mm-dd") != std::string::npos) {
        auto today = QXCommonUtil::stringFromDate(qx::Date::now(), "yyyy-MM-dd");
        m_value = Value(heightReplaceAll(text, "yyyy-mm-dd", today.value_or("")));
        postReloadTableView();
        return;
    }
    // With slashes turned to dashes, "03/05/2024 10:00:00" fits the month-first pattern and
    // becomes "2024-03-05 10:00:00", or "2024-03-05" when the field keeps no time.
    text = heightReplaceAll(text, "/", "-");
    auto date = QXCommonUtil::dateFromString(text, "MM-dd-yyyy HH:mm:ss", { "yyyy-MM-dd HH:mm:ss" });
    if (!date)
        return;
    auto full = QXCommonUtil::stringFromDate(*date, "yyyy-MM-dd HH:mm:ss");
    if (!full)
        return;
    if (isTimeGranularity(m_timeZone))
        m_value = Value(*full);
    else
        m_value = Value(full->substr(0, full->find(' ')));
}

// Splits an address at its bars and stores one row per part, except that the seventh part, the
// coordinates, fills two rows. The usual seven parts therefore give eight rows.
void QXFormFieldCellModel::countAddressFieldHeight()
{
    if (!QXCommonUtil::checkNotNull(m_value)) {
        m_value = Value();
        // The height of eight rows of 25 with 5 above and 5 below: 200 + 10.
        m_height = 210;
        Value rows = Value::array();
        for (int i = 0; i < 8; ++i)
            rows.append(Value::null());
        setRealDataSource(rows);
        return;
    }
    std::string text = m_value.description();
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        auto bar = text.find('|', start);
        parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    // Shorter addresses are filled up to seven parts, and the padded text is stored back. "a|b"
    // gets five more bars, so the coordinates are always found at index 6.
    if (parts.size() <= 6) {
        while (parts.size() < 7) {
            text += "|";
            parts.emplace_back();
        }
        m_value = Value(text);
    }
    double rowWidth = screenWidth() - captionColumn(screenWidth()) - 65;
    double total = 5;
    Value rows = Value::array();
    auto row = [](double height, const std::string& rowText) {
        return Value::dictionary({ { "height", static_cast<double>(static_cast<float>(height)) }, { "text", rowText } });
    };
    for (size_t i = 0; i < parts.size(); ++i) {
        double rowHeight;
        if (i <= 4) {
            rowHeight = std::max(textHeight(Value(parts[i]), rowWidth) + 6, 25.0);
            rows.append(row(rowHeight, parts[i]));
        } else if (i == 6) {
            // The pair holds longitude first, but the rows show latitude first, hence at(1) before
            // at(0). Without a usable pair two null rows keep the row positions unchanged.
            Value pair = checkLagalLongitudeAndLatitude(parts[i]);
            if (pair.isArray()) {
                rows.append(row(25, pair.at(1).stringValue()));
                rows.append(row(25, pair.at(0).stringValue()));
            } else {
                rows.append(Value::null());
                rows.append(Value::null());
            }
            rowHeight = 50;
        } else {
            rowHeight = 25;
            rows.append(row(rowHeight, parts[i]));
        }
        total += rowHeight;
    }
    m_height = total + 5;
    setRealDataSource(rows);
    postReloadTableView();
}

// Sizes each option and sums them up with a gap of 5 between them. Three one-line options give 5 +
// 3 * 25 = 80, which is used unless the caption is higher.
void QXFormFieldCellModel::countChooseFieldHeight()
{
    // The width of 1000 keeps the sample letter on one line. Its height then widens the inset, so
    // the room left for the text shrinks as the font grows.
    double lineHeight = textHeight(Value("A"), 1000);
    double width = screenWidth() - captionColumn(screenWidth()) - (lineHeight + 35 + 3);
    double total = 5;
    Value options = realDataSource();
    for (Value option : options.items()) {
        if (!option.isDictionary())
            continue;
        double height = textHeight(option.get("text"), width);
        if (height > 20) {
            option.set("height", static_cast<double>(static_cast<float>(height + 6)));
            total += height + 11;
        } else {
            option.set("height", 20.0);
            total += 25;
        }
    }
    m_height = std::max(total, m_captionHeight);
    postReloadTableView();
}
