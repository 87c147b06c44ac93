#pragma once

#include "platform/base/NotificationCenter.h"
#include "platform/media/ZBarReaderDelegate.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/ViewController.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class QXFormDataProcessor;
class QXFormFieldCellModel;
class QXSubFormCellModel;
namespace qx {
class Button;
class View;
}

// Every line of one list field, one card per row: open a line, add a line, scan codes into new
// lines, pick lines from a report, delete several lines at once (the kept lines are numbered
// again) and show the summaries. Opened for deletion only (isDeleting), it starts in delete mode,
// offers nothing else and closes when delete mode ends.
class QXSubFormListViewController : public qx::ViewController, public qx::ZBarReaderDelegate {
public:
    static constexpr const char* reuseIdentifier = "reuseSubFormListCell";
    static constexpr double deleteBarHeight = 44;
    static constexpr double summaryButtonHeight = 49;
    static constexpr double slideDuration = 0.4;
    static constexpr double rescanDelay = 0.2;

    QXSubFormListViewController();
    ~QXSubFormListViewController() override;

    std::string className() const override { return "QXSubFormListViewController"; }

    std::shared_ptr<QXFormFieldCellModel> fatherFieldModel() const { return m_fatherFieldModel.lock(); }
    void setFatherFieldModel(const std::shared_ptr<QXFormFieldCellModel>& field) { m_fatherFieldModel = field; }
    std::shared_ptr<QXFormDataProcessor> dataProcessor() const { return m_dataProcessor.lock(); }
    void setDataProcessor(const std::shared_ptr<QXFormDataProcessor>& processor) { m_dataProcessor = processor; }
    bool isDeleting() const { return m_isDeleting; }
    void setIsDeleting(bool value) { m_isDeleting = value; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void reloadTableView();
    void createNewSubForm();
    void showMoreActionMenu();
    void editCurrentSubFormList();
    void endDelete();
    void onDeleteButtonClicked();
    void countButtonClicked();
    void addCountButton();
    void scanInput();
    void pickDataFromeReport();

    // State and parts, for hosts and tests.
    bool inDeleteMode() const { return m_tableEditing; }
    bool isEditing() const { return m_isEditing; }
    bool haveAddCount() const { return m_haveAddCount; }
    bool isScaning() const { return m_isScaning; }
    const std::vector<qx::PopupMenuItem>& menuItems() const { return m_menuItems; }
    const std::vector<std::shared_ptr<QXSubFormCellModel>>& selectedListModelArray() const { return m_selectedListModelArray; }
    const std::shared_ptr<qx::View>& cellDeleteControlView() const { return m_cellDeleteControlView; }
    const std::shared_ptr<qx::Button>& deleteButton() const { return m_deleteButton; }
    const std::shared_ptr<qx::Button>& cancelButton() const { return m_cancelButton; }
    const std::shared_ptr<qx::Button>& editButton() const { return m_editButton; }
    const std::shared_ptr<qx::Button>& createButton() const { return m_createButton; }
    const std::shared_ptr<qx::Button>& summaryButton() const { return m_summaryButton; }

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidDeselectRow(qx::TableView&, const qx::IndexPath&) override;

    void imagePickerControllerDidFinishPickingMediaWithInfo(qx::ViewController& reader, const qx::ZBarReaderInfo&) override;
    void imagePickerControllerDidCancel(qx::ViewController& reader) override;

private:
    void createUI();
    void buildDeleteBar();
    void refreshDeleteButtonTitle();
    void deleteSelectedLines();
    void openLine(const std::shared_ptr<QXSubFormCellModel>&, const std::string& scanValue);
    std::shared_ptr<QXSubFormCellModel> lineAt(long row) const;
    bool hasDefaultValue() const;
    void setTableHeight(double delta);

    std::weak_ptr<QXFormFieldCellModel> m_fatherFieldModel;
    std::weak_ptr<QXFormDataProcessor> m_dataProcessor;
    bool m_isDeleting { false };
    bool m_isEditing { false };
    bool m_haveAddCount { false };
    bool m_isScaning { false };
    // The rows show their selection marks; kept here so that a row made while the bar slides in
    // already shows its mark.
    bool m_tableEditing { false };
    std::vector<qx::PopupMenuItem> m_menuItems;
    std::vector<std::shared_ptr<QXSubFormCellModel>> m_selectedListModelArray;
    std::shared_ptr<qx::View> m_cellDeleteControlView;
    std::shared_ptr<qx::Button> m_deleteButton;
    std::shared_ptr<qx::Button> m_cancelButton;
    std::shared_ptr<qx::Button> m_editButton;
    std::shared_ptr<qx::Button> m_createButton;
    std::shared_ptr<qx::Button> m_summaryButton;
    qx::Subscription m_reloadObserver;
    // One reload waits at a time, however many posts arrive before it runs.
    std::atomic<bool> m_reloadPending { false };
};
