#pragma once

#include "foundation/QXBaseModel.h"

#include <memory>
#include <vector>

class QXAttachmentsModel;
class QXReportFieldModel;

// One row of a report: its cells built from the template columns and the row's values, the form and
// workflow instances behind it, the record it opens, its cells' link targets and attachments, the
// user's hidden and highlighted columns, its height and its place in the temporary folder.
//
// A row also serves as one picked line of the temporary folder, filled from "Id" and
// "valueForCaptionDic" by the record rule.
class QXReportLineModel : public QXBaseModel, public std::enable_shared_from_this<QXReportLineModel> {
public:
    QXReportLineModel() = default;
    QXReportLineModel(const QXReportLineModel&) = delete;
    QXReportLineModel& operator=(const QXReportLineModel&) = delete;

    using FieldPrototypes = std::vector<std::shared_ptr<const QXReportFieldModel>>;

    // Builds a row from the template columns and the row dictionary (keyed by field map or header,
    // plus "dataObjs"), with the maps of hidden and highlighted columns keyed by field map. The
    // processor that built a row applies its hide and highlight choices to it.
    static std::shared_ptr<QXReportLineModel> initWithColumns(const qx::Value& columns, const qx::Value& values,
        const qx::Value& hiddenMap, const qx::Value& highlightedMap);
    // The same from cells already built from the columns, which each row copies: a page of rows
    // reads the column dictionaries once instead of once per row.
    static FieldPrototypes fieldPrototypesWithColumns(const qx::Value& columns);
    static std::shared_ptr<QXReportLineModel> initWithFieldPrototypes(const FieldPrototypes&, const qx::Value& values,
        const qx::Value& hiddenMap, const qx::Value& highlightedMap);

    const std::vector<std::shared_ptr<QXReportFieldModel>>& reportFields() const { return m_reportFields; }
    // The instance the row opens, read from the row's instances when first asked for.
    const qx::Value& defaultDataObj() const;
    const std::shared_ptr<QXAttachmentsModel>& firstImage() const { return m_firstImage; }
    const std::vector<std::shared_ptr<QXAttachmentsModel>>& allImages() const { return m_allImages; }
    bool isFrozen() const { return m_isFrozen; }
    void setIsFrozen(bool value) { m_isFrozen = value; }
    double height() const { return m_height; }
    double lineHeight() const { return m_lineHeight; }
    int64_t visibleLineNum() const { return m_visibleLineNum; }
    bool isForPick() const { return m_isForPick; }
    void setIsForPick(bool value) { m_isForPick = value; }
    const qx::Value& Id() const { return m_Id; }
    void setId(qx::Value value) { m_Id = std::move(value); }
    const qx::Value& tempFolderName() const { return m_tempFolderName; }
    void setTempFolderName(qx::Value value) { m_tempFolderName = std::move(value); }
    const qx::Value& dataObjs() const { return m_dataObjs; }
    const qx::Value& valueForCaptionDic() const { return m_valueForCaptionDic; }
    // Builds the map caption -> display value from a map header -> caption; none leaves it as it is.
    void setValueForCaptionDic(const qx::Value& captionForHeader);
    // The maps are made from the cells on first use: most rows of a page are never asked for them.
    const qx::Value& valueForFieldMapDic() const;
    const qx::Value& valueForHeaderDic() const;

    // Sets every cell's link from its column's data link settings and the row's instances.
    void addDataLinkTargetForReportFieldsWithDataObjs(const qx::Value& dataObjs) const;
    // Reads the row's instances and tells each linked cell whether its link leads anywhere, once:
    // a page holds thousands of rows and a screen asks for the links of the few it shows. The
    // targets themselves are worked out when a cell is asked for its target (a tap), so a row
    // that was only shown holds no copies of its instances.
    void resolveDataLinks() const;
    // The target of a cell's data link from the row's instances, or none.
    qx::Value linkTargetForField(const QXReportFieldModel&) const;
    // The hide and highlight choices (maps keyed by field map).
    void hideStatusChange(const qx::Value& hiddenMap);
    void highlightStatusChange(const qx::Value& highlightedMap);

    const QXModelFieldTable& fieldTable() const override;

private:
    void build(const FieldPrototypes&, const qx::Value& values, const qx::Value& hiddenMap, const qx::Value& highlightedMap);
    void computeHeight();
    void linkFields(const qx::Value& dataObjs) const;
    qx::Value linkTarget(const QXReportFieldModel&, const qx::Value& dataObjs) const;
    void fetchAttachments(const std::shared_ptr<QXReportFieldModel>&, const qx::Value& rawValue, const qx::Value& dataObjs);
    void attachmentsArrived(const std::shared_ptr<QXReportFieldModel>&, const qx::Value& list);

    std::vector<std::shared_ptr<QXReportFieldModel>> m_reportFields;
    mutable qx::Value m_defaultDataObj;
    mutable bool m_defaultDataObjPending { false };
    mutable bool m_dataLinksPending { false };
    std::shared_ptr<QXAttachmentsModel> m_firstImage;
    std::vector<std::shared_ptr<QXAttachmentsModel>> m_allImages;
    bool m_isFrozen { false };
    double m_height { 0 };
    double m_lineHeight { 0 };
    int64_t m_visibleLineNum { 0 };
    bool m_isForPick { false };
    qx::Value m_Id;
    qx::Value m_tempFolderName;
    qx::Value m_dataObjs;
    qx::Value m_valueForCaptionDic;
    void makeValueMaps() const;
    // A cell's display value by header, else by field map; none when no cell has one.
    qx::Value displayValueForKey(const std::string& key) const;

    mutable qx::Value m_valueForFieldMapDic;
    mutable qx::Value m_valueForHeaderDic;
};
