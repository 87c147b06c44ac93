#pragma once

#include "form/ui/cells/QXBaseFormFieldTableViewCell.h"
#include "platform/base/NotificationCenter.h"
#include "platform/media/ZBarReaderDelegate.h"
#include "platform/ui/PopupMenu.h"

#include <memory>
#include <vector>

class QXLabel;
class QXSubFormContentView;
namespace qx {
class Button;
class View;
class ViewController;
}

// The cell of a list field: a bar with the caption, the line count and four buttons (new line,
// batch delete, summaries, more), then the cards of the first twenty kept lines and "查看全部" for
// the rest. While the form table scrolls, the bar stays pinned at the table's top as long as part
// of the cell is in view. Batch scanning reads one code per new line until the user cancels the
// reader.
class QXFormListFieldCell : public QXBaseFormFieldTableViewCell, public qx::ZBarReaderDelegate {
public:
    static constexpr int pinnedBarTag = 1111;
    static constexpr int loadAllTag = 4;
    static constexpr size_t maximumCards = 20;
    static constexpr double barHeight = 60;

    QXFormListFieldCell(qx::TableViewCellStyle, std::string reuseIdentifier);
    ~QXFormListFieldCell() override;

    std::string className() const override { return "QXFormListFieldCell"; }

    void setFieldModel(const std::shared_ptr<QXFormFieldCellModel>&) override;
    void refreshWithFieldModel(const std::shared_ptr<QXFormFieldCellModel>&) override;

    void onButtonClicked(qx::Button&);
    void scanInput();
    void pickDataFromeReport();
    void onTableViewScrolling();

    void imagePickerControllerDidFinishPickingMediaWithInfo(qx::ViewController& reader, const qx::ZBarReaderInfo&) override;
    void imagePickerControllerDidCancel(qx::ViewController& reader) override;

    // Parts and state, for hosts and tests.
    bool isScaning() const { return m_isScaning; }
    std::shared_ptr<qx::View> headContentView();
    std::shared_ptr<QXLabel> titleLabel();
    std::shared_ptr<QXLabel> subTitleLabel();
    std::shared_ptr<qx::Button> loadAllButton();
    const std::vector<std::shared_ptr<qx::Button>>& buttons() const { return m_buttons; }
    const std::vector<std::shared_ptr<QXSubFormContentView>>& subFormContentViews() const { return m_subFormContentViews; }
    const std::vector<qx::PopupMenuItem>& menuItems() const { return m_menuItems; }
    // The view that holds the form table, into which the bar moves while it is pinned.
    std::shared_ptr<qx::View> formDataRender() const;

private:
    void buildBar();
    void openReader();
    bool scannedLineScreenClosed() const;
    void resetScanning();

    bool m_isScaning { false };
    // The reader opens again once, when the screen of the line just scanned has closed; and only
    // for the field that started the scanning.
    bool m_reopenPending { false };
    std::weak_ptr<QXFormFieldCellModel> m_scanningField;
    std::weak_ptr<qx::ViewController> m_scannedLineScreen;
    std::shared_ptr<qx::View> m_headContentView;
    std::shared_ptr<QXLabel> m_titleLabel;
    std::shared_ptr<QXLabel> m_subTitleLabel;
    std::shared_ptr<qx::Button> m_loadAllButton;
    std::vector<std::shared_ptr<qx::Button>> m_buttons;
    std::vector<std::shared_ptr<QXSubFormContentView>> m_subFormContentViews;
    std::vector<qx::PopupMenuItem> m_menuItems;
    qx::Subscription m_scrollObserver;
};
