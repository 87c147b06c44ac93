/*
 * Runs a screen with a picture, four entrance buttons and their badges above a paged to-do list.
 * refreshPushObject asks for message counts, to-do rows and comment marks at once, and
 * endRefreshing ends the pull-down when the first two have both reported. The to-do list loads
 * from m_currentTodoCount, where 0 replaces the rows and a higher offset appends, so a caller that
 * wants a fresh list sets it to 0 first. m_pushNum is the total sent to the tab bar; opening an
 * entrance with a badge takes that badge's number off it.
 */
#include "home/QXMyJobsViewController.h"

#include "form/model/QXFormNotifications.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXFilesManager.h"
#include "foundation/QXFirstUseGuide.h"
#include "foundation/QXTableRefresh.h"
#include "foundation/ViewControllerNewProperties.h"
#include "home/QXHomeNotifications.h"
#include "home/QXHomeScreenParts.h"
#include "home/QXRemindViewController.h"
#include "home/QXTodoListTableViewCell.h"
#include "me/QXArticleListViewController.h"
#include "me/QXMeNotifications.h"
#include "net/QXDataService.h"
#include "net/QXFailureAlert.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXRootTabBarOwner.h"
#include "net/QXSessionState.h"
#include "platform/base/FileSystem.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"
#include "workflow/QXWFDataViewController.h"
#include "workflow/QXWFListCellModel.h"
#include "workflow/QXWFTplListViewController.h"
#include "workflow/QXWorkflowNotifications.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

using namespace qx;

namespace {

// Counts come from the server and may be anything a number can hold: the sums saturate instead of
// overflowing.
int64_t saturatingAdd(int64_t a, int64_t b)
{
    int64_t sum;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    // An addition overflows only when both operands have the same sign, so the sign of b tells the
    // direction: INT64_MAX + 1 gives INT64_MAX, INT64_MIN + -1 gives INT64_MIN.
    return b > 0 ? INT64_MAX : INT64_MIN;
}

int64_t saturatingSubtract(int64_t a, int64_t b)
{
    int64_t difference;
    if (!__builtin_sub_overflow(a, b, &difference))
        return difference;
    // A subtraction overflows only when the signs differ, and taking away a negative number goes
    // upwards: 5 - INT64_MIN gives INT64_MAX.
    return b < 0 ? INT64_MAX : INT64_MIN;
}

std::string& headImageBase()
{
    // Created on first use and handed out by reference, so setHeadImageBaseUrl changes the one
    // string that later downloads read.
    static std::string base = "https://qxbpm-public.oss.qxbpm-storage.cn";
    return base;
}

std::string headImageFileName(int64_t number)
{
    char name[32];
    // Pads to two digits and does not cut longer numbers: 7 gives logion07.jpg, 123 gives
    // logion123.jpg. Even 19 digits need only 30 bytes with the ending zero, so the buffer holds
    // any positive number.
    std::snprintf(name, sizeof name, "logion%02lld.jpg", static_cast<long long>(number));
    return name;
}

uint32_t randomNumber()
{
    // Seeded once and then shared by all calls without a lock, so the calls have to stay on one
    // thread.
    static std::mt19937 generator { std::random_device {}() };
    return static_cast<uint32_t>(generator());
}

std::span<const uint8_t> bytesOf(const std::string& bytes)
{
    // A view of the string's own memory, not a copy: the string must outlive the span and stay
    // unchanged while it is in use.
    return { reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() };
}

// The position is the button's tag, so the order must match the cases in showPage and the numbers
// in the entrance image names.
constexpr const char* entranceTitles[] = { "个人提醒", "新闻公告", "我发起的", "我经办的" };

std::shared_ptr<Label> countLabel()
{
    auto label = std::make_shared<Label>();
    label->setBackgroundColor(QXColorMaker::redFF3B30WithAlpha(1.0));
    label->setTextColor(Color::whiteColor());
    label->setFont(Font::systemFontOfSize(10));
    label->setTextAlignment(TextAlignment::Center);
    label->setClipsToBounds(true);
    // Half the label's height of 12: a one-digit badge, 12 wide, is a circle, and a wider one gets
    // round ends.
    label->setCornerRadius(6);
    return label;
}

std::shared_ptr<View> commentMark()
{
    auto mark = std::make_shared<View>();
    mark->setBackgroundColor(QXColorMaker::redFF3B30WithAlpha(1.0));
    mark->setClipsToBounds(true);
    // Half of the 8 by 8 frame set in createUI, which makes the mark a dot.
    mark->setCornerRadius(4);
    return mark;
}

} // namespace

QXMyJobsViewController::QXMyJobsViewController() = default;

QXMyJobsViewController::~QXMyJobsViewController()
{
}

std::string QXMyJobsViewController::headImageBaseUrl()
{
    return headImageBase();
}

void QXMyJobsViewController::setHeadImageBaseUrl(std::string base)
{
    // The picture path is joined with a leading slash, so trailing ones are cut: "base//" becomes
    // "base". The empty test comes first because back() on an empty string is undefined.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    headImageBase() = std::move(base);
}

std::optional<int64_t> QXMyJobsViewController::headImageNumber(uint32_t random, const Value& count)
{
    // Without a positive count there is no picture to draw, and the modulo would divide by zero.
    if (!count.isNumber() && !count.isString())
        return std::nullopt;
    int64_t n = count.integerValue();
    if (n < 1)
        return std::nullopt;
    // Maps the random number to 1 up to n: random 7 with count 3 gives 7 % 3 = 1, plus 1 is 2. A
    // count of 1 gives 1 each time. The modulo is done in 64 bits so that a large count is not cut
    // down first.
    return static_cast<int64_t>(random % static_cast<uint64_t>(n)) + 1;
}

void QXMyJobsViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::whiteColor());
    auto bar = ownBarWithTable(*this);
    setAnimationForTabBar(*this, false);
    setForbidNavSlideBack(*this, true);
    m_pushNum = 0;
    m_currentTodoCount = 0;
    m_todoListDic.clear();

    // The action is copied into the subscribed handler, because the helper's own parameter is gone
    // long before a notification arrives.
    auto observe = [&](const char* name, std::function<void(QXMyJobsViewController&, const Notification&)> action) {
        m_observers.push_back(NotificationCenter::defaultCenter().subscribe(name, qx::weakLambda(this, [action](QXMyJobsViewController& self, const Notification& notification) {
            action(self, notification);
        })));
    };
    // The offset is reset before the requests go out, as getToDoList reads it when called.
    auto fromFirstPage = [](QXMyJobsViewController& self, const Notification&) {
        self.m_currentTodoCount = 0;
        self.refreshPushObject();
    };
    // Reloads only the to-do rows; the badges and comment marks keep their state.
    auto refreshTodo = [](QXMyJobsViewController& self, const Notification& notification) { self.refreshTodoList(notification); };
    observe(QXHomeNotifications::getPushMessage, fromFirstPage);
    observe(QXMeNotifications::userPositionChange, fromFirstPage);
    observe(QXWorkflowNotifications::haveReadCommentMessage, fromFirstPage);
    observe(QXWorkflowNotifications::updateWorkFlow, refreshTodo);
    observe(QXWorkflowNotifications::wfDataSubmitDone, refreshTodo);
    observe(QXWorkflowNotifications::deleteWFInstance, refreshTodo);
    observe(QXMeNotifications::userPortraitImageUpdate, refreshTodo);
    observe(QXFormNotifications::reloadTableView, [](QXMyJobsViewController& self, const Notification&) { self.reloadTableView(); });

    bar->showProgress();
    addRefeshHeader();
    // The requests start before createUI has built the header. The code that places badges and
    // marks therefore checks m_tableHeader before adding anything to it.
    refreshPushObject();
    createUI();
}

void QXMyJobsViewController::viewDidAppear(bool animated)
{
    auto& session = QXSessionState::shared();
    if (isPresented(*this)) {
        Value flags = session.pageFirstShowDic();
        // Once the guide has been shown, a pending push message opens its page: type 1 the
        // reminders, type 3 the articles. openFromEntrance sets the type back to 0, so coming back
        // here does not open the page again.
        if (flags.get(guideShownKey).boolValue()) {
            if (session.pushMessageType() == 1)
                showReminder();
            else if (session.pushMessageType() == 3)
                showArticle();
        } else {
            // A session value that is no dictionary yet is replaced by an empty one, so that the
            // flag has a place to be stored.
            if (!flags.isDictionary()) {
                flags = Value::dictionary();
                session.setPageFirstShowDic(flags);
            }
            flags.set(guideShownKey, Value(1));
            auto window = session.window();
            // Prefers the session's window and falls back to the one this view is in. With
            // neither, no guide page is made.
            Window* target = window ? window.get() : view()->window();
            if (target) {
                // The member holds the guide page until its callback clears it.
                m_guidePage = QXFirstUseGuide::makePage(target->bounds(), 1, 3, qx::weakLambda(this, [](QXMyJobsViewController& self) {
                    self.m_guidePage = nullptr;
                }));
                target->addSubview(m_guidePage);
            }
        }
    }
    ViewController::viewDidAppear(animated);
    // Draws a new random number on each appearance, so the picture can change whenever the user
    // returns.
    showHeadImage();
}

std::shared_ptr<ImageView> QXMyJobsViewController::headBackImageView()
{
    // Made on first request, so createUI and showHeadImage can come in either order and still
    // share one view. Its height is half the screen width, the same h that createUI lays the
    // buttons out by: 375 wide gives 187.5.
    if (!m_headBackImageView) {
        double width = Screen::mainScreen().size().width;
        m_headBackImageView = std::make_shared<ImageView>(Rect(0, 0, width, width * 0.5));
        m_headBackImageView->setContentMode(ContentMode::ScaleAspectFit);
    }
    return m_headBackImageView;
}

std::shared_ptr<Label> QXMyJobsViewController::remindNumLabel()
{
    // One label is kept for the controller's life. Its frame survives being taken off the header,
    // and whether it has a superview tells openFromEntrance if its number is to be subtracted.
    if (!m_remindNumLabel)
        m_remindNumLabel = countLabel();
    return m_remindNumLabel;
}

std::shared_ptr<Label> QXMyJobsViewController::articleNumLabel()
{
    if (!m_articleNumLabel)
        m_articleNumLabel = countLabel();
    return m_articleNumLabel;
}

std::shared_ptr<View> QXMyJobsViewController::iStartNewMsgMark()
{
    // Kept while hidden too, so getCommentStatus can put it back at the place createUI gave it.
    if (!m_iStartNewMsgMark)
        m_iStartNewMsgMark = commentMark();
    return m_iStartNewMsgMark;
}

std::shared_ptr<View> QXMyJobsViewController::iHandledNewMsgMark()
{
    if (!m_iHandledNewMsgMark)
        m_iHandledNewMsgMark = commentMark();
    return m_iHandledNewMsgMark;
}

void QXMyJobsViewController::createUI()
{
    auto table = tableView(*this);
    if (!table)
        return;
    double width = Screen::mainScreen().size().width;
    double h = width * 0.5;
    table->setSeparatorInset(EdgeInsets { 0, 60, 0, 0 });
    table->setTableFooterView(std::make_shared<View>());

    // The height is made up of the picture (h), the 70 high row of buttons and a grey gap of 20
    // below them.
    m_tableHeader = std::make_shared<View>(Rect(0, 0, width, h + 90));
    m_tableHeader->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1.0));
    m_tableHeader->addSubview(headBackImageView());
    auto entranceBar = std::make_shared<View>(Rect(0, h, width, 70));
    entranceBar->setBackgroundColor(Color::whiteColor());
    m_tableHeader->addSubview(entranceBar);

    // Four buttons of 60 take 240, and the rest is split into five equal gaps. On a 375 wide
    // screen t is 27, the buttons start at 27, 114, 201 and 288, and the last ends at 348, again
    // 27 from the edge.
    double t = (width - 240) / 5;
    // Emptied first so that a second call would not leave the buttons of an earlier header in the
    // list.
    m_entranceButtons.clear();
    for (int i = 0; i < 4; ++i) {
        auto button = std::make_shared<Button>(Rect(t + (t + 60) * i, h, 60, 70));
        button->setBackgroundColor(Color::clearColor());
        // showPage picks the page by this tag.
        button->setTag(i);
        button->titleLabel()->setFont(Font::systemFontOfSize(10));
        button->setTitleColor(QXColorMaker::gray171717WithAlpha(1.0));
        char image[48];
        std::snprintf(image, sizeof image, "icon_first_page_entrance%d", i);
        button->setImage(ImageCatalog::named(image));
        // Leaves a square for the icon in the 60 by 70 button: 60 - 13 - 13 = 34 wide and 70 - 8 -
        // 28 = 34 high.
        button->setImageEdgeInsets(EdgeInsets { 8, 13, 28, 13 });
        // Moves the title down and back to the left, so that it stands under the icon and not
        // beside it.
        button->setTitleEdgeInsets(EdgeInsets { 43, -38, 0, 0 });
        button->setTitle(entranceTitles[i]);
        // The cast to Button holds because the action is only ever added to the buttons made here.
        button->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXMyJobsViewController& self, Control& sender) { self.showPage(static_cast<Button&>(sender)); }));
        m_tableHeader->addSubview(button);
        m_entranceButtons.push_back(button);
    }
    // Only frames are set here; the views join the header when an answer calls for them. The count
    // labels sit 38 into their button: the second button starts at 2t + 60, hence 2t + 98. The
    // marks sit 45 in: the third starts at 3t + 120, hence 3t + 165.
    remindNumLabel()->setFrame(Rect(t + 38, h + 10, 12, 12));
    articleNumLabel()->setFrame(Rect(2 * t + 98, h + 10, 12, 12));
    iStartNewMsgMark()->setFrame(Rect(3 * t + 165, h + 10, 8, 8));
    iHandledNewMsgMark()->setFrame(Rect(4 * t + 225, h + 10, 8, 8));

    // One line lies under the buttons, the other on the header's last half point, as 89.5 + 0.5 is
    // the 90 below the picture.
    for (double y : { h + 70, h + 89.5 }) {
        auto line = std::make_shared<View>(Rect(0, y, width, 0.5));
        line->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1.0));
        m_tableHeader->addSubview(line);
    }
    table->setTableHeaderView(m_tableHeader);
}

void QXMyJobsViewController::showHeadImage()
{
    auto imageView = headBackImageView();
    auto number = headImageNumber(randomNumber(), Analytics::shared().onlineParameter(headImageCountParameter));
    if (!number) {
        // Without a usable count there is no file name to build, so the old picture is cleared and
        // nothing is loaded.
        imageView->setImage(Image());
        return;
    }
    std::string name = headImageFileName(*number);
    auto path = QXFilesManager::getPathForDocuments(name, QXFilesManager::getDirectoryForDocuments(headImageFolder));
    // A picture stored by an earlier download is used without a request. If no path could be made,
    // the download still runs but its result is not stored.
    if (path && QXFilesManager::isExistFile(*path)) {
        Image image = Image::fromFile(*path);
        // The picture is swapped in the completion, when the old one has nearly faded out. The
        // lambdas hold the view and the image themselves, so they do not depend on this method's
        // locals.
        View::animate(0.2, [imageView] { imageView->setAlpha(0.1); }, [imageView, image](bool) {
            imageView->setImage(image);
            imageView->setAlpha(1.0);
        });
        return;
    }
    // Shared by the chunk handler, which fills it, and the completion handler, which reads it;
    // both run after this method's own variable is gone.
    auto received = std::make_shared<std::string>();
    auto weakSelf = qx::weakFrom(this);
    std::optional<std::string> cachePath = path;
    // The chunk handler has to reach the request it belongs to, which does not exist yet when the
    // handler is made, so the slot is filled from the call's result. It is weak so that the
    // request and its handler do not keep each other alive.
    auto running = std::make_shared<std::weak_ptr<HTTPRequest>>();
    *running = QXInternetConnecter::downloadFileWithUrl(headImageBase() + "/images/logion/" + name, nullptr,
        [received, running](std::string_view chunk) {
            // The picture is held in memory: an answer that grows past the limit is given up.
            if (received->size() + chunk.size() > QXInternetConnecter::limits().maximumAnswerBytes) {
                // If the request is gone or not stored yet there is nothing to cancel; the chunk
                // is dropped in either case.
                if (auto request = running->lock())
                    request->cancel();
                return;
            }
            received->append(chunk);
        },
        qx::weakOrNull(weakSelf, [received, cachePath](const std::shared_ptr<QXMyJobsViewController>& self, const QXInternetConnecter::Request& request, const QXOutcome& outcome) {
            // The picture shown stays and no alert appears, as the head picture is only
            // decoration.
            if (!outcome.success())
                return;
            // A missing request counts as status 0, which fails the test for 200 to 299, so its
            // bytes are neither stored nor shown.
            int status = request ? request->responseStatusCode() : 0;
            // Only a picture that arrived whole and decodes is shown and kept: an error page kept
            // under a picture's name would show an empty head picture whenever its number came up.
            if (status < 200 || status > 299 || Image::decode(bytesOf(*received), 1.0, nullptr, Image::headPictureMaximumPixels).isNull())
                return;
            // Done before the controller is looked at, so the picture is kept even if the screen
            // has gone. The atomic write matters because showHeadImage trusts any file it finds
            // under this name: a half-written one would be taken for the picture.
            if (cachePath)
                FileSystem::writeAtomically(*cachePath, *received);
            if (self)
                self->showHeadImageData(*received);
        }));
}

void QXMyJobsViewController::showHeadImageData(const std::string& bytes)
{
    auto imageView = headBackImageView();
    // Uses the same pixel limit as the check in showHeadImage, so bytes that passed there decode
    // here as well.
    Image image = Image::decode(bytesOf(bytes), 1.0, nullptr, Image::headPictureMaximumPixels);
    // The second fade starts inside the first one's completion, after the swap; started side by
    // side, the two would work against each other on the same alpha.
    View::animate(0.3, [imageView] { imageView->setAlpha(0.1); }, [imageView, image](bool) {
        imageView->setImage(image);
        View::animate(0.3, [imageView] { imageView->setAlpha(1.0); });
    });
}

void QXMyJobsViewController::reloadTableView()
{
    // The reload waits for a later turn of the main queue, and the table is looked up only then.
    DispatchQueue::main()->async(qx::weakLambda(this, [](QXMyJobsViewController& self) {
        if (auto table = tableView(self))
            table->reloadData();
    }));
}

void QXMyJobsViewController::endRefreshing()
{
    // Each of the two requests sets its own flag and then calls this, so the later one does the
    // work. If the counts come first, the to-do flag is still false and this returns. Failed
    // requests must set their flag too, or the spinner would never end. The comment marks are not
    // waited for.
    if (!m_getMessageCountDone || !m_getToDoListDone)
        return;
    if (auto table = tableView(*this)) {
        QXTableRefresh::endHeaderRefreshing(*table);
        table->reloadData();
    }
    if (auto bar = customNavigationBar(*this))
        bar->hideProgress();
}

void QXMyJobsViewController::refreshPushObject()
{
    // The requests do not depend on one another and may be answered in any order.
    // m_currentTodoCount must be 0 by now, or the to-do answer would be appended.
    getMyMessageCount();
    getToDoList();
    getCommentStatus();
    QXDataService::freshGlobalBaseMessages();
}

void QXMyJobsViewController::refreshTodoList(const Notification& notification)
{
    // A string value is taken as the id of a to-do row, which disappears at once instead of
    // waiting for the server. Other values, and ids not in the map, just lead to the reload below.
    if (notification.value.isString()) {
        auto found = m_todoListDic.find(notification.value.asString());
        if (found != m_todoListDic.end()) {
            // Compares pointers, not ids, so it removes the very object the map holds. It has to
            // run before the map entry is erased, because found->second is gone after that.
            std::erase(m_todoRows, found->second);
            m_todoListDic.erase(found);
            if (auto table = tableView(*this))
                table->reloadData();
        }
    }
    m_currentTodoCount = 0;
    getToDoList();
}

void QXMyJobsViewController::addRefeshHeader()
{
    auto table = tableView(*this);
    if (!table)
        return;
    // Resets the offset like the first-page notifications, so a pull-down replaces the rows.
    QXTableRefresh::addRefreshHeader(*table, qx::weakLambda(this, [](QXMyJobsViewController& self) {
        self.m_currentTodoCount = 0;
        self.refreshPushObject();
    }));
}

void QXMyJobsViewController::addRefreshFooter()
{
    auto table = tableView(*this);
    if (!table)
        return;
    // The footer goes once the offset reaches the total: 20 of 20 removes it, 20 of 21 keeps it.
    // Both numbers must be up to date before the call.
    if (m_currentTodoCount >= m_totalTodoCount) {
        QXTableRefresh::setRefreshFooter(*table, nullptr);
        return;
    }
    QXTableRefresh::setRefreshFooter(*table, qx::weakLambda(this, [](QXMyJobsViewController& self) { self.getToDoList(); }));
}

void QXMyJobsViewController::showPage(Button& button)
{
    // Turned off while the page is being opened and on again at the end. The cases must therefore
    // leave with break: a return would leave the button dead.
    button.setUserInteractionEnabled(false);
    switch (button.tag()) {
    case 0:
        showReminder();
        break;
    case 1:
        showArticle();
        break;
    case 2:
    // Both entrances open the same list screen. Only the title and the flag differ, and the flag
    // is passed as the text "true" or "false".
    case 3: {
        auto list = std::make_shared<QXWFTplListViewController>();
        list->setTitle(button.tag() == 2 ? "我发起的" : "我经办的");
        list->setIsStart(Value(button.tag() == 2 ? "true" : "false"));
        if (auto navigation = navigationController())
            navigation->pushViewController(list, true);
        break;
    }
    default:
        break;
    }
    button.setUserInteractionEnabled(true);
}

void QXMyJobsViewController::openFromEntrance(const std::shared_ptr<Label>& countLabel, std::shared_ptr<ViewController> page)
{
    auto& session = QXSessionState::shared();
    // Clears the pending message, which viewDidAppear would otherwise open again when the user
    // comes back.
    session.setPushMessageType(0);
    // A label on the header has its number in m_pushNum, so the number is read back from its text
    // and taken off: 7 in all with "3" on the label leaves 4. This must precede the two lines that
    // remove the label and empty its text.
    if (countLabel->superview())
        m_pushNum = saturatingSubtract(m_pushNum, Value(countLabel->text()).integerValue());
    countLabel->removeFromSuperview();
    countLabel->setText("");
    if (auto root = session.rootTabBarOwner())
        root->changeFocusIconWithPushNum(static_cast<long>(m_pushNum));
    if (auto navigation = navigationController())
        navigation->pushViewController(std::move(page), true);
}

void QXMyJobsViewController::showReminder()
{
    // Reached from the first entrance button and from viewDidAppear for a message of type 1; both
    // clear the badge in the same way.
    auto page = std::make_shared<QXRemindViewController>();
    page->setTitle("个人提醒");
    openFromEntrance(remindNumLabel(), page);
}

void QXMyJobsViewController::showArticle()
{
    // Reached from the second entrance button and from viewDidAppear for a message of type 3.
    auto page = std::make_shared<QXArticleListViewController>();
    page->setTitle("新闻公告");
    openFromEntrance(articleNumLabel(), page);
}

void QXMyJobsViewController::showCount(const std::shared_ptr<Label>& label, int64_t count)
{
    // Zero and negative counts show no badge. The old text may remain on the hidden label, which
    // is why openFromEntrance checks the superview before reading it.
    if (count < 1) {
        label->removeFromSuperview();
        return;
    }
    Rect frame = label->frame();
    // Keeps the position from createUI and changes only the width: 9 fits into 12, 10 and above
    // get 22.
    label->setFrame(Rect(frame.x(), frame.y(), count >= 10 ? 22 : 12, 12));
    // The label is added only if it is not on a view already, so repeated refreshes leave it where
    // it is.
    if (!label->superview() && m_tableHeader)
        m_tableHeader->addSubview(label);
    label->setText(std::to_string(count));
}

void QXMyJobsViewController::getMyMessageCount()
{
    // Holds endRefreshing back until this request has been answered.
    m_getMessageCountDone = false;
    QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::sessionDataEndpoint(),
        Value::dictionary({ { "action", "getMyMessageCount" }, { "channel", "3" }, { "status", "0" } }),
        qx::weakLambda(this, [](QXMyJobsViewController& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            // Counts that failed stay as they were; the refresh still ends.
            if (!outcome.success()) {
                self.m_getMessageCountDone = true;
                self.endRefreshing();
                return;
            }
            Value data = answer.envelope->data();
            int64_t reminders = data.get("1").integerValue();
            // Assigned, not added, so each answer starts the total anew: 2 reminders and 5 news
            // make 7, whatever the total was before.
            self.m_pushNum = reminders;
            self.showCount(self.remindNumLabel(), reminders);
            int64_t news = data.get("3").integerValue();
            self.m_pushNum = saturatingAdd(self.m_pushNum, news);
            self.showCount(self.articleNumLabel(), news);
            if (auto root = QXSessionState::shared().rootTabBarOwner())
                root->changeFocusIconWithPushNum(static_cast<long>(self.m_pushNum));
            // Set before the call, since endRefreshing returns at once while the flag is false.
            self.m_getMessageCountDone = true;
            self.endRefreshing();
        }));
}

void QXMyJobsViewController::getToDoList()
{
    // Holds endRefreshing back and keeps the empty sign away while the first page is under way.
    m_getToDoListDone = false;
    // Copied so that the handler can tell a first page from a further one by what was asked for.
    int64_t start = m_currentTodoCount;
    QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::sessionDataEndpoint(),
        Value::dictionary({ { "action", "getDetailToDoList" }, { "start", std::to_string(start) }, { "limit", todoPageSize } }),
        qx::weakLambda(this, [start](QXMyJobsViewController& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            if (!outcome.success()) {
                // The rows shown stay; a list that never arrived is not an empty one, so the empty
                // sign stays away. A failed further page ends its pull-up too, so the list can be
                // pulled again.
                self.m_getToDoListDone = true;
                self.endRefreshing();
                if (auto table = tableView(self))
                    QXTableRefresh::endFooterRefreshing(*table);
                QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
                return;
            }
            const auto& envelope = answer.envelope;
            std::vector<std::shared_ptr<QXWFListCellModel>> rows;
            for (auto& element : envelope->data().items()) {
                auto row = QXBaseModel::modelWithDicData<QXWFListCellModel>(element);
                // Lets refreshTodoList find a row by its id. A later row with the same id takes
                // over the entry, so the map points to the newest object. Entries outlive a
                // replaced first page; erasing through such an old entry finds no row to remove.
                self.m_todoListDic[row->Id().stringValue()] = row;
                rows.push_back(row);
            }
            auto table = tableView(self);
            if (start != 0) {
                self.m_todoRows.insert(self.m_todoRows.end(), rows.begin(), rows.end());
                if (table) {
                    QXTableRefresh::endFooterRefreshing(*table);
                    table->reloadData();
                }
            } else {
                self.m_todoRows = std::move(rows);
                // Both flags are set before endRefreshing, whose reload asks for the section
                // header and with it for the empty sign.
                self.m_todoListArrived = true;
                self.m_getToDoListDone = true;
                self.endRefreshing();
                // Sent only after a first page has arrived, not for further pages.
                self.updateMessageStatus();
            }
            // The total and the moved offset are both needed by addRefreshFooter, so it comes
            // last. The offset grows by the page size, not by the number of rows received.
            self.m_totalTodoCount = envelope->total().integerValue();
            self.m_currentTodoCount += todoPageSize;
            self.addRefreshFooter();
        }));
}

void QXMyJobsViewController::getCommentStatus()
{
    QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::sessionDataEndpoint(), Value::dictionary({ { "action", "getCommentStatus" } }),
        qx::weakLambda(this, [](QXMyJobsViewController& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            // Marks whose state failed to arrive stay as they were.
            if (!outcome.success())
                return;
            const auto& envelope = answer.envelope;
            // Brings a mark into the wanted state whatever state it is in: one already on the
            // header is not added twice, and without a header nothing is added.
            auto place = [&](const std::shared_ptr<View>& mark, bool show) {
                if (!show)
                    mark->removeFromSuperview();
                else if (!mark->superview() && self.m_tableHeader)
                    self.m_tableHeader->addSubview(mark);
            };
            place(self.iStartNewMsgMark(), envelope->data().get("StartNodeMsg").boolValue());
            place(self.iHandledNewMsgMark(), envelope->data().get("ActorNodeMsg").boolValue());
        }));
}

void QXMyJobsViewController::updateMessageStatus()
{
    // No answer is awaited, so a failure goes unnoticed here; the next first page sends the same
    // message again.
    QXInternetConnecter::sendWithoutAwaitingAnswer(QXInternetConnecter::sessionDataEndpoint(),
        Value::dictionary({ { "action", "updateMessageStatusByType" }, { "type", "2" } }));
}

long QXMyJobsViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    return static_cast<long>(m_todoRows.size());
}

std::optional<double> QXMyJobsViewController::tableViewHeightForHeaderInSection(TableView& table, long section)
{
    // Takes the height from the very view the table will show, so the two cannot disagree. Without
    // a header view the height is 0.
    auto header = tableViewViewForHeaderInSection(table, section);
    return header ? header->frame().height() : 0;
}

std::shared_ptr<View> QXMyJobsViewController::tableViewViewForHeaderInSection(TableView&, long)
{
    // The empty sign needs a finished load, at least one first page that arrived, and no rows.
    if (!m_getToDoListDone || !m_todoListArrived || !m_todoRows.empty())
        return nullptr;
    Image picture = ImageCatalog::named("icon_todo_list_empty");
    double width = Screen::mainScreen().size().width;
    // Scales the picture to the screen width and keeps its proportions: 750 by 500 on a 375 wide
    // screen gives 375 * 500 / 750 = 250. A missing picture or one without width gives 0, which
    // also avoids dividing by zero.
    double height = picture.isNull() || picture.size().width <= 0 ? 0 : width * picture.size().height / picture.size().width;
    auto empty = std::make_shared<ImageView>(Rect(0, 0, width, height));
    empty->setImage(picture);
    return empty;
}

std::optional<double> QXMyJobsViewController::tableViewHeightForRow(TableView&, const IndexPath& indexPath)
{
    // at() throws for a row outside the vector instead of reading beyond it.
    return m_todoRows.at(static_cast<size_t>(indexPath.row))->todoListHeight();
}

std::shared_ptr<TableViewCell> QXMyJobsViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    // Null if no cell waits for reuse or if it is of another type; a new one is then made under
    // the same identifier.
    auto cell = std::dynamic_pointer_cast<QXTodoListTableViewCell>(table.dequeueReusableCell(todoListCellIdentifier));
    if (!cell)
        cell = std::make_shared<QXTodoListTableViewCell>(TableViewCellStyle::Subtitle, todoListCellIdentifier);
    // Fills reused cells as well, which otherwise would show their former row.
    cell->refreshWithWFListCellModel(m_todoRows.at(static_cast<size_t>(indexPath.row)));
    return cell;
}

void QXMyJobsViewController::tableViewDidSelectRow(TableView& table, const IndexPath& indexPath)
{
    // Takes the highlight off before the new screen opens, so the row is not still marked when the
    // user returns.
    table.deselectRow(indexPath, false);
    auto row = m_todoRows.at(static_cast<size_t>(indexPath.row));
    auto screen = std::make_shared<QXWFDataViewController>();
    screen->setTitle(row->WFTplName().stringValue());
    screen->setWfTplId(row->WFTplId());
    screen->setWfInstanceId(row->Id());
    // Hands over the list's own row object along with the ids taken from it.
    screen->setWfListModel(row);
    if (auto navigation = navigationController())
        navigation->pushViewController(screen, true);
}
