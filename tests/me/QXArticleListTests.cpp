// The article list: each row's description in the row markup and its read mark, the list's pages,
// the title search (decided by what was asked, with a limit that finds something), and a row read
// once its article has been opened.

#include "tests/me/MeScreenTestSupport.h"

#include "devserver/FaultKind.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXSearchHeaderView.h"
#include "foundation/QXThinProgressBar.h"
#include "me/QXArticleContentViewController.h"
#include "me/QXArticleListCellModel.h"
#include "me/QXArticleListTableViewCell.h"
#include "me/QXArticleListViewController.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

#include <algorithm>
#include <functional>
#include <limits>

using namespace qx;

namespace {

// Builds the model from a dictionary through the shared factory, so each case tests the reading of
// the keys as well as the text made from them.
std::shared_ptr<QXArticleListCellModel> item(Value dic)
{
    return QXBaseModel::modelWithDicData<QXArticleListCellModel>(dic);
}

// Gives a row three different names, so the name in a description shows which change was taken as
// the latest: 行政部 for publishing, 王强 for a modification, 刘洋 for the approval. There are no times
// or state flags among the defaults; a case that needs them must pass them.
Value article(std::initializer_list<Value::Entry> entries)
{
    Value dic = Value::dictionary({ { "Id", "a1" }, { "Title", "通知" }, { "CreatorName", "行政部" }, { "Modifier", "王强" }, { "Approver", "刘洋" } });
    // The entries go in after the defaults, so an entry with the same key replaces the default.
    for (auto& [key, value] : entries)
        dic.set(key, value);
    return dic;
}

} // namespace

// The description is a state line, followed by the time and the person of the latest change. In
// the first case publishing at 10:30 loses to approval at 11:15, so the approval and 刘洋 are shown;
// in the second a modification on the 9th beats both times of the 8th. With no usable time the
// state line stands alone. The read mark needs both an approved article and a known read state: a
// missing or null state gives no mark, not "未读".
TEST(QXArticleListCellModelTest, TheDescriptionTellsStateReadMarkAndLatestChange)
{
    // The keys are spelled with a small first letter in some cases and a capital in others, and
    // flags come as booleans or as 1. The model has to accept each of these forms.
    struct Case {
        const char* name;
        Value dic;
        const char* details;
    } cases[] = {
        { "approved, unread, approval latest",
            article({ { "isApproved", true }, { "isReaded", false }, { "isPost", true }, { "postTime", "2026/12/02 10:30:00" }, { "approveTime", "2026/12/02 11:15:00" } }),
            "<T>状态:</T> <R>未读</R>,已发布,已审核\n<T>最后审核时间:</T> 2026-12-02 11:15:00\n<T>审核者:</T> 刘洋" },
        { "approved and read, modification latest",
            article({ { "IsApproved", 1 }, { "IsReaded", 1 }, { "IsPost", 1 }, { "ModifyTime", "2026/12/09 14:20:00" }, { "PostTime", "2026/12/08 09:30:00" }, { "ApproveTime", "2026/12/08 10:00:00" } }),
            "<T>状态:</T> 已读,已发布,已审核\n<T>最后修改时间:</T> 2026-12-09 14:20:00\n<T>修改者:</T> 王强" },
        { "not approved: no read mark",
            article({ { "isApproved", false }, { "isReaded", false }, { "isPost", false }, { "postTime", "2026/11/30 09:30:00" } }),
            "<T>状态:</T> 未发布,未审核\n<T>最后发布时间:</T> 2026-11-30 09:30:00\n<T>发布者:</T> 行政部" },
        { "approved without a read state", article({ { "isApproved", true }, { "isPost", true } }), "<T>状态:</T> 已发布,已审核" },
        { "times that do not parse take no part",
            article({ { "isApproved", true }, { "isReaded", Value::null() }, { "isPost", true }, { "postTime", "2026-12-02 10:30" }, { "approveTime", "" }, { "modifyTime", Value::null() } }),
            "<T>状态:</T> 已发布,已审核" },
        { "names are text, not markup",
            article({ { "isApproved", true }, { "isPost", true }, { "modifier", "<R>王</R>&" }, { "modifyTime", "2026/12/01 08:00:00" } }),
            "<T>状态:</T> 已发布,已审核\n<T>最后修改时间:</T> 2026-12-01 08:00:00\n<T>修改者:</T> &lt;R&gt;王&lt;/R&gt;&amp;" },
        { "the server's own description is kept", article({ { "isApproved", true }, { "details", "<T>自定义</T>" } }), "<T>自定义</T>" },
    };
    // The case at index 5 is used again by position after the loop, so a case inserted before it
    // would change which description is turned back into plain text.
    for (auto& c : cases)
        EXPECT_EQ(item(c.dic)->details(), c.details) << c.name;

    // The escaped name reads back as written.
    EXPECT_EQ(QXArticleListCellModel::plainTextOfMarkup(item(cases[5].dic)->details()),
        "状态: 已发布,已审核\n最后修改时间: 2026-12-01 08:00:00\n修改者: <R>王</R>&");
}

// Row heights are checked against the same text measurement done here by hand, then the read state
// is changed on the same model. The last part checks how type codes become kinds.
TEST(QXArticleListCellModelTest, OpeningMarksReadAndKeepsTheHeights)
{
    auto unread = item(article({ { "isApproved", true }, { "isReaded", false }, { "isPost", true }, { "approveTime", "2026/12/02 11:15:00" } }));
    // Taken before the article is marked read, as the value that the height after the change is
    // compared with.
    auto heights = unread->cellHeight();
    // The 95 points must equal what the model leaves out of the screen width. With another width
    // the text could wrap differently and the heights would no longer agree.
    double width = Screen::mainScreen().size().width - 95;
    // Only the width limits the text. The height is unbounded, so wrapped text is measured in full
    // and not cut off.
    auto measured = [&](const std::string& text, double size) {
        return QXCommonUtil::countSizeWithText(Value(text), Size(width, std::numeric_limits<double>::max()), Font::systemFontOfSize(size)).height;
    };
    EXPECT_EQ(heights.titleHeight, measured("通知", 14) + 5);
    // The plain text is measured, not the markup: tags and escapes are characters that the row
    // doesn't show, and they would make the text seem longer.
    EXPECT_EQ(heights.detailsHeight, measured(QXArticleListCellModel::plainTextOfMarkup(unread->details()), 12) + 5);
    // The two parts already hold 5 points of padding each; the row adds another 10 around them.
    EXPECT_EQ(heights.height, heights.titleHeight + heights.detailsHeight + 10);
    EXPECT_FALSE(unread->hasBeenRead());

    // Setting the flag must reach the description as well: the red "未读" becomes an untagged "已读"
    // while the time and the approver stay.
    unread->setIsReaded(true);
    EXPECT_TRUE(unread->hasBeenRead());
    EXPECT_EQ(unread->details(), "<T>状态:</T> 已读,已发布,已审核\n<T>最后审核时间:</T> 2026-12-02 11:15:00\n<T>审核者:</T> 刘洋");
    // The row keeps its height when it turns read, so coming back from an article doesn't shift
    // the rows below it.
    EXPECT_EQ(unread->cellHeight().height, heights.height);

    // A code may be a number or text: 1 and "1" both give an announcement. An unknown code such as
    // 7, or an empty value, gives no kind at all instead of falling back to one of the two.
    struct {
        Value code;
        std::optional<QXArticleType> type;
    } types[] = { { Value(1), QXArticleType::Announcement }, { Value(2), QXArticleType::News }, { Value("1"), QXArticleType::Announcement },
        { Value(7), std::nullopt }, { Value(), std::nullopt } };
    for (auto& t : types)
        EXPECT_EQ(item(article({ { "type", t.code } }))->type(), t.type) << t.code.description();
}

namespace {

// Opens the list on the development server and judges it from both sides: by the requests the
// server logged and by what the screen then holds.
class ArticleListScreenTest : public MeScreenTest {
protected:
    // The tests log on before calling this, and they read the rows and the request log as soon as
    // it returns.
    std::shared_ptr<QXArticleListViewController> open()
    {
        auto list = std::make_shared<QXArticleListViewController>();
        list->setTitle("新闻公告");
        return push(list);
    }
    // Copies just the fields that make up a list query, so two requests can be compared as a whole
    // and other fields don't disturb the comparison. The values are text, which is why the
    // expected ones are written as "0" and "false".
    static Value sent(const devserver::LoggedRequest& request)
    {
        Value fields = Value::dictionary();
        for (const char* key : { "queryKey", "start", "limit", "sort", "dir", "toBeApproved", "onlyToMe" })
            fields.set(key, Value(request.field(key)));
        return fields;
    }
    // Only the query key and the page range vary. The order and the two filters are fixed here, so
    // every comparison also checks that paging, reloading and searching keep them.
    static Value listRequest(const std::string& queryKey, const std::string& start, const std::string& limit)
    {
        return Value::dictionary({ { "queryKey", queryKey }, { "start", start }, { "limit", limit }, { "sort", "CreateTime" }, { "dir", "DESC" },
            { "toBeApproved", "false" }, { "onlyToMe", "true" } });
    }
    // The field must have the focus before the text is set, because it empties as editing begins
    // and text set earlier would be lost. The second wait lets the answer arrive before the caller
    // looks at the results.
    void search(QXArticleListViewController& list, const std::string& text)
    {
        list.searchHeader()->searchBar()->becomeFirstResponder();
        settleScreens();
        list.searchHeader()->searchBar()->setText(text);
        list.commonQuery();
        settleScreens();
    }
};

} // namespace

// The server has 18 articles and a page holds 15. The first request brings 15 rows, the next
// starts at 15 and brings the remaining 3, and then there is nothing left to page for.
TEST_F(ArticleListScreenTest, LoadsPageByPageAndTellsTheServerTheArticlesWereSeen)
{
    logOn();
    auto list = open();
    auto requests = server.requestsForAction("getListArticle");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(sent(requests[0]), listRequest("", "0", "15"));
    ASSERT_EQ(list->articles().size(), 15u);
    // The total is the server's count, not the number of rows loaded. The difference between 18
    // and 15 is what keeps the footer in place.
    EXPECT_EQ(list->total(), 18);
    EXPECT_EQ(list->articles()[0]->Id().stringValue(), "news-5");
    ASSERT_EQ(server.requestsForAction("updateMessageStatusByType").size(), 1u);
    EXPECT_EQ(server.requestsForAction("updateMessageStatusByType")[0].field("type"), "3");
    // The progress bar is one shared object, so having no superview means that the load has taken
    // it off the screen.
    EXPECT_EQ(QXThinProgressBar::shared()->superview(), nullptr);

    auto table = tableView(*list);
    ASSERT_TRUE(table->refreshFooter());
    // Sending the control's event stands in for the user's pull at the end of the table.
    table->refreshFooter()->sendActionsForControlEvents(ControlEventValueChanged);
    settleScreens();
    requests = server.requestsForAction("getListArticle");
    ASSERT_EQ(requests.size(), 2u);
    // The start is the number of rows already held, so the second page neither repeats nor skips
    // an article.
    EXPECT_EQ(sent(requests[1]), listRequest("", "15", "15"));
    EXPECT_EQ(list->articles().size(), 18u);
    EXPECT_EQ(list->dataCount(), 18);
    EXPECT_FALSE(table->refreshFooter());

    // Pulling down loads from the start again.
    table->refreshHeader()->sendActionsForControlEvents(ControlEventValueChanged);
    settleScreens();
    EXPECT_EQ(sent(server.requestsForAction("getListArticle").back()), listRequest("", "0", "15"));
    // The reload replaces the rows. Appending them would leave 33 here, and with 15 of 18 loaded
    // the footer has to come back.
    EXPECT_EQ(list->articles().size(), 15u);
    EXPECT_TRUE(table->refreshFooter());

    // Rows are numbered from 1 and marked by kind; an unread approved article says so in red.
    auto cell = std::dynamic_pointer_cast<QXArticleListTableViewCell>(list->tableViewCellForRow(*table, IndexPath(4, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->indexLabel()->text(), "5");
    EXPECT_EQ(list->articles()[4]->Id().stringValue(), "news-1");
    EXPECT_EQ(list->articles()[4]->type(), QXArticleType::Announcement);
    EXPECT_NE(list->articles()[4]->details().find(QXArticleListCellModel::unreadMarkup), std::string::npos);
}

// A search keeps its answer apart from the list: the rows shown switch to the results while the
// loaded articles stay as they were, so going back needs no new data.
TEST_F(ArticleListScreenTest, ASearchShowsItsAnswerUntilTheUserGoesBack)
{
    logOn();
    auto list = open();
    search(*list, "通知");
    auto requests = server.requestsForAction("getListArticle");
    ASSERT_EQ(requests.size(), 2u);
    // The condition is parsed before it is compared, so the spacing and key order of the JSON text
    // don't matter.
    Value condition = Value::fromJSON(requests[1].field("queryKey"));
    EXPECT_EQ(condition, Value::array({ Value::dictionary({ { "id", "title" }, { "value1", "通知" }, { "value2", "" } }) }));
    // The limit is the list's total of 18, not the page size of 15. The search gets no further
    // pages, so its single request must have room for every match.
    EXPECT_EQ(sent(requests[1]), listRequest(requests[1].field("queryKey"), "0", "18"));

    EXPECT_TRUE(list->searchDone());
    ASSERT_TRUE(list->searchResultArray());
    EXPECT_EQ(list->shownArticles().size(), 3u);
    for (auto& found : list->shownArticles())
        EXPECT_NE(found->title().stringValue().find("通知"), std::string::npos);
    // The full list, its count and its total are the list's, not the search's.
    EXPECT_EQ(list->articles().size(), 15u);
    EXPECT_EQ(list->total(), 18);
    EXPECT_FALSE(list->isSearching());
    // The same button searches and goes back; its tag says which of the two the next tap means.
    EXPECT_EQ(list->searchHeader()->searchButton()->tag(), QXArticleListViewController::SearchButtonBackToList);
    EXPECT_EQ(list->searchHeader()->searchButton()->titleForState(ControlStateNormal), "返 回");
    // With neither a footer nor a header, no pull can load list pages while the results are shown.
    EXPECT_FALSE(tableView(*list)->refreshFooter());
    EXPECT_FALSE(tableView(*list)->refreshHeader());

    list->onSearchButtonClicked(*list->searchHeader()->searchButton());
    settleScreens();
    EXPECT_FALSE(list->searchResultArray());
    EXPECT_EQ(list->shownArticles().size(), 15u);
    EXPECT_EQ(list->searchHeader()->searchBar()->text(), "");
    EXPECT_EQ(list->searchHeader()->searchButton()->tag(), QXArticleListViewController::SearchButtonQuery);
    EXPECT_TRUE(tableView(*list)->refreshHeader());
    EXPECT_TRUE(tableView(*list)->refreshFooter());

    // An empty field searches nothing.
    size_t before = server.requestsForAction("getListArticle").size();
    search(*list, "");
    // Compared with the count taken just before, since the log still holds the earlier requests.
    EXPECT_EQ(server.requestsForAction("getListArticle").size(), before);
}

TEST_F(ArticleListScreenTest, AFailedLoadEndsTheProgressAndARefusalIsShown)
{
    logOn();
    const FailedLoad cases[] = {
        { "refused",
            [](devserver::DevServer& s) {
                // The status is 200 and only the body says that the request failed, so the screen
                // has to read the answer and can't rely on the HTTP status.
                s.setCannedAnswer({ "getListArticle", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"公告服务维护中"}})", {} });
            },
            "公告服务维护中", "" },
        { "server error", [](devserver::DevServer& s) { s.setFault(devserver::FaultKind::ServerError, { "getListArticle", 1 }); }, "",
            "服务器错误，HTTP状态码：500" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown.alerts.clear();
        // The failure is set up before the screen opens, because opening it sends the request.
        c.fail(server);
        auto list = open();
        EXPECT_EQ(QXThinProgressBar::shared()->superview(), nullptr) << "the progress bar still runs";
        EXPECT_TRUE(list->articles().empty());
        expectFailedLoadTold(c, QXArticleListViewController::loadFailedTitle);
        endFailedLoad();
    }
}

// With the first load failed the total is 0. Used as the limit it would ask for no rows, so the
// search falls back to the page size of 15.
TEST_F(ArticleListScreenTest, ASearchBeforeTheListHasLoadedStillFindsAndStaysASearch)
{
    logOn();
    server.setFault(devserver::FaultKind::ServerError, { "getListArticle", 1 });
    auto list = open();
    EXPECT_TRUE(list->articles().empty());
    EXPECT_EQ(list->total(), 0);

    search(*list, "销售简报");
    auto requests = server.requestsForAction("getListArticle");
    // The failed first load is logged too, which makes the search the second request.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].field("start"), "0");
    EXPECT_EQ(requests[1].field("limit"), "15");
    ASSERT_EQ(list->shownArticles().size(), 1u);
    EXPECT_EQ(list->shownArticles()[0]->Id().stringValue(), "news-2");
    EXPECT_TRUE(list->searchDone());
    // The one article found belongs to the search. If it got into the list, going back would show
    // it as though it were the whole list.
    EXPECT_TRUE(list->articles().empty());
    EXPECT_EQ(list->dataCount(), 0);
    EXPECT_FALSE(list->isSearching());
    EXPECT_EQ(list->searchHeader()->searchButton()->tag(), QXArticleListViewController::SearchButtonBackToList);
}

TEST_F(ArticleListScreenTest, AnOpenedArticleComesBackRead)
{
    logOn();
    auto list = open();
    auto table = tableView(*list);
    // Pins the row to the article whose title is expected on the next page; another order on the
    // server stops the test here.
    ASSERT_EQ(list->articles()[4]->Id().stringValue(), "news-1");
    list->tableViewDidSelectRow(*table, IndexPath(4, 0));
    settleScreens();
    auto page = std::dynamic_pointer_cast<QXArticleContentViewController>(m_navigation->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), "关于2026年度优秀员工表彰的通知");
    EXPECT_EQ(page->articleId().stringValue(), "news-1");

    m_navigation->popViewControllerAnimated(false);
    settleScreens();
    // The cell is asked for again after the return, so its colour and text come from the model as
    // it is now.
    auto cell = std::dynamic_pointer_cast<QXArticleListTableViewCell>(list->tableViewCellForRow(*table, IndexPath(4, 0)));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(list->articles()[4]->hasBeenRead());
    EXPECT_EQ(list->articles()[4]->details().find(QXArticleListCellModel::unreadMarkup), std::string::npos);
    EXPECT_EQ(cell->articleTitleLabel()->textColor(), QXColorMaker::grayA3A3A3WithAlpha(1));
    ASSERT_TRUE(cell->detailsLabel()->attributedText());
    // The label holds the text without tags. The prefix length is taken from the same literal, in
    // bytes, so the cut can't fall inside a Chinese character.
    EXPECT_EQ(cell->detailsLabel()->attributedText()->string().substr(0, std::string("状态: 已读,").size()), "状态: 已读,");
    // The server read it too: a new list says so.
    table->refreshHeader()->sendActionsForControlEvents(ControlEventValueChanged);
    settleScreens();
    // The reload brings in the server's rows again, so this mark no longer rests on the change
    // made when the article was opened.
    EXPECT_TRUE(list->articles()[4]->hasBeenRead());
}

// Deleting the search text, as a user does to search again or to give up, brings the full list back
// at once: its rows, its pull and its further pages; closing the search then offers "查 找" over it.
TEST_F(ArticleListScreenTest, DeletingTheSearchTextBringsTheFullListBack)
{
    logOn();
    auto list = open();
    search(*list, "通知");
    ASSERT_EQ(list->shownArticles().size(), 3u);

    auto field = list->searchHeader()->searchBar();
    // Editing starts again while the results are still shown, which is the state a user is in when
    // changing a search.
    field->becomeFirstResponder();
    settleScreens();
    ASSERT_TRUE(list->isSearching());
    // The field empties as editing begins; the user types a letter and deletes it again.
    field->insertText("知");
    settleScreens();
    EXPECT_EQ(list->searchHeader()->searchButton()->titleForState(ControlStateNormal), " 查 询 ");
    // The text is removed by a key press, not by setting it, so the screen has to react to the
    // editing itself.
    field->deleteBackward();
    ASSERT_EQ(field->text(), "");
    settleScreens();
    EXPECT_FALSE(list->searchResultArray());
    EXPECT_EQ(list->shownArticles().size(), 15u);
    EXPECT_EQ(list->tableViewNumberOfRowsInSection(*tableView(*list), 0), 15);
    // The title follows the field: " 查 询 " while there is text to search for, "取 消" once it is
    // empty during editing, and "查 找" when the search is closed.
    EXPECT_EQ(list->searchHeader()->searchButton()->titleForState(ControlStateNormal), "取 消");
    EXPECT_TRUE(tableView(*list)->refreshHeader());
    EXPECT_TRUE(tableView(*list)->refreshFooter());

    list->onSearchButtonClicked(*list->searchHeader()->searchButton());
    settleScreens();
    EXPECT_FALSE(list->isSearching());
    EXPECT_EQ(list->searchHeader()->searchButton()->tag(), QXArticleListViewController::SearchButtonQuery);
    EXPECT_EQ(list->searchHeader()->searchButton()->titleForState(ControlStateNormal), "查 找");
    EXPECT_EQ(list->shownArticles().size(), 15u);
    // A pull loads the full list from the start, and the rows shown are its rows.
    tableView(*list)->refreshHeader()->sendActionsForControlEvents(ControlEventValueChanged);
    settleScreens();
    EXPECT_EQ(sent(server.requestsForAction("getListArticle").back()), listRequest("", "0", "15"));
    ASSERT_EQ(list->shownArticles().size(), 15u);
    EXPECT_EQ(list->shownArticles()[0]->Id().stringValue(), "news-5");
}
