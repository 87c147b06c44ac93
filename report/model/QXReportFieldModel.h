#pragma once

#include "foundation/QXBaseModel.h"

#include <memory>
#include <vector>

class QXAttachmentsModel;
class QXReportLineModel;

// One cell of a report: one column in one row. Setting its value forms the text the row shows
// (numbers, dates, workflow status) and derives its look from the column style and its condition
// styles, which are evaluated in the formula language.
class QXReportFieldModel : public QXBaseModel {
public:
    static constexpr const char* pictureMarker = "@@QX-FILE-IMG@@";
    static constexpr const char* attachmentMarker = "@@QX-FILE-NORMAL@@";

    // Fills the column fields, then marks the cell shown; a picture or attachment cell starts with an
    // empty list as its value.
    void initWithDicData(const qx::Value& dic) override;

    const qx::Value& Id() const { return m_column->Id; }
    const qx::Value& header() const { return m_column->header; }
    const qx::Value& fieldMap() const { return m_column->fieldMap; }
    const qx::Value& dataType() const { return m_column->dataType; }
    const qx::Value& tailDigits() const { return m_column->tailDigits; }
    const qx::Value& isDate() const { return m_column->isDate; }
    const qx::Value& timeZone() const { return m_column->timeZone; }
    const qx::Value& isPicture() const { return m_column->isPicture; }
    const qx::Value& isAttachment() const { return m_column->isAttachment; }
    const qx::Value& WFTplId() const { return m_column->WFTplId; }
    const qx::Value& formId() const { return m_column->formId; }
    const qx::Value& isOperator() const { return m_column->isOperator; }
    const qx::Value& isOperateTime() const { return m_column->isOperateTime; }
    const qx::Value& dataFormat() const { return m_column->dataFormat; }
    const qx::Value& dataLink() const { return m_column->dataLink; }
    const qx::Value& columnStyle() const { return m_column->columnStyle; }
    // Keeps the style and takes the column's own italic, underline and colour from it.
    void setColumnStyle(const qx::Value&);

    const qx::Value& value() const { return m_value; }
    // Formats the raw value and keeps the result (see the steps in the source).
    void setValue(const qx::Value& rawValue);
    // The value as the report gave it, before formatting. The shown value only shows: "3,109" or
    // "¥1,000.50" read back as a number would be 3 or 1, so whatever carries a row's values on
    // (the temporary folder, a form filled from it) takes them from here.
    const qx::Value& rawValue() const { return m_rawValue; }
    // Whether the column formats its values as numbers.
    bool isNumeric() const;

    const std::vector<std::shared_ptr<QXAttachmentsModel>>& attachmentsList() const { return m_attachmentsList; }
    // Replaces the attachments by records built from the list of attachment dictionaries.
    void setAttachmentsList(const qx::Value& list);
    // Adds the records of one more answer, for a cell whose files come from several instances.
    void appendAttachmentsList(const std::vector<std::shared_ptr<QXAttachmentsModel>>& records);

    bool isHidden() const { return m_isHidden; }
    void setIsHidden(bool value) { m_isHidden = value; }
    bool isHighlight() const { return m_isHighlight; }
    void setIsHighlight(bool value) { m_isHighlight = value; }
    bool italic() const { return m_italic; }
    void setItalic(bool value) { m_italic = value; }
    bool fontUnderline() const { return m_fontUnderline; }
    void setFontUnderline(bool value) { m_fontUnderline = value; }
    const qx::Value& fontColor() const { return m_fontColor; }
    void setFontColor(qx::Value value) { m_fontColor = std::move(value); }
    // The data link, which the row sets from the row's instances when it is first asked for.
    bool enableDataLink() const;
    void setEnableDataLink(bool value) { m_enableDataLink = value; }
    const qx::Value& linkTargetObj() const;
    void setLinkTargetObj(qx::Value value) { m_linkTargetObj = std::move(value); }
    // The row that works out this cell's data link: whether it leads anywhere when first asked,
    // its target when that is asked for. None for a cell whose link was set outright.
    void setPendingLinkRow(std::weak_ptr<const QXReportLineModel> row) { m_pendingLinkRow = std::move(row); }

    bool isFileColumn() const { return m_column->isPicture.boolValue() || m_column->isAttachment.boolValue(); }
    // The text the row shows: the value between the format's prefix and suffix.
    std::string displayText() const;

    const QXModelFieldTable& fieldTable() const override;

private:
    // What the column fields say about formatting, read once per column: the cells of a column
    // are copies of one cell, so they share it until a column field of theirs changes.
    struct Format;
    const Format& format() const;
    void applyConditionStyles(const Format&, const std::string& text);
    std::string formatDate(const Format&, const std::string& text) const;
    std::string formatStatus(const qx::Value& value);
    void resolvePendingLink() const;

    // The fields read from the column, shared by the cells copied from one cell and copied before
    // one of them changes: a page holds thousands of cells of a few columns.
    struct Column {
        qx::Value Id;
        qx::Value header;
        qx::Value fieldMap;
        qx::Value dataType;
        qx::Value tailDigits;
        qx::Value isDate;
        qx::Value timeZone;
        qx::Value isPicture;
        qx::Value isAttachment;
        qx::Value WFTplId;
        qx::Value formId;
        qx::Value isOperator;
        qx::Value isOperateTime;
        qx::Value dataFormat;
        qx::Value dataLink;
        qx::Value columnStyle;
        mutable std::shared_ptr<const Format> format;
    };
    Column& writableColumn();

    std::shared_ptr<Column> m_column { std::make_shared<Column>() };
    qx::Value m_value;
    qx::Value m_rawValue;
    std::vector<std::shared_ptr<QXAttachmentsModel>> m_attachmentsList;
    bool m_isHidden { false };
    bool m_isHighlight { false };
    bool m_italic { false };
    bool m_fontUnderline { false };
    qx::Value m_fontColor;
    bool m_enableDataLink { false };
    mutable qx::Value m_linkTargetObj;
    // The row that works out this cell's data link when it is first asked for.
    std::weak_ptr<const QXReportLineModel> m_pendingLinkRow;
};
