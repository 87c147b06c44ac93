/*
 * Runs the personal tab: a portrait header above a table of entries and gaps. The rows are filled
 * first, then the table and header are built, then the portrait is requested, whose answer writes
 * into that header. A tap calls the member function stored in the row, which pushes a screen,
 * opens attendance or starts the code reader; the reader's outcome returns through the two
 * imagePicker methods. The position entry must stay at index 1 of m_rows, because its title
 * refresh and its extra label find it by that index.
 */
#include "me/QXMeViewController.h"

#include "attachments/QXAttachmentsModel.h"
#include "attachments/QXImageBrowseViewController.h"
#include "foundation/QXAlertView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXImageView.h"
#include "foundation/QXScreenRegistry.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "me/QXChangePositionViewController.h"
#include "me/QXMeListDataModel.h"
#include "me/QXMeListTableViewCell.h"
#include "me/QXMeNotifications.h"
#include "me/QXMyConsultantViewController.h"
#include "me/QXPortraitHeaderView.h"
#include "me/QXPortraitScreenLayout.h"
#include "me/QXSettingViewController.h"
#include "me/QXStretchyHeader.h"
#include "me/QXUserInfoViewController.h"
#include "me/QXWebViewController.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/media/ZBarReaderResult.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <algorithm>
#include <cctype>
#include <cmath>

using namespace qx;

namespace {

// All gaps share this one identifier, while entryReuse is only a prefix to which the row number is
// added.
constexpr const char* meSeparatorReuse = "reuseSeparator";
constexpr const char* entryReuse = "reuseMeEntry";

std::shared_ptr<QXMeListDataModel> separatorRow()
{
    // The selector stays null, which is what makes a tap on a gap do nothing.
    auto row = std::make_shared<QXMeListDataModel>();
    row->setIsForSeparator(true);
    row->setHeight(QXMeListDataModel::separatorHeight);
    return row;
}

std::shared_ptr<QXMeListDataModel> entryRow(std::string title, const char* imageName, QXMeListDataModel::Selector selector, bool lastInGroup)
{
    auto row = std::make_shared<QXMeListDataModel>();
    row->setTitle(Value(std::move(title)));
    row->setImageName(Value(imageName));
    row->setSelector(selector);
    row->setLastInGroup(lastInGroup);
    return row;
}

std::string textOf(const Value& value)
{
    return QXCommonUtil::checkNotNull(value) ? value.asString() : std::string("(null)");
}

} // namespace

QXMeViewController::QXMeViewController() = default;
QXMeViewController::~QXMeViewController() = default;

void QXMeViewController::viewDidLoad()
{
    // The page draws its own header in place of the bar; the shared behaviour reads this flag.
    setIsHiddeNavigationBar(*this, true);
    ViewController::viewDidLoad();
    // The rows must exist before createUI makes the table that asks for them, and the header must
    // exist before the portrait request, whose answer uses m_headerView unchecked.
    initData();
    createUI();
    getUserPortraitImage();
    // Each notification fetches the picture again from the server; the subscription is kept in a
    // member so that it lasts beyond this method.
    m_portraitObserver = NotificationCenter::defaultCenter().subscribe(QXMeNotifications::userPortraitImageUpdate,
        qx::weakLambda(this, [](QXMeViewController& self, const Notification&) { self.getUserPortraitImage(); }));
}

void QXMeViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // A position switch reaches the page here: the row follows the session user's names.
    if (m_rows.size() > 1)
        m_rows[1]->setTitle(Value(positionRowTitle()));
    // The cells copy their title from the model, so the new text shows only after a reload.
    if (m_customTableView)
        m_customTableView->reloadData();
}

std::string QXMeViewController::positionRowTitle() const
{
    auto user = QXSessionState::shared().currentUser();
    // Without a user the title takes the same form as for a user with neither name.
    if (!user)
        return "(null)-(null)";
    return textOf(user->ouName()) + "-" + textOf(user->currentPositionName());
}

bool QXMeViewController::holdsSeveralPositions() const
{
    auto user = QXSessionState::shared().currentUser();
    // The order of the tests matters: the user is checked before its list, and the list's type
    // before its count. With one position or none the row has no arrow, no label and no action.
    return user && user->positionsArray().isArray() && user->positionsArray().count() > 1;
}

void QXMeViewController::initData()
{
    auto position = entryRow(positionRowTitle(), "icon_character", &QXMeViewController::changePosition, false);
    // The arrow is decided here once; later appearances renew only the title.
    position->setShowDetails(holdsSeveralPositions());
    // Gaps lie at 0, 3, 5 and 7 and entries at 1, 2, 4, 6 and 8. The last entry before a gap, and
    // the final one, carry the flag that draws their line from the left edge. A row put in before
    // the position entry would move it off index 1.
    m_rows = {
        separatorRow(),
        position,
        entryRow("我的顾问", "icon_consultant", &QXMeViewController::showMyConsultant, true),
        separatorRow(),
        entryRow("签到", "icon_sign_in", &QXMeViewController::registerAttendance, true),
        separatorRow(),
        entryRow("扫一扫", "icon_scan", &QXMeViewController::openScan, true),
        separatorRow(),
        entryRow("设置", "icon_setting", &QXMeViewController::showSettingCenter, true),
    };
}

void QXMeViewController::createUI()
{
    double width = Screen::mainScreen().size().width;
    // Above the tab bar's 49 points.
    auto layout = QXPortraitScreenLayout::install(*this, "icon_me_header", 49,
        qx::weakLambda(this, [](QXMeViewController& self, QXImageView&) { self.userPortraitImageTap(); }));
    m_customTableView = layout.tableView;
    m_headerView = layout.headerView;
    auto user = QXSessionState::shared().currentUser();
    // A missing name becomes empty text here, not the "(null)" used in the position row.
    std::string name = user && QXCommonUtil::checkNotNull(user->userRealName()) ? user->userRealName().asString() : std::string();
    bool male = user && user->gender().isString() && user->gender().asString() == "male";
    m_headerView->setName(name, male ? "icon_male" : "icon_female");

    // A width of 414 gives a height of 28, 375 gives 25, and 320 gives 20, since both comparisons
    // are strict.
    double buttonHeight = width > 380 ? 28 : width > 320 ? 25 : 20;
    double buttonWidth = width > 320 ? 90 : 80;
    // The button reaches past the right edge by half its height, so only its left end looks round.
    // At a width of 375 it starts at 375 - 90 + 12.5 = 297.5 and ends at 387.5. The left title
    // inset of 12.5 keeps the text clear of the curve.
    m_editUserMessageButton = QXUIFactory::buttonWithFrame(Rect(width - buttonWidth + buttonHeight / 2, 40, buttonWidth, buttonHeight), { .backgroundColor = QXColorMaker::grayEFEFF4WithAlpha(0.8), .title = "编辑资料", .titleFont = Font::systemFontOfSize(14), .titleColor = QXColorMaker::green3A6746WithAlpha(1), .disabledColor = QXColorMaker::green3A6746WithAlpha(1) }, this,
        qx::weakLambda(this, [](QXMeViewController& self, Control&) { self.editUserMessage(); }));
    m_editUserMessageButton->setCornerRadius(buttonHeight / 2);
    m_editUserMessageButton->setClipsToBounds(true);
    m_editUserMessageButton->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
    m_editUserMessageButton->setTitleEdgeInsets(EdgeInsets(0, buttonHeight / 2, 0, 0));
    m_headerView->addSubview(m_editUserMessageButton);

    // Made last, as it needs both the finished table and the header view.
    m_header = std::make_shared<QXStretchyHeader>(m_customTableView, m_headerView);
}

void QXMeViewController::getUserPortraitImage()
{
    auto user = QXSessionState::shared().currentUser();
    // Without a user the request still goes out, with an empty userId.
    Value params = Value::dictionary({ { "action", "getUserHeadImage" }, { "userId", user ? user->userId() : Value() } });
    QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::sessionDataEndpoint(), params,
        qx::weakLambda(this, [](QXMeViewController& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            // Without the picture's record, whatever the reason, the page shows the default portrait.
            Value data = outcome.success() ? answer.envelope->data() : Value();
            // A successful answer counts only if its data is a dictionary; anything else is
            // treated like a failed request.
            if (!QXCommonUtil::checkNotNull(data) || !data.isDictionary()) {
                self.showDefaultPortrait();
                return;
            }
            // The record is kept beyond this answer because a tap on the portrait opens the
            // browser with it.
            self.m_userPortraitImageAttachment = QXBaseModel::modelWithDicData<QXAttachmentsModel>(data);
            auto portrait = self.m_headerView->portraitImageView();
            // The wanted width is passed as a whole number, rounded up so that the picture is not
            // narrower than its view: 70.5 becomes 71.
            portrait->setImageWithAttachmentModel(self.m_userPortraitImageAttachment, nullptr,
                static_cast<int64_t>(std::ceil(portrait->frame().width())), Image(), Image());
        }));
}

void QXMeViewController::showDefaultPortrait()
{
    auto user = QXSessionState::shared().currentUser();
    bool female = user && user->gender().isString() && user->gender().asString() == "female";
    m_headerView->portraitImageView()->setImage(ImageCatalog::named(female ? "icon_user_portrait_female" : "icon_user_portrait_male"));
}

void QXMeViewController::userPortraitImageTap()
{
    // Until a picture's record has arrived there is nothing to enlarge, so a tap on the default
    // portrait is ignored.
    if (!m_userPortraitImageAttachment)
        return;
    auto browser = std::make_shared<QXImageBrowseViewController>();
    browser->setAttachments({ m_userPortraitImageAttachment });
    browser->setImageBrowseType(QXImageBrowseType::Portrait);
    presentViewController(browser, true);
}

void QXMeViewController::push(std::shared_ptr<ViewController> screen)
{
    // Outside a navigation controller the screen is simply dropped, so callers need no check of
    // their own.
    if (auto* navigation = navigationController())
        navigation->pushViewController(std::move(screen), true);
}

void QXMeViewController::editUserMessage()
{
    // The button takes no second tap while the page is being pushed.
    m_editUserMessageButton->setUserInteractionEnabled(false);
    auto user = QXSessionState::shared().currentUser();
    auto page = std::make_shared<QXUserInfoViewController>();
    // The user and the editing mode are set before the push, so the page has them by the time it
    // is shown.
    page->setUserId(user ? user->userId() : Value());
    page->setIsForEditing(true);
    push(page);
    m_editUserMessageButton->setUserInteractionEnabled(true);
}

void QXMeViewController::changePosition()
{
    // This test also guarantees the user and the array that are dereferenced below without a
    // further check.
    if (!holdsSeveralPositions())
        return;
    auto screen = std::make_shared<QXChangePositionViewController>();
    screen->setTitle("岗位切换");
    // The screen receives a copy, so its row numbers keep matching its own list even if the
    // session's list changes meanwhile.
    setDataSourceArray(*screen, QXSessionState::shared().currentUser()->positionsArray().copy());
    push(screen);
}

void QXMeViewController::showMyConsultant()
{
    auto screen = std::make_shared<QXMyConsultantViewController>();
    screen->setTitle("我的顾问");
    push(screen);
}

void QXMeViewController::registerAttendance()
{
    // If the location check fails, the attendance screen is not opened at all.
    if (!QXCommonUtil::checkLocationServicesAuthStatus())
        return;
    QXScreenRegistry::openAttendance(*this, Value("签到"), Value(attendanceChannel));
}

void QXMeViewController::openScan()
{
    // The page hands itself over as a shared pointer, to be told of a cancelled or finished scan.
    QXScreenRegistry::openCodeReader(*this, true, qx::sharedFrom(this));
}

void QXMeViewController::showSettingCenter()
{
    auto screen = std::make_shared<QXSettingViewController>();
    screen->setTitle("设置");
    push(screen);
}

long QXMeViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    return static_cast<long>(m_rows.size());
}

std::optional<double> QXMeViewController::tableViewHeightForRow(TableView&, const IndexPath& indexPath)
{
    // The index is checked by at(), which throws for a row beyond the list instead of reading past
    // it.
    auto& row = m_rows.at(static_cast<size_t>(indexPath.row));
    return row->isForSeparator() ? QXMeListDataModel::separatorHeight : row->height();
}

std::shared_ptr<TableViewCell> QXMeViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    double width = Screen::mainScreen().size().width;
    auto& row = m_rows.at(static_cast<size_t>(indexPath.row));
    if (row->isForSeparator()) {
        auto cell = table.dequeueReusableCell(meSeparatorReuse);
        if (!cell) {
            cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, meSeparatorReuse);
            cell->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(0));
            cell->setSelectionStyle(TableViewCellSelectionStyle::None);
            // The line is the lowest half point of the 20 point gap and so forms the top edge of
            // the group below. It is added only when the cell is created; adding it on each call
            // would pile up lines in reused cells.
            auto line = std::make_shared<View>(Rect(0, 19.5, width, 0.5));
            line->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1));
            cell->contentView()->addSubview(line);
        }
        return cell;
    }
    // Each entry keeps its own cell, so that the position row's label stays on that row alone.
    std::string reuse = std::string(entryReuse) + std::to_string(indexPath.row);
    // The position entry asks for "reuseMeEntry1", a name no other row uses.
    auto cell = std::dynamic_pointer_cast<QXMeListTableViewCell>(table.dequeueReusableCell(reuse));
    if (!cell) {
        cell = std::make_shared<QXMeListTableViewCell>(TableViewCellStyle::Default, reuse);
        // The label is attached once, at creation, and before the refresh below, which moves it
        // from its 0, 0 origin to the right end. A cell made while the user held a single position
        // is reused without it.
        if (indexPath.row == 1 && holdsSeveralPositions()) {
            auto label = std::make_shared<Label>(Rect(0, 0, 90, 35));
            label->setBackgroundColor(Color::clearColor());
            label->setTextAlignment(TextAlignment::Right);
            label->setFont(Font::systemFontOfSize(14));
            label->setTextColor(QXColorMaker::green7DB488WithAlpha(1));
            label->setText("切换岗位");
            cell->addRightSubView(label);
        }
    }
    cell->refreshWithMeListDataModel(row);
    return cell;
}

void QXMeViewController::tableViewDidSelectRow(TableView&, const IndexPath& indexPath)
{
    // The bounds are tested before indexing, since operator[] does no check of its own.
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= m_rows.size())
        return;
    // The shared pointer is copied, so the row stays alive while its operation runs.
    auto row = m_rows[static_cast<size_t>(indexPath.row)];
    if (auto selector = row->selector())
        (this->*selector)();
}

void QXMeViewController::scrollViewDidScroll(ScrollView& scrollView)
{
    ViewController::scrollViewDidScroll(scrollView);
    // The table may report scrolling while createUI is still at work, before the header object
    // exists.
    if (m_header)
        m_header->scrollViewDidScroll(scrollView);
}

void QXMeViewController::imagePickerControllerDidCancel(ViewController& reader)
{
    QXScreenRegistry::stopCodeReaderAnimation();
    reader.dismissViewControllerAnimated(true);
    reader.removeFromParentViewController();
}

void QXMeViewController::imagePickerControllerDidFinishPickingMediaWithInfo(ViewController& reader, const ZBarReaderInfo& info)
{
    QXScreenRegistry::stopCodeReaderAnimation();
    std::string text = ZBarReaderResult::textOfFirstSymbol(info);
    // A result without text is no result: the reader stays open and nothing is shown.
    if (text.empty())
        return;
    // The result is shown from the completion of the dismissal, so that a push or an alert does
    // not collide with the reader still on screen. The text is captured by value because this
    // method has returned by then.
    reader.dismissViewControllerAnimated(true, qx::weakLambda(this, [text](QXMeViewController& self) { self.showScanResult(text); }));
    reader.removeFromParentViewController();
}

bool QXMeViewController::isWebAddress(const std::string& text)
{
    std::string head = text.substr(0, 8);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes of non-ASCII text can have.
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A scheme alone is no address: something must follow it.
    if (head.rfind("http://", 0) == 0)
        return text.size() > 7;
    if (head.rfind("https://", 0) == 0)
        return text.size() > 8;
    return false;
}

void QXMeViewController::showScanResult(const std::string& text)
{
    if (isWebAddress(text)) {
        auto page = std::make_shared<QXWebViewController>();
        page->setTitle("网页");
        // The page gets the text exactly as scanned, since the case of a path can matter.
        page->setUrl(Value(text));
        push(page);
        return;
    }
    // Any other text is only displayed, with a single button and no action behind it.
    auto alert = QXAlertView::initWithTitle(Value("扫描结果"), Value(text), Value("确定"), Value());
    alert->show();
}
