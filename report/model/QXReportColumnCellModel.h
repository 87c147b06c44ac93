#pragma once

#include "foundation/QXBaseModel.h"
#include "report/model/ReportSettingType.h"

// One visible column of a report view: its caption and key, its summary, the user's hide and
// highlight choices, and the row heights of the column chooser and the statistics list.
class QXReportColumnCellModel : public QXBaseModel {
public:
    // Fills the fields from the column dictionary, then measures the heights at the main screen's width.
    void initWithDicData(const qx::Value& dic) override;

    const qx::Value& header() const { return m_header; }
    void setHeader(qx::Value value) { m_header = std::move(value); }
    const qx::Value& fieldMap() const { return m_fieldMap; }
    void setFieldMap(qx::Value value) { m_fieldMap = std::move(value); }
    const qx::Value& summary() const { return m_summary; }
    void setSummary(qx::Value value) { m_summary = std::move(value); }
    const qx::Value& tailDigits() const { return m_tailDigits; }
    void setTailDigits(qx::Value value) { m_tailDigits = std::move(value); }
    const qx::Value& summaryResult() const { return m_summaryResult; }
    // Keeps the number as text with exactly `tailDigits` fraction digits, without grouping.
    void setSummaryResult(const qx::Value& number);
    bool isHidden() const { return m_isHidden; }
    void setIsHidden(bool value) { m_isHidden = value; }
    bool isHighlighted() const { return m_isHighlighted; }
    void setIsHighlighted(bool value) { m_isHighlighted = value; }
    double height() const { return m_height; }
    double summaryHeight() const { return m_summaryHeight; }

    // The height of the column's row in a chooser: its summary height in the statistics; 0 for a
    // hidden column in every other chooser but the hide chooser, which lists it to show it again.
    double heightForSettingType(ReportSettingType) const;

    // The heights for a screen width.
    void computeHeightsForWidth(double screenWidth);

    const QXModelFieldTable& fieldTable() const override;

private:
    qx::Value m_header;
    qx::Value m_fieldMap;
    qx::Value m_summary;
    qx::Value m_tailDigits;
    qx::Value m_summaryResult;
    bool m_isHidden { false };
    bool m_isHighlighted { false };
    double m_height { 0 };
    double m_summaryHeight { 0 };
};
