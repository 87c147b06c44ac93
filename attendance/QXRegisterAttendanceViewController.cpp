/*
 * Runs the check-in and check-out screen: a map, a place bar, a ticking server clock and one round
 * button. The server time builds the views, then a poll waits for the function rows and a location
 * result. The function applied decides, at times through a server lookup, whether the next action
 * is a check-in or a check-out. Fixes, addresses and answers arrive in no set order, so each
 * stores its result and ends in refreshButtons(), which derives button, error text and spinner
 * from the shared state. A save with an unknown outcome blocks the button until the server's state
 * is read again.
 */
#include "attendance/QXRegisterAttendanceViewController.h"

#include "attendance/AmendedPlaceText.h"
#include "attendance/QXRegisterMessageViewController.h"
#include "form/model/QXFormTemplateModel.h"
#include "foundation/QXAlertView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/QXClientConfigDataModel.h"
#include "net/QXDataService.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXOutcome.h"
#include "net/QXServerAlertHold.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/gfx/StyleBook.h"
#include "platform/gfx/TextLayout.h"
#include "platform/maps/MapView.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/services/ApplicationState.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <cmath>
#include <initializer_list>
#include <string_view>

using namespace qx;

namespace {

// Holds the name of the function last chosen, not its row number, so the choice survives a change
// in the order of the rows.
constexpr const char* rememberedFunctionKey = "functionConfigData";
constexpr double barHeight = 64;

StyleBook placeStyles()
{
    // "subTitle" is the tag that the address callbacks wrap round the address line, so the name
    // here and in their markup must stay the same.
    StyleBook styles;
    styles.setColor("body", QXColorMaker::gray171717WithAlpha(1));
    styles.setFont("body", Font::systemFontOfSize(14));
    styles.setColor("subTitle", QXColorMaker::gray999999WithAlpha(1));
    styles.setFont("subTitle", Font::systemFontOfSize(12));
    return styles;
}

// The text of FORMAT with the words in place of its placeholders, in order.
std::string attendanceText(std::string format, std::initializer_list<std::string_view> words)
{
    size_t at = 0;
    for (auto word : words) {
        at = format.find("%@", at);
        if (at == std::string::npos)
            break;
        format.replace(at, 2, word);
        // The search goes on behind the inserted word, so a "%@" inside a word is not taken for a
        // placeholder. Words left over are dropped, and placeholders left over stay in the text.
        at += word.size();
    }
    return format;
}

// Takes true for a check-in. Callers pass the state's signOutStatus() or a checkIn flag saved from
// it, and the two have the same sense.
std::string_view actionName(bool checkIn)
{
    return checkIn ? "签到" : "签退";
}

StyleBook clockStyles()
{
    StyleBook styles;
    styles.setColor("body", QXColorMaker::gray171717WithAlpha(1));
    styles.setColor("gray", QXColorMaker::gray999999WithAlpha(1));
    return styles;
}

} // namespace

QXRegisterAttendanceViewController::QXRegisterAttendanceViewController()
{
    setIsNeedTableView(*this, false);
}

QXRegisterAttendanceViewController::~QXRegisterAttendanceViewController() = default;

// The first value is the sum of a button part and a part for the rows around it, and the other two
// are the row height and the button size. A height of 667 gives 230, 50 and 130; 568 gives 210, 40
// and 130; 480 gives 150, 40 and 70. Both limits are exclusive, so 480 itself still counts as
// small.
QXRegisterAttendanceViewController::Layout QXRegisterAttendanceViewController::layoutForScreenHeight(double height)
{
    return { (height > 480 ? 130.0 : 70.0) + (height > 600 ? 100.0 : 80.0), height > 600 ? 50.0 : 40.0, height > 480 ? 130.0 : 70.0 };
}

std::string QXRegisterAttendanceViewController::dateLineMarkup(const Date& date)
{
    static const char* const weekdays[] = { "星期天", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六" };
    // The calendar counts weekdays from 1 for Sunday, hence the minus one: 2 picks "星期一". A number
    // outside 1 to 7 leaves the name empty instead of reading past the table.
    int weekday = date.components().weekday;
    std::string name = weekday >= 1 && weekday <= 7 ? weekdays[weekday - 1] : "";
    return "<gray>" + name + "</gray> " + date.format("yyyy-MM-dd");
}

void QXRegisterAttendanceViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::whiteColor());
    // No view of this screen exists until this answer comes. The date has to be stored before
    // creatUI(), because buildActionWindow() dereferences it for the first clock texts, and the
    // weak callback does nothing once the screen is gone.
    QXDataService::getServerTimeWithFinishedBlock(weakLambda(this, [](QXRegisterAttendanceViewController& self, const Date& time, const QXOutcome&) {
        // A server time that cannot be read answers the device's time, so the clock always has one.
        self.m_serverDate = time;
        self.creatUI();
        self.startConfigurationWait();
    }));
}

void QXRegisterAttendanceViewController::viewDidDisappear(bool animated)
{
    // Clearing the flag is enough to end the poll: the check already scheduled sees it and returns
    // without scheduling another. A screen presented on top also makes this one disappear, and
    // then the poll has to go on.
    ViewController::viewDidDisappear(animated);
    // A closed screen waits for nothing more.
    if (!presentedViewController())
        m_waitingForConfiguration = false;
}

void QXRegisterAttendanceViewController::creatUI()
{
    auto bar = ownBar(*this);
    if (bar && bar->leftButton())
        bar->leftButton()->setImage(ImageCatalog::named("icon_close_filter"));

    Size screen = Screen::mainScreen().size();
    Layout layout = layoutForScreenHeight(screen.height);
    // The map takes what the bar and the action window leave: 667 - 64 - 230 = 373 points.
    // setPlaceText() shortens it later by the height of the place bar.
    m_mapView = makeMapView(Rect(0, barHeight, screen.width, screen.height - barHeight - layout.actionWindowHeight));
    m_mapView->setZoomLevel(16);
    view()->addSubview(m_mapView);

    m_locationAmendButton = std::make_shared<Button>(Rect(0, screen.height - layout.actionWindowHeight, screen.width, 0), ButtonType::Custom);
    m_locationAmendButton->setBackgroundColor(Color::whiteColor());
    for (unsigned state : { ControlStateNormal, ControlStateHighlighted, ControlStateDisabled })
        m_locationAmendButton->setImage(ImageCatalog::named("icon_sign_in"), state);
    m_locationAmendButton->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
    m_locationAmendButton->setContentEdgeInsets(EdgeInsets { 0, 5, 0, 0 });
    m_locationAmendButton->setShadowColor(Color::blackColor());
    m_locationAmendButton->setShadowOffset(Size(0, -3));
    m_locationAmendButton->setShadowOpacity(0.3);
    m_locationAmendButton->setShadowRadius(3);
    // The shadow falls 3 points above the bar, outside its bounds, and clipping would cut it off.
    m_locationAmendButton->setClipsToBounds(false);
    // Without a place text the bar has no height, and its icon and words would stand out of it over
    // the map: it shows with its first place.
    m_locationAmendButton->setHidden(true);
    m_locationAmendButton->addAction(ControlEventTouchUpInside, weakLambda(this, [](QXRegisterAttendanceViewController& self, Control&) { self.showLoctationAmendVC(); }));
    m_locationPlaceNameLabel = std::make_shared<Label>(Rect(35, 0, screen.width - 125, 0));
    m_locationPlaceNameLabel->setNumberOfLines(0);
    m_locationAmendButton->addSubview(m_locationPlaceNameLabel);
    m_amendLabel = std::make_shared<Label>(Rect(screen.width - 77, 0, 60, 0));
    m_amendLabel->setText("位置微调");
    m_amendLabel->setFont(Font::systemFontOfSize(14));
    m_amendLabel->setTextColor(QXColorMaker::gray999999WithAlpha(1));
    m_locationAmendButton->addSubview(m_amendLabel);
    auto enter = std::make_shared<ImageView>(ImageCatalog::named("icon_enter"));
    enter->setFrame(Rect(screen.width - 20, 0, 20, 20));
    // setPlaceText() finds the arrow again by this tag to centre it at each new bar height.
    enter->setTag(1);
    m_locationAmendButton->addSubview(enter);
    view()->addSubview(m_locationAmendButton);

    buildActionWindow(screen.width, screen.height);

    m_errorConsoleLabel = std::make_shared<Label>(Rect());
    m_errorConsoleLabel->setBackgroundColor(Color::fromRGB255(0xF0, 0x5A, 0x5A, 0.3));
    m_errorConsoleLabel->setTextColor(QXColorMaker::redFF3B30WithAlpha(1));
    m_errorConsoleLabel->setFont(Font::systemFontOfSize(14));
    m_errorConsoleLabel->setTextAlignment(TextAlignment::Center);
    m_errorConsoleLabel->setCornerRadius(15);
    m_errorConsoleLabel->setClipsToBounds(true);

    // Locating starts only after the labels are made, because a result ends in setPlaceText() or
    // setErrorText(), and the former uses the place label and the bar without checking for null.
    startLocating();
    refreshButtons();
}

// Lays out the lower window from the top: date and time side by side in the first row, the round
// button in the middle and the function row along the bottom edge. It needs m_serverDate to be set
// and starts the clock as its last step.
void QXRegisterAttendanceViewController::buildActionWindow(double width, double height)
{
    Layout layout = layoutForScreenHeight(height);
    double a = layout.actionWindowHeight;
    double r = layout.timeRowHeight;
    double s = layout.registerButtonSize;
    m_actionWindow = std::make_shared<View>(Rect(0, height - a, width, a));
    m_actionWindow->setBackgroundColor(Color::whiteColor());
    auto line = std::make_shared<View>(Rect(0, 0, width, 0.5));
    line->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(0.5));
    m_actionWindow->addSubview(line);

    double t = height > 600 ? 10 : 5;
    auto calendar = std::make_shared<ImageView>(ImageCatalog::named("icon_calender"));
    calendar->setFrame(Rect(3, t, 30, 30));
    m_actionWindow->addSubview(calendar);
    m_dateLabel = std::make_shared<Label>(Rect(33, 0, width / 2 - 38, r));
    m_dateLabel->setFont(Font::systemFontOfSize(14));
    m_actionWindow->addSubview(m_dateLabel);
    auto clock = std::make_shared<ImageView>(ImageCatalog::named("icon_clock"));
    clock->setFrame(Rect(width / 2 + 5, t, 30, 30));
    m_actionWindow->addSubview(clock);
    m_timeLabel = std::make_shared<Label>(Rect(width / 2 + 35, 0, width / 2 - 38, r));
    m_timeLabel->setFont(Font::systemFontOfSize(14));
    m_actionWindow->addSubview(m_timeLabel);

    m_registerButton = std::make_shared<Button>(Rect((width - s) / 2, height > 600 ? 60 : 50, s, s), ButtonType::Custom);
    // Half the side length turns the square button into a circle.
    m_registerButton->setCornerRadius(s / 2);
    m_registerButton->setBorderWidth(2);
    m_registerButton->titleLabel()->setFont(Font::systemFontOfSize(25));
    m_registerButton->setTitleColor(QXColorMaker::green009c63WithAlpha(1));
    m_registerButton->setTitleColor(QXColorMaker::gray999999WithAlpha(1), ControlStateDisabled);
    m_registerButton->addAction(ControlEventTouchUpInside, weakLambda(this, [](QXRegisterAttendanceViewController& self, Control&) { self.registerAttendance(); }));
    m_actionWindow->addSubview(m_registerButton);
    m_waitingIndicator = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray);
    m_waitingIndicator->setColor(QXColorMaker::gray999999WithAlpha(1));
    // The spinner lives inside the button, so refreshWaitingIndicator() can place it in the
    // button's own coordinates.
    m_registerButton->addSubview(m_waitingIndicator);

    // The function row has no action yet. It gets one only when there is more than one function to
    // choose from.
    m_functionChooseButton = std::make_shared<Button>(Rect(0, a - r, width, r), ButtonType::Custom);
    m_functionChooseButton->setTitleColor(QXColorMaker::green008756WithAlpha(1));
    m_functionChooseButton->titleLabel()->setFont(Font::systemFontOfSize(14));
    m_functionChooseButton->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
    m_functionChooseButton->setContentEdgeInsets(EdgeInsets { 0, 10, 0, 10 });
    m_actionWindow->addSubview(m_functionChooseButton);
    view()->addSubview(m_actionWindow);

    m_dateLabel->setAttributedText(clockStyles().attributedStringFromMarkup(dateLineMarkup(*m_serverDate)));
    m_timeLabel->setAttributedText(clockStyles().attributedStringFromMarkup("<gray>当前时间</gray> " + m_serverDate->format("HH:mm:ss")));
    // This call starts the one chain of ticks and also fills m_registerTime, so a record has a
    // time before the first second has passed.
    freshTimeLabel();
}

// Each run moves the stored time on by a second and schedules the next, so the chain keeps itself
// going until the screen is gone. A second call from elsewhere would start a second chain, and the
// clock would run at twice the speed.
void QXRegisterAttendanceViewController::freshTimeLabel()
{
    if (!m_serverDate)
        return;
    m_serverDate = m_serverDate->addingSeconds(1);
    // The record's time is kept as text with the date, while the label shows only the time of day.
    // At a press the record form receives this text.
    m_registerTime = m_serverDate->format("yyyy-MM-dd HH:mm:ss");
    m_timeLabel->setAttributedText(clockStyles().attributedStringFromMarkup("<gray>当前时间</gray> " + m_serverDate->format("HH:mm:ss")));
    RunLoop::main().postAfter(1, weakLambda(this, [](QXRegisterAttendanceViewController& self) { self.freshTimeLabel(); }));
}

void QXRegisterAttendanceViewController::reviseServerTime()
{
    // Only the stored date is replaced. The running chain picks it up at its next tick, so no new
    // chain may be started here.
    QXDataService::getServerTimeWithFinishedBlock(weakLambda(this, [](QXRegisterAttendanceViewController& self, const Date& time, const QXOutcome&) { self.m_serverDate = time; }));
}

// MARK: Configuration

void QXRegisterAttendanceViewController::startConfigurationWait()
{
    // The flag has to be set before the first check, which returns at once without it. The waited
    // time goes back to zero, so each wait gets its full limit.
    m_waitingForConfiguration = true;
    m_configurationWaited = 0;
    refreshButtons();
    checkConfiguration();
}

void QXRegisterAttendanceViewController::checkConfiguration()
{
    if (!m_waitingForConfiguration)
        return;
    // The lookup answers at once with what is known by now, which is why this method asks again at
    // intervals. The rows are narrowed to the channel this screen was opened for.
    auto lookup = QXDataService::getClientConfigInstancesWithFunctionName(AttendanceConfigRecord::configName, Value(AttendanceConfigRecord::configName),
        Value(), m_configInstanceId, Value::dictionary({ { "应用场景", m_channel } }));
    // Two kinds of empty are told apart here: "nothing" means the rows have not arrived and the
    // poll goes on, while a null object means that the answer is known and holds no function.
    bool rowsKnown = !lookup.isNothing();
    // A failed location attempt counts as done too, so a refusal by the device does not hold up
    // the functions until the limit.
    if (rowsKnown && m_updateUserLocationDone) {
        m_waitingForConfiguration = false;
        if (lookup.isNullObject())
            noRegisterAttendanceFunction();
        else
            getFunctionConfigDataWithConfigListData(lookup.value);
        return;
    }
    // Rows that never come for this channel end in the alert instead of a wait for ever. Rows that
    // are there go on without a location result: the button stays off until a fix comes.
    if (m_configurationWaited >= configurationWaitLimit) {
        m_waitingForConfiguration = false;
        // A device that has not answered by now has no position to give: the screen says so rather
        // than wait on without end, and a fix that comes later is taken all the same.
        if (!m_updateUserLocationDone)
            m_positionWaitOver = true;
        refreshButtons();
        if (!rowsKnown || lookup.isNullObject())
            noRegisterAttendanceFunction();
        else
            getFunctionConfigDataWithConfigListData(lookup.value);
        return;
    }
    // The waited time is the sum of the scheduled pauses, not a measured duration, so it can only
    // be as exact as the run loop's delays.
    m_configurationWaited += configurationWaitInterval;
    RunLoop::main().postAfter(configurationWaitInterval, weakLambda(this, [](QXRegisterAttendanceViewController& self) { self.checkConfiguration(); }));
}

void QXRegisterAttendanceViewController::noRegisterAttendanceFunction()
{
    auto alert = QXAlertView::initWithTitle(Value("温馨提示"), Value(AttendanceFunctionState::noFunctionMessage), Value("知道了"), Value());
    // The alert offers a single button, and pressing it closes the whole screen, since nothing can
    // be recorded here without a function.
    alert->setClickedButtonAtIndexBlock(weakLambda(this, [](QXRegisterAttendanceViewController& self, int64_t) { self.dismissViewControllerAnimated(true); }));
    alert->show();
}

void QXRegisterAttendanceViewController::getFunctionConfigDataWithConfigListData(const Value& rows)
{
    // The clock counts ticks and does not read a time, so ticks missed while the app was inactive
    // would leave it behind. The server time is therefore fetched again each time the app becomes
    // active.
    m_becameActiveObserver = ApplicationState::shared().subscribe(weakLambda(this, [](QXRegisterAttendanceViewController& self, ApplicationState::Event event) {
        if (event == ApplicationState::Event::DidBecomeActive)
            self.reviseServerTime();
    }));
    // An array gives one function per item and a dictionary is itself the only function. Any other
    // shape leaves the list empty, and then the choice below decides what to do with no rows.
    m_configDatas.clear();
    if (rows.isArray()) {
        for (auto& row : rows.items())
            m_configDatas.emplace_back(row);
    } else if (rows.isDictionary()) {
        m_configDatas.emplace_back(rows);
    }
    if (m_configDatas.size() > 1) {
        m_functionChooseButton->setImage(ImageCatalog::named("icon_register_function_choose"));
        m_functionChooseButton->addAction(ControlEventTouchUpInside, weakLambda(this, [](QXRegisterAttendanceViewController& self, Control&) { self.showFunctionListView(); }));
    }
    auto& defaults = UserDefaults::standardUserDefaults();
    // For a single dictionary the remembered name is withheld, so a name left from another set of
    // functions cannot influence the choice. If its row is chosen, its name is then stored as the
    // new remembered one.
    auto choice = AttendanceFunctionState::choose(m_configDatas, rows.isDictionary() ? std::string() : defaults.string(rememberedFunctionKey));
    if (rows.isDictionary())
        choice.remember = true;
    if (choice.row) {
        // The name is stored before the function is applied, because didTapMap() takes a stored
        // name as leave to close the list.
        if (choice.remember) {
            defaults.set(rememberedFunctionKey, Value(m_configDatas[*choice.row].name()));
            defaults.synchronize();
        }
        setFunctionConfigData(*choice.row);
    } else if (choice.showList) {
        showFunctionListView();
    }
}

// Takes a row of m_configDatas. A row past the end is ignored, with the list left open and the
// remembered name unchanged.
void QXRegisterAttendanceViewController::chooseFunction(size_t row)
{
    if (row >= m_configDatas.size())
        return;
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.set(rememberedFunctionKey, Value(m_configDatas[row].name()));
    defaults.synchronize();
    hideFunctionListView();
    setFunctionConfigData(row);
}

// Makes one row the current function and starts its decision afresh. It serves the first choice, a
// choice from the list and the re-reading after a save with an unknown outcome, so each of its
// ways out has to leave a pending unknown action settled or still waiting.
void QXRegisterAttendanceViewController::setFunctionConfigData(size_t row)
{
    m_appliedOnce = true;
    // A copy, so the record stays valid whatever happens to the list while it is being applied.
    AttendanceConfigRecord record = m_configDatas[row];
    m_functionChooseButton->setTitle(record.name());
    auto user = QXSessionState::shared().currentUser();
    std::string userName = user ? user->userRealName().stringValue() : std::string();
    std::string userId = user ? user->userId().stringValue() : std::string();
    // Whatever this row needs, an answer still on its way was asked for another.
    ++m_lookupNumber;
    m_lookupInFlight = false;
    // Nothing else clears this flag, so after a failed read the user gets the button back by
    // choosing the function again.
    m_stateReadFailed = false;
    switch (m_state.apply(record, userName, userId)) {
    case AttendanceFunctionState::Application::Rejected:
        QXProgressHUD::alertWithTitle("温馨提示", m_state.alert());
        refreshButtons();
        // A rejected function reads nothing from the server, so it can tell nothing about a
        // pending action. An empty optional says that.
        resolveUnknownAction(std::nullopt);
        return;
    case AttendanceFunctionState::Application::Decided:
        // signOutStatus() is true when the next action is a check-in. The title goes on before
        // checkFunctionEnable(), because the spinner's position depends on whether the button has
        // one.
        m_registerButton->setTitle(m_state.signOutStatus() ? "签到" : "签退");
        checkFunctionEnable();
        resolveUnknownAction(std::nullopt);
        return;
    case AttendanceFunctionState::Application::NeedsLookup:
        refreshButtons();
        lookUpOpenRecord();
        return;
    }
}

// Asks the server whether the user has an open record, which decides between check-in and
// check-out. Each request carries its own number: if request 3 is running and the user picks
// another function, the number moves past 3 and the late answer is dropped.
void QXRegisterAttendanceViewController::lookUpOpenRecord()
{
    std::string query = m_state.lookupQuery();
    unsigned number = ++m_lookupNumber;
    m_lookupInFlight = true;
    refreshButtons();
    QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::sessionDataEndpoint(),
        Value::dictionary({ { "action", "getListFormData" }, { "formTplId", m_state.registerFormTplId() }, { "queryKey", query } }),
        weakLambda(this, [number](QXRegisterAttendanceViewController& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            // An answer for a row the user has since left decides nothing, even when the row now
            // applied asks the same question of another record form.
            if (number != self.m_lookupNumber || self.m_state.isDecided())
                return;
            self.m_lookupInFlight = false;
            // Rows the client cannot read say nothing of an open record: the row stays undecided
            // rather than offer a second check-in. Nor, after an action whose outcome is unknown,
            // does a list answered as null: no rows to show is no proof that none are there.
            bool unproven = self.m_unknownAction && answer.listAnsweredNull;
            // The order of the tests matters: lookupAnswered() changes the state and reads the
            // envelope, so it may run only for a successful answer that is not ruled out as proof.
            bool readable = outcome.success() && !unproven && self.m_state.lookupAnswered(answer.envelope->data());
            if (!readable) {
                if (self.m_unknownAction) {
                    // On the next turn: the sender tells of a failure after its caller has heard it,
                    // and that notice joins the ones held.
                    RunLoop::main().post(weakLambda(&self, [](QXRegisterAttendanceViewController& self) { self.lookUpFailed(); }));
                    return;
                }
                // Only a refusal and an unreadable success get an alert here. Other failures just
                // mark the state as unread, and the error label tells the user.
                if (outcome.wasRefused())
                    QXProgressHUD::alertWithTitle("配置信息获取失败", outcome.message());
                else if (outcome.success())
                    QXProgressHUD::alertWithTitle("配置信息获取失败", QXInternetConnecter::unreadableAnswerTitle);
                self.lookUpFailed();
                return;
            }
            self.m_registerButton->setTitle(self.m_state.signOutStatus() ? "签到" : "签退");
            self.checkFunctionEnable();
            // The button stays off through checkFunctionEnable(), because the unknown action is
            // still set. Only now does the state just read say whether that action's record is
            // there, and settling it may open the button.
            if (self.m_unknownAction)
                self.resolveUnknownAction(self.m_state.showsStored(self.m_unknownAction->checkIn, self.m_unknownAction->recordId));
        }));
}

// Ends a lookup that brought no usable answer. While a save is still running it only refreshes the
// screen. Otherwise it marks the state as unread, which keeps the button off, and tells the user
// about an unsettled action if there is one.
void QXRegisterAttendanceViewController::lookUpFailed()
{
    if (m_unknownAction && m_unknownAction->awaitingAnswer) {
        // The save's answer is still to come, and the state is read again then.
        refreshButtons();
        return;
    }
    m_stateReadFailed = true;
    if (m_unknownAction) {
        // Neither the save nor the state read says whether the action is stored: one alert says
        // that, in place of the sender's notices of both.
        bool checkIn = m_unknownAction->checkIn;
        if (m_unknownAction->alerts)
            m_unknownAction->alerts->takeAlerts();
        m_unknownAction.reset();
        // No further answer of the save is expected here, so the form kept alive to hear it can
        // go.
        m_recordForm.reset();
        QXProgressHUD::alertWithTitle(QXInternetConnecter::unknownOutcomeTitle, attendanceText(unknownStateUnreadableFormat, { actionName(checkIn) }));
    }
    refreshButtons();
}

// Applies the decided function's conditions and its fence. The old fence goes first, so switching
// from a function with a fence to one without leaves none on the map. The final place check also
// brings the buttons up to date.
void QXRegisterAttendanceViewController::checkFunctionEnable()
{
    removeFence();
    auto enabling = m_state.checkFunctionEnable(centrePrecision());
    if (!m_state.alert().empty())
        QXProgressHUD::alertWithTitle("温馨提示", m_state.alert());
    didApplyEnabling(enabling);
    if (enabling.fenceCentre)
        placeFence(*enabling.fenceCentre, enabling.fenceRadius);
    checkRegisterPlace();
}

// Runs after each new fix and after each applied function, so it does not matter which of the two
// comes first. The fence is measured only once both are there.
void QXRegisterAttendanceViewController::checkRegisterPlace()
{
    // Without a fix there is no position to measure: 0, 0 is no place the user stands.
    if (m_state.fenceApplies() && m_hasFix)
        m_state.checkRegisterPlace(metersBetween(m_state.registerCooddinate(), m_locationCoordinate));
    didRunFenceRule();
    refreshButtons();
}

// Brings everything that depends on the state up to date, and is called after each change to it.
// It is safe to call before the views exist, since each is checked for null first.
void QXRegisterAttendanceViewController::refreshButtons()
{
    // Both facts must reach the state before canRegister(), which reads buttonsEnabled() from it
    // and would otherwise answer for the previous fix or place.
    m_state.setHasPosition(m_hasFix);
    // An empty place text counts once the look-up said that no place is known there.
    m_state.setHasPlaceText(m_registerPlaceName.has_value());
    bool enabled = canRegister();
    if (m_registerButton) {
        m_registerButton->setEnabled(enabled);
        m_registerButton->setBorderColor(enabled ? QXColorMaker::green009c63WithAlpha(1) : QXColorMaker::gray999999WithAlpha(1));
    }
    if (m_locationAmendButton)
        m_locationAmendButton->setEnabled(enabled);
    if (m_amendLabel)
        m_amendLabel->setTextColor(enabled ? QXColorMaker::green008756WithAlpha(1) : QXColorMaker::gray999999WithAlpha(1));
    setErrorText(errorLabelText());
    // Comes last, because the spinner looks at whether the button was just enabled.
    refreshWaitingIndicator();
}

// The one condition for a record, used for drawing the buttons and again when they are pressed. A
// stored action sets m_done for good, so the button cannot come back in the moments before the
// screen closes.
bool QXRegisterAttendanceViewController::canRegister() const
{
    return m_state.buttonsEnabled() && !m_done && !m_unknownAction && !m_stateReadFailed;
}

std::string QXRegisterAttendanceViewController::actionWord() const
{
    return std::string(actionName(m_state.signOutStatus()));
}

// Picks one message, the most pressing first: a save still running, then an unreadable state, then
// the function's own error, then a missing position, then a missing address. With neither a
// readable state nor a fix, for example, the user sees the message about the state.
std::string QXRegisterAttendanceViewController::errorLabelText() const
{
    if (m_unknownAction && m_unknownAction->awaitingAnswer)
        return attendanceText(awaitingSaveFormat, { actionName(m_unknownAction->checkIn) });
    if (m_stateReadFailed)
        return attendanceText(stateUnreadableFormat, { actionWord() });
    if (!m_state.errorText().empty())
        return m_state.errorText();
    // Before a function is decided it is not known whether a check-in or a check-out is held up,
    // so the text without an action is used.
    if (!m_hasFix && m_positionWaitOver)
        return m_state.isDecided() ? attendanceText(noPositionFormat, { actionWord() }) : std::string(noPositionText);
    if (m_hasFix && !m_registerPlaceName && m_addressLookupFailed)
        return addressLookupFailedText;
    return {};
}

// True while some answer is still expected that could enable the button. Final outcomes are tested
// first, so a failed read shows no spinner even if an address is still on its way.
bool QXRegisterAttendanceViewController::isWaiting() const
{
    if (m_done || m_stateReadFailed)
        return false;
    if (m_unknownAction || m_waitingForConfiguration || m_lookupInFlight)
        return true;
    // From here only location matters: without a fix the wait lasts until the device fails or the
    // limit passes, and with one until an address, a "none found" or a failure arrives.
    if (!m_hasFix)
        return !m_positionWaitOver;
    // The address of the fix is on its way.
    return !m_registerPlaceName && !m_addressLookupFailed;
}

void QXRegisterAttendanceViewController::refreshWaitingIndicator()
{
    if (!m_waitingIndicator || !m_registerButton)
        return;
    if (!isWaiting() || m_registerButton->isEnabled()) {
        m_waitingIndicator->stopAnimating();
        return;
    }
    // In the middle of an empty circle, under the title of a titled one.
    Rect circle = m_registerButton->bounds();
    bool titled = !m_registerButton->titleForState(ControlStateNormal).value_or("").empty();
    // In a circle of 130 points the spinner's centre is at 65 without a title and at 65 + 36.4 =
    // 101.4 with one.
    double centreY = circle.height() / 2 + (titled ? circle.height() * 0.28 : 0);
    Size size = m_waitingIndicator->frame().size;
    m_waitingIndicator->setFrame(Rect((circle.width() - size.width) / 2, centreY - size.height / 2, size.width, size.height));
    m_waitingIndicator->startAnimating();
}

void QXRegisterAttendanceViewController::setErrorText(const std::string& text)
{
    if (!m_errorConsoleLabel || !m_mapView)
        return;
    // The label leaves the view first in every case, so an empty text simply leaves it out.
    m_errorConsoleLabel->removeFromSuperview();
    m_errorConsoleLabel->setText(text);
    if (text.empty())
        return;
    TextStyle style;
    style.font = Font::systemFontOfSize(14);
    // The width follows the text, with 10 points to spare on each side. A text 180 wide gives a
    // label of 200, which starts at 87.5 on a map 375 wide.
    double width = TextLayout(text, style).size().width + 20;
    Rect map = m_mapView->frame();
    // The label's bottom edge is 25 points above the map's. With the map ending at 437 the label
    // starts at 382.
    m_errorConsoleLabel->setFrame(Rect((map.width() - width) / 2, map.maxY() - 25 - 30, width, 30));
    // Placed directly above the map, so it covers the map but stays beneath views added later,
    // such as the function list.
    view()->insertSubviewAbove(m_errorConsoleLabel, m_mapView.get());
}

// MARK: Location

void QXRegisterAttendanceViewController::didUpdateLocation(const LocationCoordinate2D& coordinate)
{
    m_updateUserLocationDone = true;
    m_hasFix = true;
    m_locationCoordinate = coordinate;
    reverseGeocode(coordinate);
    checkRegisterPlace();
}

void QXRegisterAttendanceViewController::didFailToLocate()
{
    // An attempt that failed is a result as well, and lets the configuration poll go on.
    m_updateUserLocationDone = true;
    // A position found before stays the one recorded; without one the screen says none can be had.
    m_positionWaitOver = true;
    refreshButtons();
}

void QXRegisterAttendanceViewController::didReceiveAddress(const std::string& address)
{
    m_addressLookupFailed = false;
    // The record gets the address as it came, while the label gets it escaped: a "<" in an address
    // would otherwise be read as the start of a tag.
    m_registerPlaceName = address;
    setPlaceText("[位置]\n<subTitle>" + StyleBook::escapeMarkup(address) + "</subTitle>");
    refreshButtons();
}

void QXRegisterAttendanceViewController::didFindNoAddress()
{
    m_addressLookupFailed = false;
    // An empty text is not the same as no text: the optional now has a value, so the place counts
    // as looked up and the button can be enabled, while the label tells the user that no address
    // was found.
    m_registerPlaceName = std::string();
    setPlaceText("[位置]\n<subTitle>" + std::string(noAddressText) + "</subTitle>");
    refreshButtons();
}

void QXRegisterAttendanceViewController::didFailToFindAddress()
{
    // An address found for an earlier fix stays; without one the user is told why nothing can be
    // recorded yet.
    m_addressLookupFailed = true;
    refreshButtons();
}

// Shows the place and gives the bar the height its text needs, taking that height from the map.
// The argument is markup, so callers have to escape any text from outside.
void QXRegisterAttendanceViewController::setPlaceText(const std::string& markup)
{
    m_locationPlaceNameLabel->setAttributedText(placeStyles().attributedStringFromMarkup(markup));
    m_locationAmendButton->setHidden(false);
    Size screen = Screen::mainScreen().size();
    Layout layout = layoutForScreenHeight(screen.height);
    // The height is measured on the parsed text, because the tags in the markup would count as
    // words and make the bar too high.
    std::string plain = m_locationPlaceNameLabel->attributedText() ? m_locationPlaceNameLabel->attributedText()->string() : std::string();
    // Everything is measured at 14 points although the address line is set at 12, so the result
    // leaves a little room. The width is that of the label, and the 10 points are spread above and
    // below.
    double b = QXCommonUtil::countSizeWithText(Value(plain), Size(screen.width - 125, 1e6), Font::systemFontOfSize(14)).height + 10;
    // With a text 34 high the bar is 44. On a 667 point screen the map is then 667 - 230 - 44 - 64
    // = 329 high and ends at 393, exactly where the bar starts.
    m_mapView->setFrame(Rect(0, barHeight, screen.width, screen.height - layout.actionWindowHeight - b - barHeight));
    m_locationAmendButton->setFrame(Rect(0, screen.height - layout.actionWindowHeight - b, screen.width, b));
    m_locationPlaceNameLabel->setFrame(Rect(35, 0, screen.width - 125, b));
    m_amendLabel->setFrame(Rect(screen.width - 77, 0, 60, b));
    if (auto enter = m_locationAmendButton->viewWithTag(1))
        enter->setFrame(Rect(screen.width - 20, (b - 20) / 2, 20, 20));
    // The error label is placed from the map's lower edge, which has just moved, so it has to be
    // laid out again.
    setErrorText(errorLabelText());
}

void QXRegisterAttendanceViewController::didTapMap()
{
    // A tap closes the list only if some function was remembered. Before the first choice the list
    // stays, as the screen can do nothing without a function.
    if (m_listShown && !UserDefaults::standardUserDefaults().string(rememberedFunctionKey).empty())
        hideFunctionListView();
}

// MARK: Place correction and register

void QXRegisterAttendanceViewController::showLoctationAmendVC()
{
    if (!canRegister())
        return;
    m_locationAmendButton->setUserInteractionEnabled(false);
    // The record's name and the label's markup are both derived from the same corrected text, so
    // what is shown and what is stored agree. The buttons are refreshed afterwards, since the name
    // is one of their conditions.
    auto amend = makeLocationAmendScreen(weakLambda(this, [](QXRegisterAttendanceViewController& self, const std::string& amendedPlaceText) {
        self.m_registerPlaceName = AmendedPlaceText::placeName(amendedPlaceText);
        self.setPlaceText(AmendedPlaceText::labelMarkup(amendedPlaceText));
        self.refreshButtons();
    }));
    amend->setTitle("位置微调");
    presentViewController(amend, true);
    m_locationAmendButton->setUserInteractionEnabled(true);
}

// Collects the action, place, time and position as they stand at the press and hands them to a
// record form. The form reports back through two blocks, one for a stored record and one for an
// outcome it could not learn, and closing this screen is left to submitDone().
void QXRegisterAttendanceViewController::registerAttendance()
{
    // A press before a function is decided, a position is known and a place is named stores nothing,
    // nor one while the outcome of the last is being found out or after it was stored.
    if (!canRegister() || m_presentingRecordForm)
        return;
    m_registerButton->setUserInteractionEnabled(false);
    bool checkIn = m_state.signOutStatus();
    // A check-out completes the open record, so it carries that record's id. A check-in has none
    // yet and passes an empty one.
    std::string recordId = checkIn ? std::string() : m_state.registerFormInstanceId();
    auto lookup = QXDataService::getClientConfigInstancesWithFunctionName(AttendanceConfigRecord::configName, Value(), Value(m_state.registerFormTplId()),
        Value(), Value());
    bool extra = m_state.functionConfigData().hasExtraFields(checkIn);

    auto form = std::make_shared<QXRegisterMessageViewController>();
    form->setTitle("签到附加信息编辑");
    // The picture has to be taken before the form is presented, while this screen is still the one
    // in view.
    form->setBackGroundImage(QXCommonUtil::imageWithViewPrintScreen(view().get()));
    form->setFunctionConfigData(m_state.functionConfigData());
    form->setRegisterFormTplId(m_state.registerFormTplId());
    if (!checkIn)
        form->setRegisterFormInstanceId(recordId);
    // The template may be missing or of another type. The form then gets no model or a null one,
    // and the press still goes through.
    if (lookup.item)
        form->setRegisterFormTplModel(std::dynamic_pointer_cast<QXFormTemplateModel>(lookup.item->formTplRecord()));
    form->setRegisterTime(m_registerTime);
    form->setRegisterPlaceName(m_registerPlaceName.value_or(""));
    form->setLatitude(m_locationCoordinate.latitude);
    form->setLongitude(m_locationCoordinate.longitude);
    form->setIsNeedSignOut(m_state.isNeedSignOut());
    form->setSignOutStatus(checkIn);
    // Both answers are taken up on the next turn: the form may still be running its own code (an
    // answer that came after its time limit), and the sender cancels every running request after a
    // lost answer's block.
    form->setSubmitDoneBlock(weakLambda(this, [checkIn](QXRegisterAttendanceViewController& self) {
        RunLoop::main().post(weakLambda(&self, [checkIn](QXRegisterAttendanceViewController& self) {
            // A success after the outcome was already declared unknown has to settle that action
            // and withdraw its notices. Otherwise this is the ordinary success.
            if (self.m_unknownAction) {
                self.resolveUnknownAction(true);
                return;
            }
            self.m_recordForm.reset();
            self.submitDone(checkIn);
        }));
    }));
    form->setSubmitUnknownBlock(weakLambda(this, [checkIn, recordId](QXRegisterAttendanceViewController& self, const QXRegisterMessageViewController::UnknownSave& save) {
        RunLoop::main().post(weakLambda(&self, [checkIn, recordId, save](QXRegisterAttendanceViewController& self) {
            self.submitUnknown(checkIn, recordId, save.alerts, save.awaitingAnswer);
        }));
    }));
    // The form is kept until its save has ended, so that an answer after its time limit is heard.
    m_recordForm = form;
    // Set before presenting, so the completion block clears it afterwards in any case. Until then
    // a second press is turned away and no second form opens.
    m_presentingRecordForm = true;
    // The presentation is animated only when the action has extra fields to fill in.
    presentViewController(form, extra, weakLambda(this, [](QXRegisterAttendanceViewController& self) { self.m_presentingRecordForm = false; }));
    m_registerButton->setUserInteractionEnabled(true);
}

// May run twice for one save: first when its time limit passes with the answer still to come, then
// when it ends without one. The second call keeps the action and record id noted by the first and
// updates only what has changed.
void QXRegisterAttendanceViewController::submitUnknown(bool checkIn, const std::string& recordId, const std::shared_ptr<QXServerAlertHold>& alerts, bool awaitingAnswer)
{
    if (!m_unknownAction)
        m_unknownAction = UnknownAction { checkIn, recordId, alerts, awaitingAnswer };
    m_unknownAction->awaitingAnswer = awaitingAnswer;
    // A call without notices must not erase the ones already held, which are needed to withdraw
    // them later.
    if (alerts)
        m_unknownAction->alerts = alerts;
    if (!awaitingAnswer)
        m_recordForm.reset();
    refreshButtons();
    readFunctionAgain();
}

void QXRegisterAttendanceViewController::readFunctionAgain()
{
    // The function applied again asks the server for the open record, as on opening.
    auto name = m_state.functionConfigData().name();
    // The function is found again by name, and the first match is applied. If no row carries the
    // name, nothing can be read, and the action is settled without new knowledge.
    for (size_t row = 0; row < m_configDatas.size(); ++row) {
        if (m_configDatas[row].name() == name) {
            setFunctionConfigData(row);
            return;
        }
    }
    resolveUnknownAction(std::nullopt);
}

// Settles an action whose outcome was unknown. True means the server holds the record, false that
// its state does not show it, and an empty optional that nothing could be learnt. Without a
// pending action it does nothing, so callers need not check.
void QXRegisterAttendanceViewController::resolveUnknownAction(std::optional<bool> stored)
{
    if (!m_unknownAction)
        return;
    // The comparison with true keeps the empty optional on the other path, together with false.
    if (stored == true) {
        // The server holds it: the sender's "提交结果未知" is no longer true, and the tap is told as
        // the success it was.
        bool checkIn = m_unknownAction->checkIn;
        if (m_unknownAction->alerts)
            m_unknownAction->alerts->takeAlerts();
        // The action goes before submitDone() runs, because the error text and the spinner would
        // otherwise still treat it as open.
        m_unknownAction.reset();
        m_recordForm.reset();
        submitDone(checkIn);
        return;
    }
    // A save still on its way may store it yet: its answer is awaited, and the state read again then.
    if (m_unknownAction->awaitingAnswer) {
        refreshButtons();
        return;
    }
    // The state shows nothing stored, or cannot show it: what the sender said is what is known, and
    // the button offers what the state reads.
    m_unknownAction.reset();
    m_recordForm.reset();
    // canRegister() refuses while an unknown action is set, so the refresh has to follow the reset
    // for the button to come back.
    refreshButtons();
}

// Ends the screen after a stored action. The flag comes first, so the refresh turns the button off
// for good, and the delay leaves the message readable before the screen closes.
void QXRegisterAttendanceViewController::submitDone(bool checkIn)
{
    m_done = true;
    refreshButtons();
    QXProgressHUD::hudCompleteWithTitle(checkIn ? "签到成功" : "签退成功");
    RunLoop::main().postAfter(closeDelayAfterDone, weakLambda(this, [](QXRegisterAttendanceViewController& self) { self.dismissViewControllerAnimated(true); }));
}

// MARK: Function list

void QXRegisterAttendanceViewController::showFunctionListView()
{
    Size screen = Screen::mainScreen().size();
    Layout layout = layoutForScreenHeight(screen.height);
    // The list covers the action window and the place bar together: 230 + 44 = 274 points. Before
    // the first place the bar's height is 0.
    double height = layout.actionWindowHeight + (m_locationAmendButton ? m_locationAmendButton->frame().height() : 0);
    if (!m_functionListView) {
        m_functionListView = std::make_shared<TableView>(Rect(0, screen.height, screen.width, height));
        m_functionListView->setBackgroundColor(Color::whiteColor());
        m_functionListView->setTableFooterView(std::make_shared<View>(Rect()));
        m_functionListView->setScrollIndicatorInsets(EdgeInsets { 0, 0, 0, -3 });
        m_functionListView->setDataSource(qx::sharedFrom(this));
        m_functionListView->setTableDelegate(qx::sharedFrom(this));
    }
    m_listShown = true;
    // Needed on each showing, since hiding takes the list out of the view.
    view()->addSubview(m_functionListView);
    // The place bar may have grown since the table was made, so size and starting position are set
    // again before the slide.
    m_functionListView->setFrame(Rect(0, screen.height, screen.width, height));
    // The blocks hold the table itself and not the controller, so the animation does not keep the
    // screen alive.
    auto list = m_functionListView;
    // The rows are loaded once the slide has ended.
    View::animate(0.4, [list, screen, height] { list->setFrame(Rect(0, screen.height - height, screen.width, height)); },
        [list](bool) { list->reloadData(); });
}

void QXRegisterAttendanceViewController::hideFunctionListView()
{
    if (!m_functionListView || !m_listShown)
        return;
    // Cleared before the slide, so another tap on the map during those 0.4 seconds does not start
    // a second one.
    m_listShown = false;
    Size screen = Screen::mainScreen().size();
    auto list = m_functionListView;
    Rect frame = list->frame();
    // The list leaves the view only when it has moved out of sight, keeping its size on the way.
    View::animate(0.4, [list, screen, frame] { list->setFrame(Rect(0, screen.height, frame.width(), frame.height())); },
        [list](bool) { list->removeFromSuperview(); });
}

long QXRegisterAttendanceViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    return static_cast<long>(m_configDatas.size());
}

std::optional<double> QXRegisterAttendanceViewController::tableViewHeightForRow(TableView&, const IndexPath&)
{
    return 45;
}

std::shared_ptr<TableViewCell> QXRegisterAttendanceViewController::tableViewCellForRow(TableView&, const IndexPath& indexPath)
{
    auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default);
    auto index = static_cast<size_t>(indexPath.row);
    // A row outside the list gives a blank cell. A negative row turns into a very large index in
    // the cast and is caught by the same test.
    if (index < m_configDatas.size()) {
        // The list shows title(), while name() is what is remembered and compared.
        cell->textLabel()->setText(m_configDatas[index].title());
        cell->textLabel()->setFont(Font::systemFontOfSize(14));
        cell->textLabel()->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    }
    return cell;
}

void QXRegisterAttendanceViewController::tableViewDidSelectRow(TableView&, const IndexPath& indexPath)
{
    // The row needs no check here, because chooseFunction() ignores one that is out of range.
    chooseFunction(static_cast<size_t>(indexPath.row));
}
