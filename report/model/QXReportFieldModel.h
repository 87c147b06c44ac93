#pragma once

#include "foundation/QXBaseModel.h"

#include <memory>
#include <vector>

class QXAttachmentsModel;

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

    const qx::Value& Id() const { return m_Id; }
    const qx::Value& header() const { return m_header; }
    const qx::Value& fieldMap() const { return m_fieldMap; }
    const qx::Value& dataType() const { return m_dataType; }
    const qx::Value& tailDigits() const { return m_tailDigits; }
    const qx::Value& isDate() const { return m_isDate; }
    const qx::Value& timeZone() const { return m_timeZone; }
    const qx::Value& isPicture() const { return m_isPicture; }
    const qx::Value& isAttachment() const { return m_isAttachment; }
    const qx::Value& WFTplId() const { return m_WFTplId; }
    const qx::Value& formId() const { return m_formId; }
    const qx::Value& isOperator() const { return m_isOperator; }
    const qx::Value& isOperateTime() const { return m_isOperateTime; }
    const qx::Value& dataFormat() const { return m_dataFormat; }
    const qx::Value& dataLink() const { return m_dataLink; }
    const qx::Value& columnStyle() const { return m_columnStyle; }
    // Keeps the style and takes the column's own italic, underline and colour from it.
    void setColumnStyle(const qx::Value&);

    const qx::Value& value() const { return m_value; }
    // Formats the raw value and keeps the result (see the steps in the source).
    void setValue(const qx::Value& rawValue);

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
    bool enableDataLink() const { return m_enableDataLink; }
    void setEnableDataLink(bool value) { m_enableDataLink = value; }
    const qx::Value& linkTargetObj() const { return m_linkTargetObj; }
    void setLinkTargetObj(qx::Value value) { m_linkTargetObj = std::move(value); }

    bool isFileColumn() const { return m_isPicture.boolValue() || m_isAttachment.boolValue(); }
    // The text the row shows: the value between the format's prefix and suffix.
    std::string displayText() const;

    const QXModelFieldTable& fieldTable() const override;

private:
    bool isStatusColumn() const;
    void applyConditionStyles(const std::string& text);
    std::string formatDate(const std::string& text) const;
    std::string formatStatus(const qx::Value& value);

    qx::Value m_Id;
    qx::Value m_header;
    qx::Value m_fieldMap;
    qx::Value m_dataType;
    qx::Value m_tailDigits;
    qx::Value m_isDate;
    qx::Value m_timeZone;
    qx::Value m_isPicture;
    qx::Value m_isAttachment;
    qx::Value m_WFTplId;
    qx::Value m_formId;
    qx::Value m_isOperator;
    qx::Value m_isOperateTime;
    qx::Value m_dataFormat;
    qx::Value m_dataLink;
    qx::Value m_columnStyle;
    qx::Value m_value;
    std::vector<std::shared_ptr<QXAttachmentsModel>> m_attachmentsList;
    bool m_isHidden { false };
    bool m_isHighlight { false };
    bool m_italic { false };
    bool m_fontUnderline { false };
    qx::Value m_fontColor;
    bool m_enableDataLink { false };
    qx::Value m_linkTargetObj;
};
