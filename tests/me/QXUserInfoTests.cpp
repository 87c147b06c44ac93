// The user information page: its rows for read-only and editable pages, the call, text and mail
// addresses it opens, the portrait upload, the mobile number change and the permission alerts.

#include "PersonalTestSupport.h"

#include "attachments/QXAttachmentsModel.h"
#include "attachments/QXCameraCheck.h"
#include "devserver/CannedAnswer.h"
#include "me/QXMeNotifications.h"
#include "me/QXTextEditViewController.h"
#include "me/QXUserInfoViewController.h"
#include "me/QXUserMessageModel.h"
#include "me/QXUserMessageTableViewCell.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Image.h"
#include "platform/media/AlbumPickerViewController.h"
#include "platform/media/CameraDevice.h"
#include "platform/services/StatusBar.h"
#include "platform/services/URLOpener.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/VisualEffectView.h"

#include <filesystem>
#include <functional>

using namespace qx;

namespace {

// The development server answers for this id with a department, a position, a mobile number and a
// mail address, so a page opened with it has the rows that the tests below address by index.
constexpr const char* zhangweiId = "626e5d46-04ea-5c63-a530-2b98e96739fd";

// Flattens the rows into one text, so that a single comparison covers their order, the separators
// and the values. A separator becomes "|", another row caption=value, with one blank between
// neighbours. A row without a value still shows as its caption and "=". A separator and a 职位 row
// holding A-B give "| 职位=A-B".
std::string shape(const QXUserInfoViewController& page)
{
    std::string text;
    for (auto& row : page.rows()) {
        if (!text.empty())
            text += " ";
        text += row->isForSeparator() ? std::string("|") : row->caption() + "=" + row->value();
    }
    return text;
}

class UserInfoTest : public PersonalPageTest {
protected:
    // Shows a page for the user and returns it once its rows have arrived from the server. A wait
    // that runs out is reported with EXPECT, as ASSERT cannot be used in a function that returns a
    // value, so the caller then goes on with an empty row list.
    std::shared_ptr<QXUserInfoViewController> openPage(const std::string& userId, bool editing)
    {
        auto page = std::make_shared<QXUserInfoViewController>();
        page->setUserId(Value(userId));
        page->setIsForEditing(editing);
        showInStack(page);
        EXPECT_TRUE(waitFor([&] { return !page->rows().empty(); })) << "the information did not arrive";
        settle();
        return page;
    }
};

} // namespace

// Hands the dictionaries straight to the page, so the rows are tested without a server answer. The
// position row joins unit and position with "-" and drops the dash when one of them is missing,
// null or empty. A read-only page leaves out a mobile or mail row without a value, while an
// editable one keeps it empty and adds the password row.
TEST_F(UserInfoTest, RowsForReadOnlyAndEditablePages)
{
    struct Case {
        const char* name;
        Value data;
        bool editing;
        const char* rows;
    } cases[] = {
        { "read-only without mobile and mail", Value::dictionary({ { "OUName", "销售部" }, { "PositionName", "销售经理" } }), false, "| 职位=销售部-销售经理" },
        { "read-only with mail only", Value::dictionary({ { "OUName", "销售部" }, { "PositionName", "销售经理" }, { "EMail", "a@b.cn" }, { "Mobile", Value::null() } }), false,
            "| 职位=销售部-销售经理 | 邮箱=a@b.cn" },
        { "read-only with both", Value::dictionary({ { "OUName", "A" }, { "PositionName", "B" }, { "EMail", "a@b.cn" }, { "Mobile", "13800000000" } }), false,
            "| 职位=A-B | 手机=13800000000 邮箱=a@b.cn" },
        { "editable without mobile", Value::dictionary({ { "OUName", "A" }, { "PositionName", "B" } }), true, "| 职位=A-B | 手机= 邮箱= | 修改登录密码=" },
        // A user without a unit or a position shows what is known, never a placeholder.
        { "without a unit", Value::dictionary({ { "OUName", Value::null() }, { "PositionName", "销售经理" } }), false, "| 职位=销售经理" },
        { "without a position", Value::dictionary({ { "OUName", "销售部" } }), false, "| 职位=销售部" },
        { "without either", Value::dictionary({ { "OUName", "" }, { "PositionName", Value::null() } }), false, "| 职位=" },
    };
    logOnUser();
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = std::make_shared<QXUserInfoViewController>();
        // The mode goes in before the data, because the rows are built from the data at once and
        // take the mode with them. A unit and a position alone give one information row when
        // read-only and four when editable.
        page->setIsForEditing(c.editing);
        page->initUserMessageWithData(c.data);
        EXPECT_EQ(shape(*page), c.rows);
        for (auto& row : page->rows())
            EXPECT_EQ(row->isEditing(), c.editing);
    }
}

TEST_F(UserInfoTest, ReadOnlyCellsOfferCallTextAndMailButtons)
{
    logOnUser();
    auto page = openPage(zhangweiId, false);
    EXPECT_EQ(shape(*page), "| 职位=销售部-销售经理 | 手机=13812345678 邮箱=zhangwei@qinghe-demo.cn");
    // Table rows count like rows(), separators included: 0 is a separator, 1 the position, 2 a
    // separator, 3 the mobile number and 4 the mail address.
    auto mobile = std::dynamic_pointer_cast<QXUserMessageTableViewCell>(row(*page->customTableView(), 3));
    auto mail = std::dynamic_pointer_cast<QXUserMessageTableViewCell>(row(*page->customTableView(), 4));
    ASSERT_TRUE(mobile && mail);
    // A button is on offer when it has a superview. The mail cell has a second button object too,
    // but keeps it out of the view.
    EXPECT_TRUE(mobile->button1()->superview());
    EXPECT_TRUE(mobile->button2()->superview());
    EXPECT_EQ(mobile->button1()->tag(), QXUserMessageTableViewCell::callTag);
    EXPECT_EQ(mobile->button2()->tag(), QXUserMessageTableViewCell::textTag);
    EXPECT_TRUE(mail->button1()->superview());
    EXPECT_FALSE(mail->button2()->superview());
    EXPECT_EQ(mail->button1()->tag(), QXUserMessageTableViewCell::mailTag);

    // Nothing opens before the confirmation; "取消" opens nothing, "确定" the escaped address.
    URLOpener::shared().reset();
    mobile->onButtonClicked(*mobile->button2());
    ASSERT_TRUE(answerAlertTitled(QXUserInfoViewController::textTitle("13812345678"), 0));
    EXPECT_TRUE(URLOpener::shared().openedURLs().empty());
    mail->onButtonClicked(*mail->button1());
    ASSERT_TRUE(answerAlertTitled(QXUserInfoViewController::mailTitle("zhangwei@qinghe-demo.cn"), 1));
    // Comparing the whole list also proves that the cancelled text message left no address behind.
    EXPECT_EQ(URLOpener::shared().openedURLs(), (std::vector<std::string> { "mailto:zhangwei@qinghe-demo.cn" }));
    // Selecting the mobile row itself asks for a call, not for a text message.
    page->tableViewDidSelectRow(*page->customTableView(), IndexPath(3, 0));
    ASSERT_TRUE(answerAlertTitled(QXUserInfoViewController::callTitle("13812345678"), 1));
    EXPECT_EQ(URLOpener::shared().openedURLs().back(), "tel:13812345678");
}

// Characters that could begin another part of the address are escaped: ";" becomes %3B and "/" %2F
// in the text message case, and "?" becomes %3F in the mail case, which keeps bcc from being read
// as a header field. "@", "+" and "-" stay, the blank in the phone number is dropped, and Chinese
// characters become their UTF-8 bytes, 张 giving %E5%BC%A0. An empty value gives no address at all.
TEST(UserInfoAddressTest, ServerTextStaysOneAddressOfItsScheme)
{
    struct Case {
        const char* scheme;
        const char* value;
        std::optional<std::string> address;
    } cases[] = {
        { "tel", "13812345678", "tel:13812345678" },
        { "tel", "+86 138-1234-5678", "tel:+86138-1234-5678" },
        { "sms", "138;http://evil/?x=1", "sms:138%3Bhttp%3A%2F%2Fevil%2F%3Fx%3D1" },
        { "mailto", "a@b.cn?bcc=c@d.cn", "mailto:a@b.cn%3Fbcc%3Dc@d.cn" },
        { "mailto", "张@例子.cn", "mailto:%E5%BC%A0@%E4%BE%8B%E5%AD%90.cn" },
        { "tel", "", std::nullopt },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(QXUserInfoViewController::contactAddress(c.scheme, c.value), c.address);
    }
}

TEST_F(UserInfoTest, EditablePageChangesTheMobileNumberOnTheServer)
{
    logOnUser();
    auto page = openPage(zhangweiId, true);
    EXPECT_EQ(shape(*page), "| 职位=销售部-销售经理 | 手机=13812345678 邮箱=zhangwei@qinghe-demo.cn | 修改登录密码=");

    // The row opens the editor with the number; the position and mail rows open nothing.
    page->tableViewDidSelectRow(*page->customTableView(), IndexPath(1, 0));
    page->tableViewDidSelectRow(*page->customTableView(), IndexPath(4, 0));
    settle();
    EXPECT_EQ(m_navigation->topViewController(), page);
    page->tableViewDidSelectRow(*page->customTableView(), IndexPath(3, 0));
    settle();
    auto editor = std::dynamic_pointer_cast<QXTextEditViewController>(m_navigation->topViewController());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->title(), "编辑手机号码");
    EXPECT_EQ(editor->editType(), TextEditType::SingleLine);
    EXPECT_EQ(editor->inputedString(), "13812345678");

    // Earlier requests are forgotten here, so the empty list below speaks for the next two calls
    // and the later count of one for the editor alone.
    server.clearRequests();
    // The number the user already has and an empty one must both end without a request. The alert
    // shows that at least one of them is answered with an error.
    page->changeMobile("13812345678");
    page->changeMobile("");
    settle();
    EXPECT_TRUE(server.requestsForAction("updateUserBaseInfo").empty());
    EXPECT_TRUE(alertTitled("错误"));

    editor->textField()->setText("139-0000-1111");
    // The editor is still on top of the stack from the selection above. Finishing it hands its
    // text back to the page, which sends the number and changes its row.
    editor->editDone();
    ASSERT_TRUE(waitFor([&] { return page->rows()[3]->value() == "139-0000-1111"; }));
    // The row can change before the editor has left the stack, so there is a further wait before
    // the top screen and the number of requests are checked.
    settle(2);
    auto sent = server.requestsForAction("updateUserBaseInfo");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].field("mobile"), "139-0000-1111");
    EXPECT_EQ(m_navigation->topViewController(), page);

    // The server keeps it: the page of that user shows it from now on.
    auto again = std::make_shared<QXUserInfoViewController>();
    // A fresh page object knows nothing of the edit, so the number it shows must come from the
    // server. The mobile row has index 3 in read-only mode as well.
    again->setUserId(Value(zhangweiId));
    m_navigation->pushViewController(again, false);
    ASSERT_TRUE(waitFor([&] { return !again->rows().empty(); }));
    EXPECT_EQ(again->rows()[3]->value(), "139-0000-1111");
}

TEST_F(UserInfoTest, UploadedPortraitIsSquareAndComesBack)
{
    logOnUser("lina");
    auto page = openPage("e8b80df8-fd8f-53ab-8e8f-51e42b400dfb", true);
    // Without a portrait at the start, the wait below can end only through the upload.
    EXPECT_FALSE(page->userPortraitImageAttachment());
    int updates = 0;
    auto observer = NotificationCenter::defaultCenter().subscribe(QXMeNotifications::userPortraitImageUpdate, [&](const Notification&) { ++updates; });

    // The picture is not square on purpose: 300 by 200 has to arrive as 200 by 200, the length of
    // its shorter side.
    page->uploadPortrait(Image::solidColor(Color::fromRGB255(200, 30, 30), Size(300, 200)));
    ASSERT_TRUE(waitFor([&] { return page->userPortraitImageAttachment() != nullptr; }));
    EXPECT_EQ(updates, 1);
    auto sent = server.requestsForAction("uploadUserHeadImage");
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].files.size(), 1u);
    EXPECT_EQ(sent[0].files[0].fieldName, "file");
    const std::string& name = sent[0].files[0].fileName;
    EXPECT_EQ(name.size(), 36u + 4u);
    EXPECT_EQ(name.substr(36), ".JPG");
    // Comparing the name with its own capitals shows that it holds no small letter. The cast
    // matters because toupper is undefined for a negative char.
    EXPECT_EQ(name, [&] { std::string upper = name; for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c))); return upper; }());
    const std::string& bytes = sent[0].files[0].content;
    // Decodes the bytes the server received, so the size checked is that of the transmitted
    // picture.
    Image uploaded = Image::decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_EQ(uploaded.pixelWidth(), uploaded.pixelHeight());
    EXPECT_EQ(uploaded.pixelWidth(), 200);
}

TEST_F(UserInfoTest, AFailedPortraitUploadIsAlwaysToldWithAReason)
{
    logOnUser("lina");
    auto page = openPage("e8b80df8-fd8f-53ab-8e8f-51e42b400dfb", true);
    int updates = 0;
    auto observer = NotificationCenter::defaultCenter().subscribe(QXMeNotifications::userPortraitImageUpdate, [&](const Notification&) { ++updates; });
    const std::string json = "application/json; charset=utf-8";
    // The expected message is the server's own reason where it sends a text, and the general title
    // where the reason is null or absent or the answer cannot be read.
    struct Case {
        const char* name;
        devserver::CannedAnswer answer;
        std::string message;
    } cases[] = {
        { "refused with a message", { "uploadUserHeadImage", 1, 200, json, R"({"dto":{"success":false,"message":"图片过大"}})", {} }, "图片过大" },
        { "refused with a null message", { "uploadUserHeadImage", 1, 200, json, R"({"dto":{"success":false,"message":null}})", {} },
            QXInternetConnecter::unreadableAnswerTitle },
        { "refused without a message", { "uploadUserHeadImage", 1, 200, json, R"({"dto":{"success":false}})", {} }, QXInternetConnecter::unreadableAnswerTitle },
        { "an error page", { "uploadUserHeadImage", 1, 500, "text/html", "<html><body>Internal Server Error</body></html>", {} },
            QXInternetConnecter::unreadableAnswerTitle },
        { "a text that is no envelope", { "uploadUserHeadImage", 1, 200, json, "ok", {} }, QXInternetConnecter::unreadableAnswerTitle },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.setCannedAnswer(c.answer);
        page->uploadPortrait(Image::solidColor(Color::fromRGB255(200, 30, 30), Size(300, 200)));
        ASSERT_TRUE(waitFor([&] { return alertTitled("头像更新失败") != nullptr; })) << "the failure was not shown";
        EXPECT_EQ(alertTitled("头像更新失败")->message(), c.message);
        // The counter runs on through all cases, so it stays 0 only if none of the failures so far
        // announced a new portrait.
        EXPECT_EQ(updates, 0);
        EXPECT_FALSE(page->userPortraitImageAttachment());
        // An alert left open would satisfy the wait of the next case before its own answer had
        // arrived.
        for (auto& shown : AlertView::visibleAlerts())
            shown->dismissWithClickedButtonIndex(-1, false);
        server.clearCannedAnswers();
    }
}

// A camera or album that cannot be used says why and opens no picker. A refused one says how to
// allow it: a pushed page stays where it is, a presented one closes after the alert. A device
// without a camera says so, naming the camera, and the page stays, presented or pushed, so that
// the portrait can come from the album. (Without a camera the camera opened on a black screen whose
// shutter did nothing.)
TEST_F(UserInfoTest, ACameraOrAlbumThatCannotBeUsedSaysWhyAndOnlyARefusalClosesAPresentedPage)
{
    logOnUser();
    // The process id in the name keeps test processes running at the same time from sharing the
    // picture.
    auto lens = std::filesystem::temp_directory_path() / ("qx-me-camera-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(Image::solidColor(Color::whiteColor(), Size(64, 48)).writePNG(lens));
    // One way to lose the camera or the album: takeAway changes the shared device or permission
    // object, open then asks the page for a picker, and alert is the title that must follow.
    struct Case {
        const char* alert;
        std::function<void()> takeAway;
        std::function<void(QXUserInfoViewController&)> open;
        bool presentedPageCloses;
    } cases[] = {
        { QXCameraCheck::noCameraTitle, [] { CameraDevice::shared().setSource({}); }, [](QXUserInfoViewController& page) { page.openCamera(); }, false },
        { "无法开启摄像头", [] { QXDevicePermissions::shared().cameraStatus = [] { return QXDevicePermissions::AuthorizationStatus::Denied; }; },
            [](QXUserInfoViewController& page) { page.openCamera(); }, true },
        { "无法查看相册", [] { QXDevicePermissions::shared().photoLibraryAvailable = [] { return false; }; },
            [](QXUserInfoViewController& page) { page.openAlbum(); }, true },
        { "无法查看相册", [] { QXDevicePermissions::shared().savedPhotosAlbumAvailable = [] { return false; }; },
            [](QXUserInfoViewController& page) { page.openAlbum(); }, true },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.alert);
        // Permissions and camera are shared objects and keep the changes of the round before. Both
        // are set anew first, so that takeAway makes the only obstacle; a refused camera could
        // otherwise be reported as a missing one.
        QXDevicePermissions::shared().reset();
        ASSERT_TRUE(CameraDevice::shared().setSource(lens.string()));
        c.takeAway();
        auto page = openPage(zhangweiId, true);
        // The second page lies on top of the first, so if it closed itself the first would be
        // uncovered and the check of the top screen would fail.
        auto pushed = std::make_shared<QXUserInfoViewController>();
        pushed->setUserId(Value(zhangweiId));
        pushed->setIsForEditing(true);
        m_navigation->pushViewController(pushed, false);
        settle();
        c.open(*pushed);
        ASSERT_TRUE(answerAlertTitled(c.alert, 0));
        settle();
        EXPECT_EQ(m_navigation->topViewController(), pushed);
        // The root presents the whole stack, which must not be closed in place of the pushed page.
        EXPECT_TRUE(m_root->presentedViewController());
        EXPECT_FALSE(m_navigation->presentedViewController()) << "a picker opened";

        auto presented = std::make_shared<QXUserInfoViewController>();
        presented->setUserId(Value(zhangweiId));
        m_navigation->presentViewController(presented, false);
        settle();
        c.open(*presented);
        ASSERT_TRUE(answerAlertTitled(c.alert, 0));
        settle(1);
        if (c.presentedPageCloses) {
            EXPECT_FALSE(m_navigation->presentedViewController());
        } else {
            EXPECT_EQ(m_navigation->presentedViewController(), presented);
            EXPECT_FALSE(presented->presentedViewController()) << "a picker opened";
            m_navigation->dismissViewControllerAnimated(false);
            settle();
        }
        // Takes down the stack that openPage presented, so that the next round starts from the
        // bare root.
        m_root->dismissViewControllerAnimated(false);
        settle();
    }
    // The shared camera device would otherwise keep the path of a picture that the next line
    // deletes.
    CameraDevice::shared().setSource({});
    std::filesystem::remove(lens);
}

// The album picker's bar is dark and blurred with white buttons and title, and every screen it
// pushes sets the light status bar whenever it is about to appear.
TEST_F(UserInfoTest, TheAlbumPickerHasTheBlurredBarAndALightStatusBar)
{
    logOnUser();
    auto page = openPage(zhangweiId, true);
    // Starting from the default style means that the light one below must have been set after the
    // picker opened.
    StatusBar::shared().setStyle(StatusBarStyle::Default);
    page->openAlbum();
    settle();
    // A screen on a stack presents through its navigation controller.
    auto picker = std::dynamic_pointer_cast<NavigationController>(m_navigation->presentedViewController());
    ASSERT_TRUE(picker);
    ASSERT_TRUE(std::dynamic_pointer_cast<AlbumPickerViewController>(picker->topViewController()));
    auto bar = picker->navigationBar();
    ASSERT_TRUE(bar);
    bool blurred = false;
    for (auto& view : bar->backgroundView()->subviews()) {
        if (auto blur = std::dynamic_pointer_cast<VisualEffectView>(view))
            blurred |= blur->style() == BlurEffectStyle::Dark;
    }
    EXPECT_TRUE(blurred) << "the picker's bar has no dark blur";
    EXPECT_EQ(bar->tintColor(), Color::whiteColor());
    EXPECT_EQ(bar->titleColor(), Color::whiteColor());

    auto album = std::make_shared<ViewController>();
    picker->pushViewController(album, false);
    settle();
    EXPECT_EQ(StatusBar::shared().style(), StatusBarStyle::LightContent);
    // Coming back to the pushed screen sets it again.
    auto detail = std::make_shared<ViewController>();
    picker->pushViewController(detail, false);
    settle();
    // Undoes the style while the second screen is on top, so only the return to the first can make
    // it light again.
    StatusBar::shared().setStyle(StatusBarStyle::Default);
    picker->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(picker->topViewController(), album);
    EXPECT_EQ(StatusBar::shared().style(), StatusBarStyle::LightContent);
}
