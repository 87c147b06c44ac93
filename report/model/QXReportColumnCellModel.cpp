/*
 * Keeps a report column's caption, summary and user choices, and works out its row heights.
 * Filling the model from a dictionary goes through the field table and then measures both heights.
 * They are stored, so a later change of header, summary or screen width shows after
 * computeHeightsForWidth() has run again.
 */
#include "report/model/QXReportColumnCellModel.h"

#include "foundation/QXCommonUtil.h"
#include "foundation/QXScreenMetrics.h"
#include "platform/gfx/Geometry.h"
#include "report/model/ReportNumberFormatter.h"
#include "report/model/ReportText.h"

#include <limits>

using qx::Value;

const QXModelFieldTable& QXReportColumnCellModel::fieldTable() const
{
    using T = QXReportColumnCellModel;
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXReportColumnCellModel");
        // summaryResult goes through its setter, so a number read from a dictionary is formatted
        // with the tailDigits held at that moment.
        t.object<T>("header", &T::m_header)
            .object<T>("fieldMap", &T::m_fieldMap)
            .object<T>("summary", &T::m_summary)
            .object<T>("tailDigits", &T::m_tailDigits)
            .custom<T>("summaryResult", [](const T& r) { return r.m_summaryResult; }, [](T& r, const Value& v) { r.setSummaryResult(v); })
            .flag<T>("isHidden", &T::m_isHidden)
            .flag<T>("isHighlighted", &T::m_isHighlighted)
            .number<T>("height", &T::m_height)
            .number<T>("summaryHeight", &T::m_summaryHeight);
        return t;
    }();
    return table;
}

namespace {

// A measured text height h gives the row h + 25 above 25 points, else the standard 50.
double rowHeightFor(const Value& text, double width)
{
    // The height is left unbounded so that wrapped text is measured in full; a measured 40 gives
    // 65, while 25 gives 50.
    double h = QXScreenMetrics::textSize(text, qx::Size(width, std::numeric_limits<double>::max()), 13).height;
    return h > 25 ? h + 25 : 50;
}

} // namespace

void QXReportColumnCellModel::initWithDicData(const Value& dic)
{
    QXBaseModel::initWithDicData(dic);
    computeHeightsForWidth(QXScreenMetrics::screenWidth());
}

void QXReportColumnCellModel::computeHeightsForWidth(double w)
{
    // For a width of 375 the caption gets 2 * 315 / 7 = 90 points and the summary text 335 / 3,
    // about 111.7.
    m_height = rowHeightFor(m_header, 2 * (w - 60) / 7);
    m_summaryHeight = 0;
    if (ReportText::isPresent(m_summary))
        m_summaryHeight = rowHeightFor(Value(m_header.description() + "\n(" + m_summary.description() + ")"), (w - 40) / 3);
}

void QXReportColumnCellModel::setSummaryResult(const Value& number)
{
    // A missing number clears the result, so it does not read as a zero.
    if (number.isNoneOrNull()) {
        m_summaryResult = Value();
        return;
    }
    m_summaryResult = Value(ReportNumberFormatter::format(number.doubleValue(), static_cast<int>(m_tailDigits.integerValue()), false));
}

double QXReportColumnCellModel::heightForSettingType(ReportSettingType type) const
{
    if (type == ReportSettingType::Statistics)
        return m_summaryHeight;
    if (m_isHidden && type != ReportSettingType::Hide)
        return 0;
    return m_height;
}
