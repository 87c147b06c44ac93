#pragma once

#include "platform/base/Subscription.h"
#include "platform/base/Value.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qx {
class Button;
class TapGestureRecognizer;
class TextField;
class View;
}
struct QXPopMenuItem;
class QXSearchHeaderView;
class QXWFDataProcessor;
class QXWFListCellModel;

// The instance list of one workflow template, newest first, a page of 15 at a time: a title search,
// the advanced query, batch delete, following the template, and the way into the instance screen
// for opening an instance or starting a new one. Every data operation goes through the screen's own
// workflow processor, which the instance screens opened from it share.
//
// Its opener sets the title, `WFTplId` and, if wanted, `defaultQueryKey` and `isForDelete` before the
// view loads; the processor is made with the first two while the view loads.
class QXWFListViewController : public qx::ViewController, public qx::TextFieldDelegate {
public:
    static constexpr const char* reuseIdentifier = "QXWFListTableViewCell";
    static constexpr double animationDuration = 0.4;

    // The states of the search button, kept in its tag.
    enum SearchButtonState : int64_t {
        SearchButtonHighQuery = 0,
        SearchButtonCancel = 1,
        SearchButtonQuery = 2,
        SearchButtonBack = 3,
    };

    QXWFListViewController();
    ~QXWFListViewController() override;

    std::string className() const override { return "QXWFListViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    const qx::Value& WFTplId() const { return m_WFTplId; }
    void setWFTplId(qx::Value value) { m_WFTplId = std::move(value); }
    const qx::Value& defaultQueryKey() const { return m_defaultQueryKey; }
    void setDefaultQueryKey(qx::Value value) { m_defaultQueryKey = std::move(value); }
    bool isForDelete() const { return m_isForDelete; }
    void setIsForDelete(bool value) { m_isForDelete = value; }
    bool haveLoadData() const { return m_haveLoadData; }
    bool searchDone() const { return m_searchDone; }

    std::shared_ptr<QXWFDataProcessor> dataProcessor();
    // What the table shows: the search results while `searchDone`, else the paged list.
    const std::vector<std::shared_ptr<QXWFListCellModel>>& shownList();
    const std::vector<std::shared_ptr<QXWFListCellModel>>& selectedListModelArray() const { return m_selectedListModelArray; }
    const std::vector<std::shared_ptr<QXPopMenuItem>>& menuItems() const { return m_menuItems; }

    std::shared_ptr<QXSearchHeaderView> searchHeader();
    std::shared_ptr<qx::View> deleteContentView();
    std::shared_ptr<qx::Button> deleteButton();
    std::shared_ptr<QXPopMenuItem> focusItem();
    std::shared_ptr<qx::View> searchOverlay() const;

    void moreAction(qx::Button&);
    void createNewWF(qx::Button&);
    void editCurrentWF();
    void endDeleting();
    void onDeleteButtonClicked();
    void onCancelButtonClicked();
    // Sends the delete of the chosen rows, as the confirmation's "确定" does.
    void deleteSelectedItems();
    void addFocus();
    void removeFocus();
    void searchButtonClicked(qx::Button&);
    void beginSearch();
    void endSearch();
    void commonQuery();
    void highQuery();
    // Searches with conditions the advanced query handed back; an empty list does nothing.
    void searchWithQueryConditions(const qx::Value& conditions);
    void whenSearchDone();
    void searchBarDidChange();
    void reloadWFListData();
    void isNeedFooter();
    void addRefeshHeader();
    void createUI();

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidDeselectRow(qx::TableView&, const qx::IndexPath&) override;

    bool textFieldShouldBeginEditing(qx::TextField&) override;
    bool textFieldShouldEndEditing(qx::TextField&) override;
    bool textFieldShouldReturn(qx::TextField&) override;

private:
    void setFocused(bool focused);
    void setSearchButton(const std::string& title, SearchButtonState);
    void updateDeleteButtonTitle();
    // Shows the instance screen: pushed on this screen's stack, or presented inside a navigation
    // controller of its own when the list itself was presented without one.
    void showInstanceScreen(std::shared_ptr<qx::ViewController>);

    bool m_isForDelete { false };
    bool m_haveLoadData { false };
    bool m_searchDone { false };
    bool m_uiCreated { false };
    qx::Value m_WFTplId;
    qx::Value m_defaultQueryKey;
    std::shared_ptr<QXWFDataProcessor> m_dataProcessor;
    std::vector<std::shared_ptr<QXWFListCellModel>> m_selectedListModelArray;
    std::vector<std::shared_ptr<QXPopMenuItem>> m_menuItems;
    std::shared_ptr<QXSearchHeaderView> m_searchHeader;
    std::shared_ptr<qx::View> m_deleteContentView;
    std::shared_ptr<qx::Button> m_deleteButton;
    std::shared_ptr<QXPopMenuItem> m_focusItem;
    std::shared_ptr<qx::Button> m_moreButton;
    qx::Subscription m_commentObserver;
    qx::Subscription m_textObserver;
};
