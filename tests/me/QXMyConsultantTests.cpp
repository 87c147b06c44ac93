// The consultants screen: cards sized by the screen width and the introduction, the demonstration
// user's consultants from the development server, the confirmations before a call, a text message
// or a mail and the addresses they open, and a user without consultants sent back.

#include "tests/me/MeScreenTestSupport.h"

#include "attachments/QXAttachmentsModel.h"
#include "devserver/FaultKind.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXThinProgressBar.h"
#include "me/QXMyConsultantModel.h"
#include "me/QXMyConsultantTableViewCell.h"
#include "me/QXMyConsultantViewController.h"
#include "platform/gfx/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"

#include <algorithm>
#include <functional>
#include <limits>

using namespace qx;

namespace {

// Sets the shared screen to a given width for one scope. The destructor resets the screen and
// doesn't bring back an earlier width, so two of these must not overlap: the inner one would end
// the outer one's setting.
class ScreenWidth {
public:
    explicit ScreenWidth(double width) { Screen::mainScreen().setSize(Size(width, 568)); }
    ~ScreenWidth() { Screen::mainScreen().reset(); }
};

// Measures an introduction as the card is expected to: 14-point font, 60 points narrower than the
// screen, height unbounded. At a width of 320 the text wraps at 260.
double synopsisHeight(const std::string& text, double screenWidth)
{
    return QXCommonUtil::countSizeWithText(Value(text), Size(screenWidth - 60, std::numeric_limits<double>::max()), Font::systemFontOfSize(14)).height;
}

} // namespace

// The card is as high as the screen is wide, plus 180, plus the introduction. Without one that is
// 500 at a width of 320 and 680 at 500; a missing, null or empty introduction adds nothing, not
// even an empty line.
TEST(QXMyConsultantModelTest, TheCardGrowsWithTheScreenWidthAndTheIntroduction)
{
    // The introduction of the development server's first consultant.
    const std::string threeLines = "十年集团财务管理经验，熟悉费用报销、预算编制与税务筹划，负责华东区域客户的财务流程上线与日常答疑。";
    struct Case {
        const char* name;
        double screenWidth;
        Value synopsis;
        double expectedExtra; // negative: the introduction's own measured height
    } cases[] = {
        { "no introduction at 320", 320, Value(), 0 },
        { "null introduction at 500", 500, Value::null(), 0 },
        { "empty introduction at 320", 320, Value(""), 0 },
        { "three lines at 320", 320, Value(threeLines), -1 },
        { "three lines at 500", 500, Value(threeLines), -1 },
    };
    for (auto& c : cases) {
        // Set before the model is built and kept until its height has been read, so both see the
        // same width.
        ScreenWidth width(c.screenWidth);
        auto model = QXMyConsultantModel::modelWithData(Value::dictionary({ { "顾问名称", "王磊" }, { "顾问简介", c.synopsis } }));
        // The marker value is replaced by a measurement at the case's own width, because the same
        // text takes fewer lines on a wider screen.
        double extra = c.expectedExtra < 0 ? synopsisHeight(threeLines, c.screenWidth) : c.expectedExtra;
        EXPECT_EQ(model->height(), c.screenWidth + 180 + extra) << c.name;
    }
    // At 320 points the introduction above takes three lines of the 14-point font, at 500 fewer.
    ScreenWidth width(320);
    // One line is measured as the unit, so the checks below count lines without depending on the
    // exact line height of the font.
    double oneLine = synopsisHeight("一行", 320);
    // The bounds of 2.5 and 3.5 lines accept three lines and leave room for spacing. They make
    // sure that the cases above really use an introduction that wraps.
    EXPECT_GT(synopsisHeight(threeLines, 320), 2.5 * oneLine);
    EXPECT_LT(synopsisHeight(threeLines, 320), 3.5 * oneLine);
    EXPECT_LT(synopsisHeight(threeLines, 500), synopsisHeight(threeLines, 320));
}

// The server's keys are Chinese words, and the picture is a nested dictionary that becomes an
// attachment model. A key misread in the model would show up as an empty field here.
TEST(QXMyConsultantModelTest, ReadsTheServersKeysAndOnlyAPresentPicture)
{
    auto full = QXMyConsultantModel::modelWithData(Value::dictionary({ { "顾问名称", "王磊" }, { "照片", Value::dictionary({ { "Id", "p1" }, { "FileName", "王磊.png" }, { "FormId", "consultants" } }) },
        { "顾问业务类别", "财务顾问" }, { "手机", "13911112222" }, { "邮箱", "w@example.com" }, { "顾问简介", "简介" } }));
    EXPECT_EQ(full->name().stringValue(), "王磊");
    ASSERT_TRUE(full->portrait());
    EXPECT_EQ(full->portrait()->fileName().stringValue(), "王磊.png");
    EXPECT_EQ(full->businessType().stringValue(), "财务顾问");
    EXPECT_EQ(full->phoneNumber().stringValue(), "13911112222");
    EXPECT_EQ(full->eMailAddress().stringValue(), "w@example.com");
    // None of these stands for a picture. The text "<null>" has to be caught as well as a real
    // null, or the card would get a portrait with nothing behind it.
    for (const Value& picture : { Value(), Value::null(), Value(""), Value("<null>") })
        EXPECT_FALSE(QXMyConsultantModel::modelWithData(Value::dictionary({ { "照片", picture } }))->portrait()) << picture.description();
}

// The numbers follow from a screen 320 wide and a card 500 high. The content is 290 wide, with 15
// left on each side, and 470 high, with 20 above and 10 below; the portrait is a square of the
// full content width.
TEST(QXMyConsultantCellTest, LaysTheCardOutAt320Points)
{
    ScreenWidth width(320);
    auto model = QXMyConsultantModel::modelWithData(Value::dictionary({ { "顾问名称", "王磊" }, { "顾问业务类别", "财务顾问" } }));
    // Checked first because the frames below are worked out from this height.
    ASSERT_EQ(model->height(), 500);
    auto cell = std::make_shared<QXMyConsultantTableViewCell>(TableViewCellStyle::Default, QXMyConsultantViewController::reuseIdentifier);
    cell->refreshWithMyConsultantModel(model);
    EXPECT_EQ(cell->customContentView()->frame(), Rect(15, 20, 290, 470));
    EXPECT_EQ(cell->portraitView()->frame(), Rect(0, 0, 290, 290));
    // The label puts "我的" in front of the type that the server sent.
    EXPECT_EQ(cell->businessTypeLabel()->text(), "我的财务顾问");
    EXPECT_EQ(cell->nameLabel()->text(), "王磊");
    struct {
        std::shared_ptr<Button> button;
        double x;
        int tag;
    } buttons[] = { { cell->phoneCallButton(), 5, 1 }, { cell->messageSendButton(), 100, 2 }, { cell->eMailSendButton(), 195, 3 } };
    for (auto& b : buttons) {
        // The buttons stand 10 points above the bottom of the content, at y 370. Each starts 95
        // after the one before, so the gaps are 5 points and the last ends at 285 of 290.
        EXPECT_EQ(b.button->frame(), Rect(b.x, 470 - 10 - 90, 90, 90)) << b.tag;
        EXPECT_EQ(b.button->tag(), b.tag);
    }
}

// Opens the consultants screen for a chosen user and reaches its cards through the screen's own
// data source methods.
class ConsultantScreenTest : public MeScreenTest {
protected:
    // Logs on by itself, so a test only names a user when it needs one other than the
    // demonstration user.
    std::shared_ptr<QXMyConsultantViewController> open(const std::string& user = devserver::DevServer::demoUser)
    {
        logOn(user);
        auto screen = std::make_shared<QXMyConsultantViewController>();
        screen->setTitle("我的顾问");
        return push(screen);
    }
    // Gives null when the screen returns another kind of cell, which is why callers assert the
    // result before using it.
    std::shared_ptr<QXMyConsultantTableViewCell> card(QXMyConsultantViewController& screen, long row)
    {
        auto table = tableView(screen);
        return std::dynamic_pointer_cast<QXMyConsultantTableViewCell>(screen.tableViewCellForRow(*table, IndexPath(row, 0)));
    }
};

// After the order of the list, one cell is refreshed by hand with different consultants, as a
// table does when it reuses a row. Whatever the earlier consultant left in the cell must be gone
// each time.
TEST_F(ConsultantScreenTest, ShowsTheUsersConsultantsInTheServersOrder)
{
    auto screen = open();
    ASSERT_EQ(screen->consultants().size(), 3u);
    EXPECT_EQ(server.requestsForAction("getMyConsultants").size(), 1u);
    const char* names[] = { "王磊", "周婷", "孙强" };
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(screen->consultants()[i]->name().stringValue(), names[i]);
    EXPECT_EQ(tableView(*screen)->numberOfRowsInSection(0), 3);

    // The first has a portrait that arrives through the attachment cache; the second has none. The
    // same row shown for one, then the other, then the first again shows only the current one.
    auto cell = card(*screen, 0);
    ASSERT_TRUE(cell);
    // The portrait arrives some time after the cell is filled, so the check waits for it instead
    // of looking once.
    EXPECT_TRUE(waitFor([&] { return cell->portraitView()->image().size().width > 1; }));
    EXPECT_FALSE(cell->noPortraitLabel()->superview());
    cell->refreshWithMyConsultantModel(screen->consultants()[1]);
    EXPECT_TRUE(cell->noPortraitLabel()->superview());
    EXPECT_EQ(cell->noPortraitLabel()->text(), "暂无头像");
    // The old picture has to be cleared as well; otherwise the label would appear together with
    // the portrait of the consultant before.
    EXPECT_TRUE(cell->portraitView()->image().isNull());
    cell->refreshWithMyConsultantModel(screen->consultants()[0]);
    EXPECT_FALSE(cell->noPortraitLabel()->superview());
    EXPECT_TRUE(waitFor([&] { return cell->portraitView()->image().size().width > 1; }));
    // A row whose portrait download is still running when it turns to a consultant without one
    // keeps the label: the earlier download draws nowhere.
    cell->refreshWithMyConsultantModel(screen->consultants()[0]);
    cell->refreshWithMyConsultantModel(screen->consultants()[2]);
    // Gives a late portrait time to arrive, so that the checks below would notice it being drawn.
    settleScreens();
    EXPECT_TRUE(cell->portraitView()->image().isNull());
    EXPECT_TRUE(cell->noPortraitLabel()->superview());
}

// Each case taps a button, cancels, then taps again and confirms. Nothing may be opened before the
// confirmation, and afterwards exactly one address. A consultant without a number gets an
// explanation in place of the question.
TEST_F(ConsultantScreenTest, ContactsOpenEscapedAddressesOnlyAfterConfirmation)
{
    auto screen = open();
    struct Case {
        long row;
        int tag;
        const char* confirmation; // none: nothing is offered, and the word below says why
        // The complete address expected after confirming, including its scheme; null where nothing
        // is offered.
        const char* opened;
        const char* word = nullptr;
    } cases[] = {
        { 0, 1, "呼叫\n王磊\n?", "tel:13911112222" },
        { 0, 2, "发送短信给\n王磊\n?\n这将跳转到系统的短信编辑界面", "sms:13911112222" },
        { 0, 3, "发送邮件给\n王磊\n?\n这将跳转到系统的邮件发送界面", "mailto:wanglei@qxdemo.example.com" },
        // Blanks grouping the digits go; a "+" in a mail address stays.
        { 1, 1, "呼叫\n周婷\n?", "tel:02168881234" },
        { 1, 3, "发送邮件给\n周婷\n?\n这将跳转到系统的邮件发送界面", "mailto:zhou.ting+support@qxdemo.example.com" },
        // No number: neither a call nor a text message is offered, and the user is told why.
        { 2, 1, nullptr, nullptr, "孙强还未在系统中提交电话号码信息" },
        { 2, 2, nullptr, nullptr, "孙强还未在系统中提交电话号码信息" },
        // An address that would add a header is escaped into one address.
        { 2, 3, "发送邮件给\n孙强\n?\n这将跳转到系统的邮件发送界面", "mailto:sunqiang@qxdemo.example.com%3Fcc%3Dall@qxdemo.example.com" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " " + std::to_string(c.tag));
        auto cell = card(*screen, c.row);
        ASSERT_TRUE(cell);
        // The tags are those of the card's buttons: 1 calls, 2 sends a text message, 3 sends a
        // mail.
        auto button = c.tag == 1 ? cell->phoneCallButton() : c.tag == 2 ? cell->messageSendButton()
                                                                        : cell->eMailSendButton();
        // Counted before the tap, so that closing the explanation can be shown to leave no further
        // alert behind.
        size_t alertsBefore = AlertView::visibleAlerts().size();

        // "取消" opens nothing.
        button->sendActionsForControlEvents(ControlEventTouchUpInside);
        settleScreens();
        // The button must accept taps again while the alert is up, or the second tap of the round
        // would do nothing.
        EXPECT_TRUE(button->isUserInteractionEnabled());
        if (!c.confirmation) {
            auto word = alertTitled(c.word);
            ASSERT_TRUE(word) << "nothing said why nothing is offered";
            EXPECT_EQ(word->message(), "");
            // The explanation has a single button. A second one would suggest that there is
            // something to confirm.
            EXPECT_FALSE(word->buttonAtIndex(1));
            tapAlertButton(word, 0);
            EXPECT_EQ(AlertView::visibleAlerts().size(), alertsBefore);
            EXPECT_TRUE(URLOpener::shared().openedURLs().empty());
            continue;
        }
        auto alert = alertTitled(c.confirmation);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), "");
        tapAlertButton(alert, 0);
        EXPECT_TRUE(URLOpener::shared().openedURLs().empty());

        // "确定" hands the address to the phone.
        button->sendActionsForControlEvents(ControlEventTouchUpInside);
        settleScreens();
        // The alert is looked up anew, because the first one was closed by cancelling.
        tapAlertButton(alertTitled(c.confirmation), 1);
        ASSERT_EQ(URLOpener::shared().openedURLs().size(), 1u);
        EXPECT_EQ(URLOpener::shared().openedURLs()[0], c.opened);
        // Empties the record of opened addresses; the next case expects none before its own
        // confirmation and one after it.
        URLOpener::shared().reset();
    }
}

// An empty list is a valid answer, handled apart from a failure: the screen stays on top until the
// alert is answered, and only then does the user return to the screen before.
TEST_F(ConsultantScreenTest, AUserWithoutConsultantsIsToldAndSentBack)
{
    auto screen = open("lina");
    EXPECT_TRUE(screen->consultants().empty());
    auto alert = alertTitled(QXMyConsultantViewController::noConsultantTitle);
    ASSERT_TRUE(alert);
    EXPECT_EQ(m_navigation->topViewController(), screen);
    tapAlertButton(alert, 0);
    EXPECT_EQ(m_navigation->topViewController(), m_rootScreen);
}

// Covers three ways to fail: a refusal inside a successful HTTP answer, an HTTP error and a lost
// connection. Only the refusal carries words from the server; the other two are told in the app's
// own.
TEST_F(ConsultantScreenTest, AFailedListEndsTheProgressAndSaysWhy)
{
    const FailedLoad cases[] = {
        { "refused",
            [](devserver::DevServer& s) {
                s.setCannedAnswer({ "getMyConsultants", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"顾问服务暂停"}})", {} });
            },
            "顾问服务暂停", "" },
        { "server error", [](devserver::DevServer& s) { s.setFault(devserver::FaultKind::ServerError, { "getMyConsultants", 1 }); }, "",
            "服务器错误，HTTP状态码：500" },
        { "connection dropped", [](devserver::DevServer& s) { s.setFault(devserver::FaultKind::DropConnection, { "getMyConsultants", -1 }); }, "",
            QXInternetConnecter::networkFailureTitle },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorded alerts are dropped before each case, so an alert of the previous failure
        // can't pass for this one's.
        shown.alerts.clear();
        c.fail(server);
        auto screen = open();
        EXPECT_EQ(QXThinProgressBar::shared()->superview(), nullptr) << "the progress bar still runs";
        EXPECT_TRUE(screen->consultants().empty());
        expectFailedLoadTold(c, QXMyConsultantViewController::loadFailedTitle);
        EXPECT_FALSE(alertTitled(QXMyConsultantViewController::noConsultantTitle)) << "a failure is not an empty list";
        // A failure leaves the user on the screen, unlike an empty list, whose alert leads back.
        EXPECT_EQ(m_navigation->topViewController(), screen);
        endFailedLoad();
    }
}
