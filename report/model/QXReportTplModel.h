#pragma once

#include "foundation/QXBaseModel.h"

// One report template as the "getReportTemplate" answer gives it. Building it parses the JSON texts
// inside each column (format, data link, style), translates date patterns into ICU pattern letters,
// rewrites condition styles into the formula language, and takes the temporary-folder settings out
// of the batch settings.
class QXReportTplModel : public QXBaseModel {
public:
    static constexpr const char* emptyId = "00000000-0000-0000-0000-000000000000";

    const qx::Value& name() const { return m_name; }
    void setName(qx::Value value) { m_name = std::move(value); }
    const qx::Value& columns() const { return m_columns; }
    // Takes the raw column dictionaries and keeps their converted copies. A column that cannot be
    // converted is left out and logged; the others stay.
    void setColumns(const qx::Value& columns);
    const qx::Value& defaultGroupField() const { return m_defaultGroupField; }
    void setDefaultGroupField(qx::Value value) { m_defaultGroupField = std::move(value); }
    const qx::Value& sortDirection() const { return m_sortDirection; }
    void setSortDirection(qx::Value value) { m_sortDirection = std::move(value); }
    const qx::Value& sortField() const { return m_sortField; }
    void setSortField(qx::Value value) { m_sortField = std::move(value); }
    const qx::Value& queryColumns() const { return m_queryColumns; }
    void setQueryColumns(qx::Value value) { m_queryColumns = std::move(value); }
    const qx::Value& batchProcessorConfiguration() const { return m_batchProcessorConfiguration; }
    // Keeps the text and derives the pick settings from it.
    void setBatchProcessorConfiguration(const qx::Value& text);
    const qx::Value& graphConfigurations() const { return m_graphConfigurations; }
    void setGraphConfigurations(qx::Value value) { m_graphConfigurations = std::move(value); }
    bool isForPick() const { return m_isForPick; }
    void setIsForPick(bool value) { m_isForPick = value; }
    const qx::Value& tempFolderText() const { return m_tempFolderText; }
    void setTempFolderText(qx::Value value) { m_tempFolderText = std::move(value); }
    const qx::Value& formTplName() const { return m_formTplName; }
    void setFormTplName(qx::Value value) { m_formTplName = std::move(value); }
    const qx::Value& formTplId() const { return m_formTplId; }
    void setFormTplId(qx::Value value) { m_formTplId = std::move(value); }
    const qx::Value& subEntityFormId() const { return m_subEntityFormId; }
    void setSubEntityFormId(qx::Value value) { m_subEntityFormId = std::move(value); }
    const qx::Value& dataPickMap() const { return m_dataPickMap; }
    void setDataPickMap(qx::Value value) { m_dataPickMap = std::move(value); }

    bool hasGraphs() const { return m_graphConfigurations.count() > 0; }

    const QXModelFieldTable& fieldTable() const override;

    // The conversions, open for tests and for the readers of single columns.
    // A PHP-style date pattern ("Y-m-d H:i:s") in ICU letters; a pattern that already holds an ICU
    // run ("yyyy", "MM", "dd", "HH", "mm", "ss") is left as it is.
    static std::string translateDatePattern(std::string_view pattern);
    // A condition of a condition style in the formula language.
    static std::string rewriteCondition(std::string_view condition);
    // One column converted; none when the column cannot be converted, with the reason.
    static qx::Value convertColumn(const qx::Value& column, std::string* reason);

private:
    qx::Value m_name;
    qx::Value m_columns;
    qx::Value m_defaultGroupField;
    qx::Value m_sortDirection;
    qx::Value m_sortField;
    qx::Value m_queryColumns;
    qx::Value m_batchProcessorConfiguration;
    qx::Value m_graphConfigurations;
    bool m_isForPick { false };
    qx::Value m_tempFolderText;
    qx::Value m_formTplName;
    qx::Value m_formTplId;
    qx::Value m_subEntityFormId;
    qx::Value m_dataPickMap;
};
