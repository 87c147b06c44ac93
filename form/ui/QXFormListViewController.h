#pragma once

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qx {
class Button;
class TapGestureRecognizer;
class TextField;
class View;
}
class QXFormDataProcessor;
class QXFormListCellModel;

// The instance list of one form template, newest first, fifteen at a time: pull down to reload, pull
// up for more, search by title, the advanced query, create, open, delete several at once, follow the
// template. The same screen chooses one instance for another screen (choose mode), lists only
// temporary or only submitted instances (fixed conditions), and opens straight into delete mode.
// Its opener sets the title and the fields below before showing it.
class QXFormListViewController : public qx::ViewController, public qx::TextFieldDelegate {
public:
    // What the search button does; the button keeps its role in its tag.
    enum SearchButtonRole : int64_t {
        SearchButtonHighQuery = 0,
        SearchButtonCancel = 1,
        SearchButtonQuery = 2,
        SearchButtonBack = 3,
    };
    static constexpr const char* reuseIdentifier = "reuseFormListCell";
    static constexpr double searchStripHeight = 44;
    static constexpr double deleteBarHeight = 44;
    static constexpr double slideDuration = 0.4;

    QXFormListViewController();
    ~QXFormListViewController() override;

    std::string className() const override { return "QXFormListViewController"; }

    const qx::Value& formTplId() const { return m_formTplId; }
    void setFormTplId(qx::Value value) { m_formTplId = std::move(value); }
    // Conditions sent with every list and search request (a list of ListQueryCondition dictionaries).
    const qx::Value& defaultQueryKey() const { return m_defaultQueryKey; }
    void setDefaultQueryKey(qx::Value value) { m_defaultQueryKey = std::move(value); }
    // Opened to choose an instance: the list closes itself and hands the chosen row to the block.
    bool isForChoose() const { return m_isForChoose; }
    void setIsForChoose(bool value) { m_isForChoose = value; }
    using ChooseDoneBlock = std::function<void(const std::shared_ptr<QXFormListCellModel>&)>;
    const ChooseDoneBlock& chooseDoneBlock() const { return m_chooseDoneBlock; }
    void setChooseDoneBlock(ChooseDoneBlock block) { m_chooseDoneBlock = std::move(block); }
    // The list enters delete mode as soon as its first page is shown.
    bool isForDelete() const { return m_isForDelete; }
    void setIsForDelete(bool value) { m_isForDelete = value; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // Made on first use with the template id and the fixed conditions.
    std::shared_ptr<QXFormDataProcessor> dataProcessor();

    // The rows shown now: the search results while searchDone, else the pages loaded so far.
    const std::vector<std::shared_ptr<QXFormListCellModel>>& shownRows();
    const std::vector<std::shared_ptr<QXFormListCellModel>>& dataSourceRows();
    const std::vector<std::shared_ptr<QXFormListCellModel>>& listSearchResultRows();
    bool searchDone() const { return m_searchDone; }
    bool haveLoadData() const { return m_haveLoadData; }
    bool isDeleting() const { return m_isDeleting; }
    const std::vector<std::shared_ptr<QXFormListCellModel>>& selectedListModelArray() const { return m_selectedListModelArray; }
    const std::vector<qx::PopupMenuItem>& menuItems() const { return m_menuItems; }

    // Actions.
    void moreAction();
    void createNewForm();
    void editCurrentFormList();
    void endDeleting();
    void deleteButtonClicked();
    void addFocus();
    void removeFocus();
    void beginSearch();
    void endSearch();
    void searchButtonClicked();
    void commonQuery();
    void highQuery();
    void openFormWithListModel(const std::shared_ptr<QXFormListCellModel>&);

    // Parts, for hosts and tests.
    std::shared_ptr<qx::View> tableHeaderView() const { return m_tableHeaderView; }
    std::shared_ptr<qx::View> searchContentView() const { return m_searchContentView; }
    std::shared_ptr<qx::TextField> searchBar() const { return m_searchBar; }
    std::shared_ptr<qx::Button> searchButton() const { return m_searchButton; }
    std::shared_ptr<qx::View> deleteContentView() const { return m_deleteContentView; }
    std::shared_ptr<qx::Button> deleteButton() const { return m_deleteButton; }
    std::shared_ptr<qx::Button> cancelDeleteButton() const { return m_cancelDeleteButton; }
    std::shared_ptr<qx::View> searchCover() const { return m_searchCover; }

    // Table.
    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidDeselectRow(qx::TableView&, const qx::IndexPath&) override;

    // Search field.
    bool textFieldShouldBeginEditing(qx::TextField&) override;
    bool textFieldShouldChangeCharactersInRange(qx::TextField&, qx::TextRange, const std::string& replacement) override;
    bool textFieldShouldReturn(qx::TextField&) override;

private:
    void createUI();
    void buildSearchStrip();
    void buildDeleteBar();
    void setSearchButtonRole(SearchButtonRole, const std::string& title);
    void installPullDown();
    void applyFooterRule();
    void reloadTable();
    void searchTextChanged();
    void whenSearchDone(const std::string& backTitle);
    void backToPages();
    void runSearch(const qx::Value& conditions, const std::string& backTitle);
    void setFocusItemFollowed(bool followed);
    void refreshDeleteButtonTitle();
    void removeFromSearchResults(const std::shared_ptr<QXFormListCellModel>&);
    void syncRecords();
    qx::View* menuHost();

    qx::Value m_formTplId;
    qx::Value m_defaultQueryKey;
    bool m_isForChoose { false };
    ChooseDoneBlock m_chooseDoneBlock;
    bool m_isForDelete { false };

    std::shared_ptr<QXFormDataProcessor> m_dataProcessor;
    // The row records of the processor's two lists, kept in step with them: the processor keeps the
    // server's rows, and these records carry what the screen adds (read marks, portraits).
    qx::Value m_pageSource;
    qx::Value m_searchSource;
    std::vector<std::shared_ptr<QXFormListCellModel>> m_pageRows;
    std::vector<std::shared_ptr<QXFormListCellModel>> m_searchRows;

    bool m_searchDone { false };
    bool m_haveLoadData { false };
    bool m_isDeleting { false };
    bool m_uiBuilt { false };
    bool m_hasAppeared { false };
    bool m_searching { false };
    std::vector<std::shared_ptr<QXFormListCellModel>> m_selectedListModelArray;
    std::vector<qx::PopupMenuItem> m_menuItems;
    qx::PopupMenuItem m_focusItem;

    std::shared_ptr<qx::View> m_tableHeaderView;
    std::shared_ptr<qx::View> m_searchContentView;
    std::shared_ptr<qx::TextField> m_searchBar;
    std::shared_ptr<qx::Button> m_searchButton;
    std::shared_ptr<qx::View> m_deleteContentView;
    std::shared_ptr<qx::Button> m_deleteButton;
    std::shared_ptr<qx::Button> m_cancelDeleteButton;
    std::shared_ptr<qx::View> m_searchCover;
    std::shared_ptr<qx::TapGestureRecognizer> m_tap;
    qx::Subscription m_textObserver;
};
