/*
 * Shows the articles page by page and lets the user search them by title, the results standing in
 * for the list without replacing it. One loader serves the first page, further pages and searches;
 * its answer fills either the full list with its count and total, or the separate search result.
 * The table methods read whichever of the two is on show through a single accessor. The search
 * button carries its current action as its tag, and each step of a search updates it, while the
 * pull header and the footer are taken away for results and put back with the full list.
 */
#include "me/QXArticleListViewController.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXNavigationController.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXSearchHeaderView.h"
#include "foundation/QXTableRefresh.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "me/QXArticleContentViewController.h"
#include "me/QXArticleListCellModel.h"
#include "me/QXArticleListTableViewCell.h"
#include "net/QXFailureAlert.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Font.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/services/StatusBar.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

#include <algorithm>

using namespace qx;

namespace {

double screenWidth() { return Screen::mainScreen().size().width; }

} // namespace

QXArticleListViewController::QXArticleListViewController() = default;
QXArticleListViewController::~QXArticleListViewController() = default;

void QXArticleListViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::whiteColor());
    auto bar = ownBarWithTable(*this);
    // Until the first successful answer this stays false, which keeps the table from showing the
    // empty notice while the list is still loading.
    m_isHaveLoad = false;
    m_searchDone = false;
    m_dataCount = 0;
    if (auto table = tableView(*this)) {
        table->setSeparatorInset(EdgeInsets { 0, 55, 0, 0 });
        table->setTableHeaderView(searchHeader());
    }
    addRefeshHeader();
    if (bar)
        bar->showProgress();
    loadArticleListDataWithQuerykey(std::nullopt);
}

void QXArticleListViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // An article read on its page shows as read on return.
    if (auto table = tableView(*this))
        table->reloadData();
}

// The list.

std::vector<std::shared_ptr<QXArticleListCellModel>> QXArticleListViewController::getArticleListCellModelWithArry(const Value& data)
{
    std::vector<std::shared_ptr<QXArticleListCellModel>> items;
    // Data that is no array gives an empty list, and elements that are no dictionaries are
    // skipped.
    if (!data.isArray())
        return items;
    for (auto& element : data.items()) {
        if (element.isDictionary())
            items.push_back(QXBaseModel::modelWithDicData<QXArticleListCellModel>(element));
    }
    return items;
}

Value QXArticleListViewController::getQuerykeyArray() const
{
    std::string text = m_searchHeader ? m_searchHeader->searchBar()->text() : std::string();
    // A list with a single condition, on the title. The loader sends it as JSON text.
    return Value::array({ Value::dictionary({ { "id", "title" }, { "value1", text }, { "value2", "" } }) });
}

// Without conditions this loads the page that starts at m_dataCount: 0 asks for the first page,
// which replaces the list, and with 20 rows held the request starts at 20 and its rows are
// appended. With conditions it is a search from the start, even if the conditions are empty.
void QXArticleListViewController::loadArticleListDataWithQuerykey(const std::optional<Value>& conditions)
{
    bool isSearch = conditions.has_value();
    int64_t start = isSearch ? 0 : std::max<int64_t>(m_dataCount, 0);
    // A search asks for every match at once. The last total of the list bounds it, but never below
    // a page: before the list has answered (or when it was empty) the total is 0, and a limit of 0
    // would find nothing.
    int64_t limit = isSearch ? std::max({ m_total, m_dataCount, pageSize }) : pageSize;
    Value params = Value::dictionary({ { "action", "getListArticle" }, { "queryKey", isSearch ? Value(conditions->toJSON()) : Value("") },
        { "start", std::to_string(start) }, { "limit", std::to_string(limit) }, { "sort", "CreateTime" }, { "dir", "DESC" },
        { "toBeApproved", "false" }, { "onlyToMe", "true" } });
    // The callback captures isSearch and start by value, so an answer is handled by what was asked
    // and not by what m_dataCount has become since.
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        qx::weakLambda(this, [isSearch, start](QXArticleListViewController& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            // A refusal is this screen's to show; a lost connection or an unreadable answer the sender's.
            if (!outcome.success()) {
                // A failed load stops the progress signs but leaves the rows on show and the
                // search result as they were.
                self.endRefreshing();
                QXFailureAlert::showUnlessTold(loadFailedTitle, outcome);
                return;
            }
            const auto& envelope = answer.envelope;
            auto items = getArticleListCellModelWithArry(envelope->data());
            auto table = tableView(self);
            // Cleared for an answer of the full list; the search branch sets it again before
            // endSearch, which reads it to choose the button's title and action.
            self.m_searchDone = false;
            if (isSearch) {
                // A search answer never touches the full list, its count or its total.
                self.m_searchDone = true;
                self.m_searchResultArray = std::move(items);
                self.endSearch();
            } else if (start != 0) {
                // A further page goes behind the rows already held, whose models keep their read
                // marks.
                self.m_articles.insert(self.m_articles.end(), items.begin(), items.end());
                if (table)
                    QXTableRefresh::endFooterRefreshing(*table);
            } else {
                self.m_articles = std::move(items);
                if (auto bar = customNavigationBar(self))
                    bar->hideProgress();
                if (table)
                    QXTableRefresh::endHeaderRefreshing(*table);
            }
            if (!isSearch) {
                // Count and total must both be set before updateFooter, which compares them to
                // decide whether more pages remain.
                self.m_dataCount = static_cast<int64_t>(self.m_articles.size());
                self.m_total = envelope->total().integerValue();
                self.updateFooter();
            } else if (table) {
                // Search results come in one answer, so there is no further page to offer.
                QXTableRefresh::setRefreshFooter(*table, nullptr);
            }
            // Set before the reload, because the row count method reads it to decide on the empty
            // notice.
            self.m_isHaveLoad = true;
            if (table)
                table->reloadData();
            self.updateMessageStatus();
        }));
}

void QXArticleListViewController::endRefreshing()
{
    // Whatever the load was, first page, next page or search, nothing shows it still coming.
    if (auto bar = customNavigationBar(*this))
        bar->hideProgress();
    if (auto table = tableView(*this)) {
        QXTableRefresh::endHeaderRefreshing(*table);
        QXTableRefresh::endFooterRefreshing(*table);
    }
}

void QXArticleListViewController::updateFooter()
{
    auto table = tableView(*this);
    if (!table)
        return;
    // With 20 rows of 45 the footer stays and loads the next page from 20; once the count reaches
    // the total it is removed, as it is for an empty list.
    if (m_dataCount < m_total)
        QXTableRefresh::setRefreshFooter(*table, qx::weakLambda(this, [](QXArticleListViewController& self) { self.loadArticleListDataWithQuerykey(std::nullopt); }));
    else
        QXTableRefresh::setRefreshFooter(*table, nullptr);
}

void QXArticleListViewController::updateMessageStatus()
{
    QXInternetConnecter::sendWithoutAwaitingAnswer(QXInternetConnecter::sessionDataEndpoint(),
        Value::dictionary({ { "action", "updateMessageStatusByType" }, { "type", "3" } }));
}

void QXArticleListViewController::addRefeshHeader()
{
    if (auto table = tableView(*this)) {
        QXTableRefresh::addRefreshHeader(*table, qx::weakLambda(this, [](QXArticleListViewController& self) {
            // Starting again from 0 makes the loader fetch the first page and replace the list
            // instead of appending to it.
            self.m_dataCount = 0;
            self.loadArticleListDataWithQuerykey(std::nullopt);
        }));
    }
}

// Used while a search is on: a pull there would load the full list and not the results.
void QXArticleListViewController::removeRefreshHeader()
{
    if (auto table = tableView(*this))
        table->setRefreshHeader(nullptr);
}

const std::vector<std::shared_ptr<QXArticleListCellModel>>& QXArticleListViewController::shownArticles() const
{
    // A search that found nothing holds an empty result, which still counts as a result: the table
    // is then empty and does not fall back to the full list.
    return m_searchResultArray ? *m_searchResultArray : m_articles;
}

// The search area.

bool QXArticleListViewController::isSearching() const
{
    // There is no flag for the search mode; the header having a cover is what tells it.
    return m_searchHeader && m_searchHeader->cover();
}

std::shared_ptr<QXSearchHeaderView> QXArticleListViewController::searchHeader()
{
    // Made on first use and then kept, so the table header and the search methods work on the same
    // view. The screen is the text field's delegate, which is how editing starts and ends the text
    // observer.
    if (!m_searchHeader) {
        m_searchHeader = QXSearchHeaderView::create(screenWidth(), "按标题进行模糊查询");
        m_searchHeader->searchBar()->setDelegate(qx::sharedFrom(this));
        m_searchHeader->searchButton()->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXArticleListViewController& self, Control& sender) {
            self.onSearchButtonClicked(static_cast<Button&>(sender));
        }));
        m_searchHeader->setSearchButton(QXCommonUtil::getLocalizedStringWithKey("exactSearch"), static_cast<int>(SearchButtonQuery));
    }
    return m_searchHeader;
}

// Title and action are set together, so that a tap does what the button says. The action comes
// back as the tag in onSearchButtonClicked.
void QXArticleListViewController::setSearchButton(const std::string& title, SearchButtonAction action)
{
    searchHeader()->setSearchButton(title, static_cast<int>(action));
}

// The search mode.

bool QXArticleListViewController::textFieldShouldBeginEditing(TextField&)
{
    beginSearch();
    // The text is observed only during editing. Testing for a held observer first keeps a repeated
    // call from adding a second one.
    if (!m_textObserver)
        m_textObserver = searchHeader()->observeSearchText(qx::weakLambda(this, [](QXArticleListViewController& self) { self.searchBarDidChange(); }));
    return true;
}

bool QXArticleListViewController::textFieldShouldEndEditing(TextField&)
{
    m_textObserver.cancel();
    return true;
}

bool QXArticleListViewController::textFieldShouldReturn(TextField& field)
{
    // With an empty field this sends nothing, and the keyboard still closes.
    commonQuery();
    field.resignFirstResponder();
    return true;
}

bool QXArticleListViewController::textFieldShouldChangeCharactersInRange(TextField&, TextRange, const std::string& replacement)
{
    // Refuses a replacement that is exactly a line break and lets other input through.
    return replacement != "\n";
}

void QXArticleListViewController::beginSearch()
{
    // When the header does not start the mode, the status bar and the button keep their state. The
    // callback lets the header itself end the search.
    if (!searchHeader()->beginSearchMode(*this, animationDuration, qx::weakLambda(this, [](QXArticleListViewController& self) { self.endSearch(); })))
        return;
    StatusBar::shared().setStyle(StatusBarStyle::Default);
    setSearchButton("取 消", SearchButtonEndSearch);
}

void QXArticleListViewController::endSearch()
{
    searchHeader()->endSearchMode(*this, animationDuration);
    StatusBar::shared().setStyle(StatusBarStyle::LightContent);
    // With an answer on show the button leads back to the full list; otherwise it offers a new
    // query. This runs both when an answer arrives and when the user closes the search.
    if (m_searchDone)
        setSearchButton("返 回", SearchButtonBackToList);
    else
        setSearchButton("查 找", SearchButtonQuery);
}

void QXArticleListViewController::searchBarDidChange()
{
    // Any text in the field turns the button into a query, even with older results still on show.
    if (!searchHeader()->searchBar()->text().empty()) {
        setSearchButton(" 查 询 ", SearchButtonQuery);
        return;
    }
    setSearchButton("取 消", SearchButtonEndSearch);
    // The text that found the results is gone, and so are they: the full list shows again, with its
    // pull and its further pages, and closing the search leaves the button at "查 找" over it.
    m_searchDone = false;
    m_searchResultArray.reset();
    if (auto table = tableView(*this))
        table->reloadData();
    // commonQuery has taken both the pull and the footer away, so both are put back; the footer
    // returns only if the full list has further pages.
    addRefeshHeader();
    updateFooter();
}

void QXArticleListViewController::commonQuery()
{
    // Ending the editing comes first, also for an empty text: it closes the keyboard and lets
    // textFieldShouldEndEditing cancel the text observer.
    view()->endEditing(true);
    if (searchHeader()->searchBar()->text().empty())
        return;
    loadArticleListDataWithQuerykey(getQuerykeyArray());
    // The pull and the footer go as soon as the search is sent, without waiting for the answer, so
    // that neither can start a load of the full list meanwhile.
    removeRefreshHeader();
    if (auto table = tableView(*this))
        QXTableRefresh::setRefreshFooter(*table, nullptr);
    // The button now closes the search area. When the answer comes, endSearch changes it to lead
    // back to the list.
    setSearchButton("返 回", SearchButtonEndSearch);
}

void QXArticleListViewController::onSearchButtonClicked(Button& sender)
{
    view()->endEditing(true);
    // The tag holds the action last given to setSearchButton; an unknown tag does nothing beyond
    // closing the keyboard.
    switch (sender.tag()) {
    case SearchButtonQuery:
        commonQuery();
        break;
    case SearchButtonEndSearch:
        endSearch();
        break;
    case SearchButtonBackToList:
        backToFullList();
        break;
    default:
        break;
    }
}

// Needs no request, as the full list was kept during the search. The result must be dropped before
// the reload, since the table then reads its rows from the full list again.
void QXArticleListViewController::backToFullList()
{
    m_searchDone = false;
    m_searchResultArray.reset();
    setSearchButton("查 找", SearchButtonQuery);
    if (auto table = tableView(*this))
        table->reloadData();
    searchHeader()->searchBar()->setText("");
    addRefeshHeader();
    updateFooter();
}

// The table.

long QXArticleListViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    // The table asks for its row count on a reload, so the empty notice is brought up to date
    // here. It is hidden first and shown only when a load has succeeded and the list on show has
    // no rows.
    if (auto bar = customNavigationBar(*this)) {
        bar->showDataEmpty(false);
        if (m_isHaveLoad && shownArticles().empty())
            bar->showDataEmpty(true);
    }
    return static_cast<long>(shownArticles().size());
}

std::optional<double> QXArticleListViewController::tableViewHeightForRow(TableView&, const IndexPath& indexPath)
{
    // The height was computed when the model was filled, so nothing is measured here. A row
    // outside the list on show throws.
    return shownArticles().at(static_cast<size_t>(indexPath.row))->height();
}

std::shared_ptr<TableViewCell> QXArticleListViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<QXArticleListTableViewCell>(table.dequeueReusableCell(reuseIdentifier));
    if (!cell)
        cell = std::make_shared<QXArticleListTableViewCell>(TableViewCellStyle::Subtitle, reuseIdentifier);
    // Row 0 is shown as number 1, in search results as well as in the full list.
    cell->refreshWithListCellModel(shownArticles().at(static_cast<size_t>(indexPath.row)), indexPath.row + 1);
    return cell;
}

void QXArticleListViewController::tableViewDidSelectRow(TableView& table, const IndexPath& indexPath)
{
    table.deselectRow(indexPath, true);
    auto item = shownArticles().at(static_cast<size_t>(indexPath.row));
    // Marked at once, without waiting for the article to load. The change is made in the shared
    // model, so the reload in viewWillAppear shows it on return.
    item->setIsReaded(true);
    auto page = std::make_shared<QXArticleContentViewController>();
    page->setTitle(item->title().isString() ? item->title().stringValue() : std::string());
    // The id must be set before the push, because the article page asks the server for it once its
    // view has loaded.
    page->setArticleId(item->Id());
    if (auto* navigation = navigationController())
        navigation->pushViewController(page, true);
}
