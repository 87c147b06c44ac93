#pragma once

#include "form/ui/cells/QXBaseFormFieldTableViewCell.h"
#include "platform/base/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QXImageView;
class QXLabel;
class QXTalkerView;

// The address field (9): eight rows in the value column, one per part of the address value
// "country|province|city|district|detail|postcode|latitude,longitude". The country, province, city
// and district are picked level by level from the region tree resource "Address" (with searches by
// text and pinyin initials) or typed; the detail, postcode and coordinates are typed. A change of a
// region empties the parts below it. The map button opens the address map of the user's map
// service, whose chosen place becomes the whole value while the field may be edited.
class QXFormAddressFieldCell : public QXBaseFormFieldTableViewCell {
public:
    static constexpr int partCount = 8;
    static constexpr int levelCount = 4;

    QXFormAddressFieldCell(qx::TableViewCellStyle, std::string reuseIdentifier);
    ~QXFormAddressFieldCell() override;

    std::string className() const override { return "QXFormAddressFieldCell"; }

    void refreshWithFieldModel(const std::shared_ptr<QXFormFieldCellModel>&) override;
    void onImageViewClicked(QXImageView&);
    void showTalkerViewSelectWithTag(int level);
    void onLabelViewClicked(QXLabel&);
    void showTalkerViewInputWithTag(int part);
    void removeAddressAfterIndex(int part);
    // The children of the first node named `name` in a list of regions, or null.
    static qx::Value findAddressArrayWhitName(const std::string& name, const qx::Value& addressArray);
    void packageAdrressMessage();
    void mapLocate();

    const std::vector<std::shared_ptr<QXLabel>>& labelsArray() const { return m_labelsArray; }
    // Four pull-down buttons, then the map button.
    const std::vector<std::shared_ptr<QXImageView>>& imagesArray() const { return m_imagesArray; }
    // Level lists "address0" to "address4", null where a level has no list.
    const qx::Value& addressDataSourceDic() const { return m_addressDataSourceDic; }
    // Chosen parts "address0" to "address7".
    const qx::Value& selectedAddressDic() const { return m_selectedAddressDic; }
    static const std::vector<std::string>& alertMessageArray();

    // A typed part as it may stand in the value: the separators "|" and "," become their full-width
    // forms, so the text cannot move the parts after it; a coordinate also loses its outer blanks.
    static std::string sanitizedPart(int part, const std::string& typed);

private:
    static std::string key(int index) { return "address" + std::to_string(index); }
    std::string chosen(int part) const;
    void setChosen(int part, const std::string&);
    qx::Value levelList(int level) const;
    void setLevelList(int level, const qx::Value&);
    std::string placeholderOf(int part) const;
    void ensureViews();

    std::weak_ptr<QXTalkerView> m_talkerView;
    std::vector<std::shared_ptr<QXLabel>> m_labelsArray;
    std::vector<std::shared_ptr<QXImageView>> m_imagesArray;
    qx::Value m_addressDataSourceDic;
    qx::Value m_selectedAddressDic;
    qx::Value m_currentDataSource;
    // The whole region tree, read when the cell is made; none when the resource cannot be read.
    qx::Value m_regionTree;
    // The coordinates part of the bound value as it was stored. It is written back unchanged until
    // the user types a coordinate or a region change empties them, so coordinates that cannot be
    // shown are not lost by an edit of another part.
    std::optional<std::string> m_keptCoordinates;
    // The parts of the bound value after the coordinates, with the "|" before each: the cell shows
    // and edits none of them, and writes them back after the coordinates with every edit.
    std::string m_keptFurtherParts;
    bool m_viewsMade { false };
};
