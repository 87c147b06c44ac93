#pragma once

#include "form/ui/cells/QXFormScanFieldCell.h"
#include "platform/base/Value.h"

#include <memory>
#include <string>

class QXImageView;
class QXTalkerView;
namespace qx {
class ActivityIndicatorView;
class ViewController;
}

// The select list (2), text with an option list (4) and searchable select (13) field: the value in
// the value column with an arrow that opens the option list on the shared input panel (a wheel for
// 2 and 4, a check-box list for 13). A tap on the value opens the same list, or for type 4 a text
// field whose text is kept as pending text when the user touches outside the panel. An empty list
// is loaded first, with the panel busy; searches filter the list by text and pinyin initials, or
// ask the server for lists from its list data source. A field that enables scanning gets a scan
// button that reads a code into the field.
class QXFormSelectFieldCell : public QXFormScanFieldCell {
public:
    QXFormSelectFieldCell(qx::TableViewCellStyle, std::string reuseIdentifier);
    ~QXFormSelectFieldCell() override;

    std::string className() const override { return "QXFormSelectFieldCell"; }

    void refreshWithFieldModel(const std::shared_ptr<QXFormFieldCellModel>&) override;
    void onLabelTouchUpInside();
    void showTalkerViewSelect();
    void showTalkerViewInput();

    std::shared_ptr<QXImageView> showDataImage();
    std::shared_ptr<QXTalkerView> talkerView() const { return m_talkerView.lock(); }

    // The options of a list that hold the search text, in list order, followed by the other options
    // whose pinyin initials hold the initials of the search text.
    static qx::Value filterOptions(const qx::Value& options, const std::string& key, const std::string& search);

    // The busy turn of the option-list load, on the current screen (none while nothing loads).
    std::shared_ptr<qx::ActivityIndicatorView> loadingIndicator() const { return m_loadingIndicator; }

private:
    void ensureTapTarget();
    void installPanelBlocks(QXTalkerView&);
    void startLoadingIndicator();
    void stopLoadingIndicator();
    void openPanelOnLoadedOptions();

    std::weak_ptr<QXTalkerView> m_talkerView;
    std::shared_ptr<QXImageView> m_showDataImage;
    std::shared_ptr<qx::ActivityIndicatorView> m_loadingIndicator;
    bool m_tapTargetSet { false };
};
