#pragma once

#include "platform/base/Subscription.h"
#include "platform/base/Value.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {
class Button;
class TapGestureRecognizer;
class TextField;
class View;
}
class QXArticleListCellModel;
class QXSearchHeaderView;

// The news and announcements addressed to the user, newest first, 15 a page, with a title search.
// Opening an article marks its row read. A search shows its answer in place of the list until the
// user goes back to the list; whether an answer is a search answer or a page of the list is decided
// by what its request asked for, never by what was loaded when it arrived.
class QXArticleListViewController : public qx::ViewController, public qx::TextFieldDelegate {
public:
    static constexpr const char* reuseIdentifier = "reusearticleListCell";
    static constexpr int64_t pageSize = 15;
    // The alert's title when the server refuses a page or a search; its message is the server's.
    static constexpr const char* loadFailedTitle = "公告加载失败";
    static constexpr double animationDuration = 0.4;

    // What the search button does; its tag.
    enum SearchButtonAction {
        SearchButtonQuery = 0,
        SearchButtonEndSearch = 1,
        SearchButtonBackToList = 2,
    };

    QXArticleListViewController();
    ~QXArticleListViewController() override;

    std::string className() const override { return "QXArticleListViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // One list request: a page of the full list without conditions, a title search with them.
    void loadArticleListDataWithQuerykey(const std::optional<qx::Value>& conditions);
    // The title search condition for the search field's text.
    qx::Value getQuerykeyArray() const;
    static std::vector<std::shared_ptr<QXArticleListCellModel>> getArticleListCellModelWithArry(const qx::Value& data);
    void updateMessageStatus();
    void addRefeshHeader();
    void removeRefreshHeader();

    void beginSearch();
    void endSearch();
    void commonQuery();
    void searchBarDidChange();
    void onSearchButtonClicked(qx::Button&);

    bool textFieldShouldBeginEditing(qx::TextField&) override;
    bool textFieldShouldEndEditing(qx::TextField&) override;
    bool textFieldShouldReturn(qx::TextField&) override;
    bool textFieldShouldChangeCharactersInRange(qx::TextField&, qx::TextRange, const std::string& replacement) override;

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;

    const std::vector<std::shared_ptr<QXArticleListCellModel>>& articles() const { return m_articles; }
    const std::optional<std::vector<std::shared_ptr<QXArticleListCellModel>>>& searchResultArray() const { return m_searchResultArray; }
    // The rows on show: the search answer while there is one, else the full list.
    const std::vector<std::shared_ptr<QXArticleListCellModel>>& shownArticles() const;
    int64_t dataCount() const { return m_dataCount; }
    int64_t total() const { return m_total; }
    bool searchDone() const { return m_searchDone; }
    bool isHaveLoad() const { return m_isHaveLoad; }
    bool isSearching() const;

    std::shared_ptr<QXSearchHeaderView> searchHeader();

private:
    void setSearchButton(const std::string& title, SearchButtonAction);
    void backToFullList();
    void updateFooter();
    void endRefreshing();

    std::vector<std::shared_ptr<QXArticleListCellModel>> m_articles;
    std::optional<std::vector<std::shared_ptr<QXArticleListCellModel>>> m_searchResultArray;
    int64_t m_dataCount { 0 };
    int64_t m_total { 0 };
    bool m_searchDone { false };
    bool m_isHaveLoad { false };
    std::shared_ptr<QXSearchHeaderView> m_searchHeader;
    qx::Subscription m_textObserver;
};
