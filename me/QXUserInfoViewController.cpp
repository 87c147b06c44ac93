/*
 * Shows a user's portrait, name and contact rows, and in editing mode lets the portrait, the
 * mobile number and the password be changed. The loaded answer is turned into a list of rows that
 * the table callbacks read by index, so the table is reloaded after the list or a row's value
 * changes. A new portrait comes from the camera or the album, is cropped and uploaded, and once
 * accepted makes the page load its information again. Calls, text messages and mails share one
 * path that asks the user before it leaves the application. Answers may arrive after the page has
 * gone, so the network callbacks hold it weakly.
 */
#include "me/QXUserInfoViewController.h"

#include "attachments/QXAttachmentsModel.h"
#include "attachments/QXCameraCheck.h"
#include "attachments/QXImageBrowseViewController.h"
#include "foundation/QXAlertView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXContactLinks.h"
#include "foundation/QXImageView.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/UINavigationBarBlur.h"
#include "foundation/ViewControllerNewProperties.h"
#include "me/QXMeNotifications.h"
#include "me/QXPortraitHeaderView.h"
#include "me/QXPortraitScreenLayout.h"
#include "me/QXStretchyHeader.h"
#include "me/QXTextEditViewController.h"
#include "me/QXUserMessageModel.h"
#include "me/QXUserMessageTableViewCell.h"
#include "net/QXDataService.h"
#include "net/QXFailureAlert.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UUID.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/media/AlbumPickerViewController.h"
#include "platform/media/CameraPickerViewController.h"
#include "platform/net/HTTPRequest.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/services/StatusBar.h"
#include "platform/services/URLOpener.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <algorithm>
#include <cctype>
#include <cmath>

using namespace qx;

namespace {

// Two queues, because the cells differ in kind: a separator cell is a plain one with a line added,
// a row cell is cast to its own class when it is taken back.
constexpr const char* separatorReuse = "reuseSeparator";
constexpr const char* rowReuse = "userMessageReuse";

// Turns an absent value into empty text, so that the row builders can join and compare texts
// without testing for null each time.
std::string presentText(const Value& value)
{
    return QXCommonUtil::checkNotNull(value) ? value.asString() : std::string();
}

// No message type is set here, so code that looks at a row's type has to ask isForSeparator first.
std::shared_ptr<QXUserMessageModel> separatorRow(bool editing)
{
    auto row = std::make_shared<QXUserMessageModel>();
    row->setIsForSeparator(true);
    row->setIsEditing(editing);
    row->setHeight(QXUserMessageModel::separatorHeight);
    return row;
}

std::shared_ptr<QXUserMessageModel> row(UserMessageType type, const char* caption, std::string value, bool editing)
{
    auto row = std::make_shared<QXUserMessageModel>();
    row->setMessageType(type);
    row->setCaption(caption);
    row->setValue(std::move(value));
    row->setIsEditing(editing);
    return row;
}

} // namespace

QXUserInfoViewController::QXUserInfoViewController()
{
    setIsHiddeNavigationBar(*this, true);
    setAnimationForTabBar(*this, false);
    setDataSourceArray(*this, Value::array());
}

QXUserInfoViewController::~QXUserInfoViewController() = default;

// A scheme other than these three yields no address, and confirmAndOpen then returns without
// asking the user anything.
std::optional<std::string> QXUserInfoViewController::contactAddress(const std::string& scheme, const std::string& value)
{
    if (scheme == "tel")
        return QXContactLinks::telephoneLink(Value(value));
    if (scheme == "sms")
        return QXContactLinks::textMessageLink(Value(value));
    if (scheme == "mailto")
        return QXContactLinks::mailLink(Value(value));
    return std::nullopt;
}

std::string QXUserInfoViewController::callTitle(const std::string& value)
{
    return "呼叫\n" + value + "\n?";
}

std::string QXUserInfoViewController::textTitle(const std::string& value)
{
    return "发送短信给\n" + value + "\n?\n这将跳转到系统的短信编辑界面";
}

std::string QXUserInfoViewController::mailTitle(const std::string& value)
{
    return "发送邮件给\n" + value + "\n?\n这将跳转到系统的邮件发送界面";
}

void QXUserInfoViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // The views come first: the handler of the loaded information uses the header and the table
    // without testing them for null.
    createUI();
    getUserBaseInfo();
}

void QXUserInfoViewController::createUI()
{
    // The picture in the header belongs to the page's own views, so its tap handler holds the page
    // weakly; a strong hold could keep both alive in a circle.
    auto layout = QXPortraitScreenLayout::install(*this, m_isForEditing ? "icon_me_header_edit" : "icon_me_header", 0,
        qx::weakLambda(this, [](QXUserInfoViewController& self, QXImageView&) { self.userPortraitImageTap(); }));
    m_customTableView = layout.tableView;
    m_headerView = layout.headerView;
    auto portrait = m_headerView->portraitImageView();
    if (m_isForEditing) {
        Rect frame = portrait->frame();
        double side = frame.width();
        // Centres a 40 by 40 badge at 93% of the portrait's width and 75% down; the 20 is half the
        // badge. A portrait of side 100 at (110, 60) has the centre at (203, 135) and so the badge
        // at (183, 115). The width serves for both directions, which supposes a square portrait.
        auto camera = std::make_shared<ImageView>(Rect(frame.x() + 0.93 * side - 20, frame.y() + 0.75 * side - 20, 40, 40));
        camera->setImage(ImageCatalog::named("icon_camera"));
        m_headerView->addSubview(camera);
    }
    m_header = std::make_shared<QXStretchyHeader>(m_customTableView, m_headerView);

    m_backButton = std::make_shared<Button>(Rect(0, 27, 70, 30));
    m_backButton->setBackgroundColor(Color::clearColor());
    m_backButton->setImage(ImageCatalog::named("icon_back_5"), ControlStateNormal);
    // The insets leave 25 by 25 for the icon inside a button of 70 by 30, so the area that takes a
    // touch is larger than the picture.
    m_backButton->setContentEdgeInsets(EdgeInsets(2.5, 15, 2.5, 30));
    m_backButton->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXUserInfoViewController& self, Control&) { self.backAction(); }));
    // Added to the page's view and not to the table, so it stays in place while the rows scroll.
    // With the navigation bar hidden, this button is the page's own way back.
    view()->addSubview(m_backButton);
}

void QXUserInfoViewController::getUserBaseInfo()
{
    QXDataService::getUserBaseInfoWithUserId(m_userId, qx::weakLambda(this, [](QXUserInfoViewController& self, const Value& data, const QXOutcome& outcome) {
        // A page whose information was refused says why; the sender has told of every other failure.
        if (!outcome.success()) {
            QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
            return;
        }
        // A successful answer that is no dictionary leaves the header and the rows as they were.
        if (!data.isDictionary())
            return;
        Value headImage = data.get("HeadImage");
        bool female = data.get("Gender").isString() && data.get("Gender").asString() == "女";
        auto portrait = self.m_headerView->portraitImageView();
        if (QXCommonUtil::checkNotNull(headImage) && headImage.isDictionary()) {
            // Kept beyond this handler because a tap on the portrait opens the browser with it
            // when the page is not for editing.
            self.m_userPortraitImageAttachment = QXBaseModel::modelWithDicData<QXAttachmentsModel>(headImage);
            // The width is rounded up, since the cast alone would cut 79.5 to 79 and ask for a
            // picture smaller than its view.
            portrait->setImageWithAttachmentModel(self.m_userPortraitImageAttachment, nullptr,
                static_cast<int64_t>(std::ceil(portrait->frame().width())), Image(), Image());
        } else {
            portrait->setImage(ImageCatalog::named(female ? "icon_user_portrait_female" : "icon_user_portrait_male"));
        }
        bool male = data.get("Gender").isString() && data.get("Gender").asString() == "男";
        self.m_headerView->setName(presentText(data.get("UserName")), male ? "icon_male" : "icon_female");
        // The list has to be rebuilt before the reload, which makes the table ask for its row
        // count and cells again.
        self.initUserMessageWithData(data);
        self.m_customTableView->reloadData();
    }));
}

// Builds the list anew from one answer. Outside editing a contact row appears only if it has a
// value, and the separator before the contacts only if at least one of them does: with a mobile
// number alone there are four rows, with neither two. In editing mode both contacts appear even
// when empty, followed by the password row, which makes seven.
void QXUserInfoViewController::initUserMessageWithData(const Value& data)
{
    bool hasMobile = QXCommonUtil::checkNotNull(data.get("Mobile"));
    bool hasMail = QXCommonUtil::checkNotNull(data.get("EMail"));
    // The unit and the position as far as they are known: a missing one leaves no gap and no dash.
    std::string unit = presentText(data.get("OUName"));
    std::string post = presentText(data.get("PositionName"));
    // With one side empty the plain sum is just the other side: "" and "B" give "B", while "A" and
    // "B" give "A-B".
    std::string position = unit.empty() || post.empty() ? unit + post : unit + "-" + post;
    m_rows.clear();
    m_rows.push_back(separatorRow(m_isForEditing));
    m_rows.push_back(row(UserMessageType::Position, "职位", position, m_isForEditing));
    if (hasMobile || hasMail || m_isForEditing)
        m_rows.push_back(separatorRow(m_isForEditing));
    if (hasMobile || m_isForEditing)
        m_rows.push_back(row(UserMessageType::Mobile, "手机", presentText(data.get("Mobile")), m_isForEditing));
    if (hasMail || m_isForEditing)
        m_rows.push_back(row(UserMessageType::EMail, "邮箱", presentText(data.get("EMail")), m_isForEditing));
    if (m_isForEditing) {
        m_rows.push_back(separatorRow(m_isForEditing));
        m_rows.push_back(row(UserMessageType::PasswordChange, "修改登录密码", std::string(), true));
    }
}

void QXUserInfoViewController::backAction()
{
    m_backButton->setUserInteractionEnabled(false);
    // A page on a stack is popped; one presented without a stack has nothing to pop from and is
    // dismissed.
    if (auto* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
    else
        dismissViewControllerAnimated(true);
    m_backButton->setUserInteractionEnabled(true);
}

void QXUserInfoViewController::userPortraitImageTap()
{
    // The same tap has two meanings: in editing mode it asks where a new portrait shall come from,
    // otherwise it shows the present one in the browser. Until a portrait has been loaded there is
    // nothing to browse and the tap does nothing.
    if (m_isForEditing) {
        auto sheet = std::make_shared<ActionSheet>(std::string(), qx::sharedFrom(this),
            std::string("取消"), std::nullopt, std::vector<std::string> { "拍照", "从手机相册选择" });
        sheet->showInView(view().get());
        return;
    }
    if (!m_userPortraitImageAttachment)
        return;
    auto browser = std::make_shared<QXImageBrowseViewController>();
    browser->setAttachments({ m_userPortraitImageAttachment });
    browser->setImageBrowseType(QXImageBrowseType::Portrait);
    presentViewController(browser, true);
}

// The indexes follow the order of the titles given to the sheet in userPortraitImageTap, so the
// two places must change together. Any other index does nothing.
void QXUserInfoViewController::actionSheetClickedButtonAtIndex(ActionSheet&, long buttonIndex)
{
    if (buttonIndex == 0)
        openCamera();
    else if (buttonIndex == 1)
        openAlbum();
}

void QXUserInfoViewController::permissionRefused(const char* title, const char* message)
{
    auto alert = QXAlertView::initWithTitle(Value(title), Value(message), Value("知道了"), Value());
    // A presented page closes itself; a page on a stack stays, so that the user is not thrown out of
    // the screen they came from.
    alert->setClickedButtonAtIndexBlock(qx::weakLambda(this, [](QXUserInfoViewController& self, int64_t) {
        if (!self.navigationController())
            self.dismissViewControllerAnimated(true);
    }));
    alert->show();
}

// Two conditions are tested in turn, the camera and then the permission. Only the second goes
// through permissionRefused, whose alert closes a page that has no navigation stack.
void QXUserInfoViewController::openCamera()
{
    // Without a camera the page stays, so that the portrait can come from the album.
    if (!QXCameraCheck::checkCameraAvailable(true))
        return;
    if (!QXCommonUtil::checkCameraAuthStatus()) {
        permissionRefused("无法开启摄像头", "请在您手机的【设置】->【隐私】->【相机】选项中，允许【澄岚全协同】使用相机");
        return;
    }
    auto camera = std::make_shared<CameraPickerViewController>();
    camera->setPickedBlock(qx::weakLambda(this, [](QXUserInfoViewController& self, const Image& shot) {
        self.closePicker();
        self.uploadPortrait(shot);
    }));
    camera->setCancelledBlock(qx::weakLambda(this, [](QXUserInfoViewController& self) { self.closePicker(); }));
    // Set before the picker is presented, because closePicker dismisses what this field holds and
    // both camera callbacks rely on it.
    m_picker = camera;
    presentViewController(camera, true);
}

void QXUserInfoViewController::openAlbum()
{
    if (!QXCommonUtil::checkAlbumAuthStatus()) {
        permissionRefused("无法查看相册", "请在您手的【设置】->【隐私】-> 【照片】选项中，允许【澄岚全协同】查看相册");
        return;
    }
    auto picker = std::make_shared<AlbumPickerViewController>();
    picker->setMaximumNumberOfSelection(1);
    picker->setPickedBlock(qx::weakLambda(this, [](QXUserInfoViewController& self, const std::vector<std::shared_ptr<PhotoAsset>>& assets) {
        self.closePicker();
        // Confirming without a choice closes the picker and uploads nothing; front() on an empty
        // list would be undefined.
        if (assets.empty())
            return;
        Image photo = assets.front()->fullResolutionImage();
        if (!photo.isNull())
            self.uploadPortrait(photo);
    }));
    picker->setCancelledBlock(qx::weakLambda(this, [](QXUserInfoViewController& self) { self.closePicker(); }));
    picker->loadViewIfNeeded();
    auto navigation = NavigationController::create(picker);
    // The picker's bar is dark and blurred like the application's own bars, so the status bar over
    // every screen it pushes is light whenever that screen is about to appear.
    if (auto bar = navigation->navigationBar())
        setBlurBackGroundView(*bar);
    // Runs after each push on the picker's stack and gives the screen now on top its own hook for
    // appearing. The inner name picker means the stack here, not the album screen. Neither hook
    // captures anything, so they keep neither this page nor the stack alive.
    navigation->instanceHooks().add(ViewControllerOperation::PushViewController, HookPosition::After, [](ViewController& stack) {
        auto* picker = dynamic_cast<NavigationController*>(&stack);
        auto pushed = picker ? picker->topViewController() : nullptr;
        if (!pushed)
            return;
        pushed->instanceHooks().add(ViewControllerOperation::ViewWillAppear, HookPosition::After,
            [](ViewController&) { StatusBar::shared().setStyle(StatusBarStyle::LightContent); });
        // The pushed screen may be appearing already.
        StatusBar::shared().setStyle(StatusBarStyle::LightContent);
    });
    // The stack is stored and not the album screen inside it, since the stack is what gets
    // presented and has to be dismissed.
    m_picker = navigation;
    presentViewController(navigation, true);
}

void QXUserInfoViewController::closePicker()
{
    // The field is emptied before the dismissal, so a second callback from the same picker finds
    // null and does nothing.
    if (auto picker = std::exchange(m_picker, nullptr))
        picker->dismissViewControllerAnimated(true);
}

void QXUserInfoViewController::uploadPortrait(const Image& picked)
{
    Size size = picked.size();
    double side = std::min(size.width, size.height);
    // Cuts the largest centred square: a picture of 400 by 300 has side 300 and is cut from x 50
    // and y 0, losing 50 on the left and on the right.
    Image square = picked.cropped(Rect((size.width - side) / 2, (size.height - side) / 2, side, side));
    // Must stay ahead of the progress notice: returning after it was shown would leave it standing
    // with no request to end it.
    if (square.isNull())
        return;
    QXProgressHUD::hudExecutingWithTitle(Value("正在更新头像"), true);
    auto jpeg = square.jpegData(1.0);
    std::string name = UUID::createString();
    // The parameter is an unsigned char because toupper is undefined for negative values, which a
    // plain char may have.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // The string serves as a container of bytes. It is built from a range, so zero bytes inside
    // the JPEG do not cut it short.
    QXInternetConnecter::DataParams data { { name + ".JPG", std::string(jpeg.begin(), jpeg.end()) } };
    QXInternetConnecter::uploadFileWithBaseUrl(QXInternetConnecter::sessionDataEndpoint(), Value::dictionary({ { "action", "uploadUserHeadImage" } }),
        data, {}, {},
        qx::weakLambda(this, [](QXUserInfoViewController& self, const QXInternetConnecter::Request& request, const QXOutcome& outcome) {
            if (!outcome.success()) {
                // The upload road hands its failures back unjudged: the notice ends with the sender's text.
                QXProgressHUD::alertWithTitle(Value("头像更新失败"), Value(QXInternetConnecter::networkFailureTitle));
                return;
            }
            // A delivered request is not yet an accepted one: the outcome tells of the sending,
            // the envelope in the body holds the server's verdict. A body that gives no envelope
            // is treated as a refusal.
            auto envelope = QXBaseModel::modelWithDicData<QXNetDataModel>(QXCommonUtil::jsonWithData(request->responseData()));
            if (envelope && envelope->success().boolValue()) {
                // The page asks for its information again instead of showing the picked image, so
                // header, attachment and rows follow what the server now holds.
                self.getUserBaseInfo();
                NotificationCenter::defaultCenter().post(QXMeNotifications::userPortraitImageUpdate);
                QXProgressHUD::hudCompleteWithTitle(Value("更新成功"));
                return;
            }
            // Without a message of the server's (an error page, a text that is no envelope, a refusal
            // whose message is empty or null) the alert says the answer was unreadable: an alert
            // without a message would not be shown at all.
            Value message = envelope ? envelope->message() : Value();
            if (!message.isString() || message.stringValue().empty())
                message = Value(QXInternetConnecter::unreadableAnswerTitle);
            QXProgressHUD::alertWithTitle(Value("头像更新失败"), message);
        }));
}

// Answers the model in the list itself, so setting its value changes what the next reload shows.
// It is null before the first load and for a type that has no row, so callers have to test it.
std::shared_ptr<QXUserMessageModel> QXUserInfoViewController::rowOfType(int type) const
{
    for (auto& each : m_rows) {
        if (!each->isForSeparator() && static_cast<int>(each->messageType()) == type)
            return each;
    }
    return nullptr;
}

void QXUserInfoViewController::changeMobile(const std::string& text)
{
    auto mobileRow = rowOfType(static_cast<int>(UserMessageType::Mobile));
    if (text.empty()) {
        QXProgressHUD::alertWithTitle(Value("错误"), Value("手机号码不能为空"));
        return;
    }
    // An unchanged number costs no request. Without a mobile row there is nothing to compare with,
    // and the text is sent.
    if (mobileRow && text == mobileRow->value())
        return;
    Value params = Value::dictionary({ { "action", "updateUserBaseInfo" }, { "mobile", text } });
    // The text is copied into the callback, since the caller's string may be gone when the answer
    // comes.
    QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::sessionDataEndpoint(), params,
        qx::weakOrNull(this, [text](const std::shared_ptr<QXUserInfoViewController>& self, const QXEnvelopeAnswer&, const QXOutcome& outcome) {
            // The refusal shows even when the page has gone; the number changes only on a page that is there.
            if (!outcome.success()) {
                QXFailureAlert::showUnlessTold("修改手机失败", outcome);
                return;
            }
            if (!self)
                return;
            // The row is looked up again instead of being kept from before the request: a load
            // that ended meanwhile has rebuilt the list, and a kept row would no longer be the one
            // on screen.
            if (auto mobile = self->rowOfType(static_cast<int>(UserMessageType::Mobile)))
                mobile->setValue(text);
            self->m_customTableView->reloadData();
        }));
}

void QXUserInfoViewController::confirmAndOpen(const std::string& title, const char* scheme, const std::string& value)
{
    // The address is made before the question is put, so the user is not asked to confirm
    // something that cannot be opened.
    auto address = contactAddress(scheme, value);
    if (!address)
        return;
    auto alert = QXAlertView::initWithTitle(Value(title), Value(), Value("取消"), Value("确定"));
    // Index 1 is the confirming button, the second of the two titles. The callback holds the
    // address and not the page, so it works even if the page has gone.
    alert->setClickedButtonAtIndexBlock([address = *address](int64_t index) {
        if (index == 1)
            URLOpener::shared().openURL(address);
    });
    alert->show();
}

long QXUserInfoViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    return static_cast<long>(m_rows.size());
}

std::optional<double> QXUserInfoViewController::tableViewHeightForRow(TableView&, const IndexPath& indexPath)
{
    // at() throws for an index outside the list, so a table that still counts on older, longer
    // rows would fail here; hence the reload after each rebuild.
    auto& each = m_rows.at(static_cast<size_t>(indexPath.row));
    return each->isForSeparator() ? QXUserMessageModel::separatorHeight : each->height();
}

std::shared_ptr<TableViewCell> QXUserInfoViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    auto& each = m_rows.at(static_cast<size_t>(indexPath.row));
    if (each->isForSeparator()) {
        auto cell = table.dequeueReusableCell(separatorReuse);
        if (!cell) {
            cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, separatorReuse);
            cell->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(0));
            cell->setSelectionStyle(TableViewCellSelectionStyle::None);
            // Added once, when the cell is created; a reused cell already carries its line. The
            // line covers the heights from 29.5 to 30.
            auto line = std::make_shared<View>(Rect(0, 29.5, Screen::mainScreen().size().width, 0.5));
            line->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1));
            cell->contentView()->addSubview(line);
        }
        return cell;
    }
    // Casting null gives null, so the one test below covers both an empty queue and a cell of
    // another class.
    auto cell = std::dynamic_pointer_cast<QXUserMessageTableViewCell>(table.dequeueReusableCell(rowReuse));
    if (!cell)
        cell = std::make_shared<QXUserMessageTableViewCell>(TableViewCellStyle::Default, rowReuse);
    // Set again on each use of the cell, new or reused. The handler gets the value from the cell
    // with the tag, so it does not depend on the row's index staying the same.
    cell->setButtonAction(qx::weakLambda(this, [](QXUserInfoViewController& self, int tag, const std::string& value) {
        if (tag == QXUserMessageTableViewCell::callTag)
            self.confirmAndOpen(callTitle(value), "tel", value);
        else if (tag == QXUserMessageTableViewCell::textTag)
            self.confirmAndOpen(textTitle(value), "sms", value);
        else if (tag == QXUserMessageTableViewCell::mailTag)
            self.confirmAndOpen(mailTitle(value), "mailto", value);
    }));
    // A reused cell still shows the row it served before, so it is filled anew each time.
    cell->refreshWithUserMessageModel(each);
    return cell;
}

void QXUserInfoViewController::tableViewDidSelectRow(TableView& table, const IndexPath& indexPath)
{
    table.deselectRow(indexPath, false);
    // A tap on an index outside the list is ignored here, where the height and cell callbacks
    // would throw.
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= m_rows.size())
        return;
    // A copy of the shared pointer, which keeps the row model alive even if the list is rebuilt
    // while the tap is handled.
    auto each = m_rows[static_cast<size_t>(indexPath.row)];
    if (each->isForSeparator())
        return;
    // In editing mode only the mobile and password rows open an editor, and only on a navigation
    // stack; the position and mail rows do nothing.
    if (m_isForEditing) {
        if (each->messageType() == UserMessageType::Mobile) {
            auto editor = std::make_shared<QXTextEditViewController>();
            editor->setTitle("编辑手机号码");
            editor->setEditType(TextEditType::SingleLine);
            editor->setInputedString(each->value());
            // The editor outlives this method and may outlast the page, so its done block holds
            // the page weakly before handing the text to changeMobile.
            editor->setEditDoneBlock(qx::weakLambda(this, [](QXUserInfoViewController& self, const std::string& text) { self.changeMobile(text); }));
            if (auto* navigation = navigationController())
                navigation->pushViewController(editor, true);
        } else if (each->messageType() == UserMessageType::PasswordChange) {
            auto editor = std::make_shared<QXTextEditViewController>();
            editor->setTitle("修改登录密码");
            editor->setEditType(TextEditType::PasswordChange);
            if (auto* navigation = navigationController())
                navigation->pushViewController(editor, true);
        }
        return;
    }
    // Outside editing a tap on the mobile row offers a call and one on the mail row a mail. Text
    // messages have no row tap and are reached through the cell's button.
    if (each->messageType() == UserMessageType::Mobile)
        confirmAndOpen(callTitle(each->value()), "tel", each->value());
    else if (each->messageType() == UserMessageType::EMail)
        confirmAndOpen(mailTitle(each->value()), "mailto", each->value());
}

void QXUserInfoViewController::scrollViewDidScroll(ScrollView& scrollView)
{
    ViewController::scrollViewDidScroll(scrollView);
    // The header helper is made late in createUI, so a scroll reported before that finds none.
    if (m_header)
        m_header->scrollViewDidScroll(scrollView);
}
