#pragma once

#include "attendance/AttendanceFunctionState.h"
#include "platform/base/Date.h"
#include "platform/base/Subscription.h"
#include "platform/base/Value.h"
#include "platform/maps/LocationCoordinate2D.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QXRegisterMessageViewController;
class QXServerAlertHold;
namespace qx {
class ActivityIndicatorView;
class Button;
class Label;
class MapView;
class TableView;
class View;
}

// The attendance screen shared by both map services' variants: a map with the user's position and
// the function's fence, the place bar with the way into the place correction, the action window
// with the server's date and running clock, the register button and the function choose button,
// and the error label that says why the button is off. The configuration side (which row, check-in
// or check-out, the enabling and fence rules) is AttendanceFunctionState; the variants supply the
// map, the location, the reverse geocoding, the fence drawing and the kit's distances.
//
// The configuration wait polls the loaded client configuration on the main run loop, so the map,
// clock and location keep running. It ends after configurationWaitLimit seconds: with the
// no-function alert when no row for the channel has come, with the rows when only the location has
// not answered. It also ends when the screen closes. A position is measured against the fence only
// once the device has given one: without a fix, when the location has failed or the wait is over,
// the error label says that no position can be had. While the screen waits for something that will
// decide the button (the rows, the open record, the first position or its address), a spinning
// wheel turns in the button.
//
// A check-in or check-out whose outcome the record form could not tell is found out before the user
// is told anything: the sender's alerts stay held while the function's state is read again. A state
// that shows the action stored is told as the success it was ("签到成功", "签退成功") and the screen
// closes; one that does not, once the save has ended, lets the sender's notice speak and offers the
// button as the state reads. While a save that passed the form's time limit is still on its way,
// the button stays off and the error label says why. A state that cannot be read gives one alert
// that says so, and the button stays off with the reason on the map.
class QXRegisterAttendanceViewController : public qx::ViewController {
public:
    static constexpr double configurationWaitInterval = 0.5;
    static constexpr double configurationWaitLimit = 15;
    static constexpr double closeDelayAfterDone = 2;
    // What the screen says when the position's address cannot be had.
    static constexpr const char* noAddressText = "未找到当前位置的地址，将只记录经纬度";
    static constexpr const char* addressLookupFailedText = "*当前位置的地址查询失败，暂不能签到";
    // Without a position, before and after the next action is known.
    static constexpr const char* noPositionText = "*无法获取地理位置";
    // Texts with "签到" or "签退" in place of the placeholder.
    static constexpr const char* noPositionFormat = "*无法获取地理位置，暂不能%@";
    static constexpr const char* stateUnreadableFormat = "*签到状态读取失败，暂不能%@";
    static constexpr const char* awaitingSaveFormat = "*%@结果未知，正在等待服务器应答";
    static constexpr const char* unknownStateUnreadableFormat = "签到状态读取失败，无法确认这次%@是否已保存";

    QXRegisterAttendanceViewController();
    ~QXRegisterAttendanceViewController() override;

    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;

    const qx::Value& channel() const { return m_channel; }
    void setChannel(qx::Value value) { m_channel = std::move(value); }
    const qx::Value& configInstanceId() const { return m_configInstanceId; }
    void setConfigInstanceId(qx::Value value) { m_configInstanceId = std::move(value); }

    // What tests and walks read.
    const AttendanceFunctionState& functionState() const { return m_state; }
    const std::vector<AttendanceConfigRecord>& configDatas() const { return m_configDatas; }
    const qx::LocationCoordinate2D& locationCoordinate() const { return m_locationCoordinate; }
    bool updateUserLocationDone() const { return m_updateUserLocationDone; }
    const std::optional<qx::Date>& serverDate() const { return m_serverDate; }
    const std::string& registerTime() const { return m_registerTime; }
    const std::optional<std::string>& registerPlaceName() const { return m_registerPlaceName; }
    std::shared_ptr<qx::MapView> mapView() const { return m_mapView; }
    std::shared_ptr<qx::Button> registerButton() const { return m_registerButton; }
    std::shared_ptr<qx::Button> functionChooseButton() const { return m_functionChooseButton; }
    std::shared_ptr<qx::Button> locationAmendButton() const { return m_locationAmendButton; }
    std::shared_ptr<qx::Label> errorConsoleLabel() const { return m_errorConsoleLabel; }
    std::shared_ptr<qx::Label> locationPlaceNameLabel() const { return m_locationPlaceNameLabel; }
    std::shared_ptr<qx::Label> timeLabel() const { return m_timeLabel; }
    std::shared_ptr<qx::TableView> functionListView() const { return m_functionListView; }
    // The wheel in the register button that turns while the screen waits.
    std::shared_ptr<qx::ActivityIndicatorView> waitingIndicator() const { return m_waitingIndicator; }

    // The screen's actions, as their taps run them.
    void registerAttendance();
    void showLoctationAmendVC();
    void chooseFunction(size_t row);
    void showFunctionListView();
    void hideFunctionListView();
    // Sizes by screen height: the action window, the time row and the register button.
    struct Layout {
        double actionWindowHeight;
        double timeRowHeight;
        double registerButtonSize;
    };
    static Layout layoutForScreenHeight(double height);
    // The date line: the weekday's name, then the date.
    static std::string dateLineMarkup(const qx::Date&);

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;

protected:
    // The kit's side.
    using Precision = AttendanceConfigRecord::Precision;
    virtual Precision centrePrecision() const = 0;
    virtual std::shared_ptr<qx::MapView> makeMapView(const qx::Rect&) = 0;
    virtual void startLocating() = 0;
    virtual void reverseGeocode(const qx::LocationCoordinate2D&) = 0;
    virtual void placeFence(const qx::LocationCoordinate2D& centre, long long radius) = 0;
    virtual void removeFence() = 0;
    virtual double metersBetween(const qx::LocationCoordinate2D&, const qx::LocationCoordinate2D&) const = 0;
    // The Baidu screen centres on the user when a free row applies; the AMap screen centres on every
    // fence rule run instead.
    virtual void didApplyEnabling(const AttendanceFunctionState::Enabling&) = 0;
    virtual void didRunFenceRule() { }
    virtual std::shared_ptr<qx::ViewController> makeLocationAmendScreen(std::function<void(const std::string&)> amendDone) = 0;

    // What the kits report.
    void didUpdateLocation(const qx::LocationCoordinate2D&);
    void didFailToLocate();
    void didReceiveAddress(const std::string& address);
    // The look-up answered that no place is known near the position: the record keeps the position
    // with an empty place text, and the place bar says so.
    void didFindNoAddress();
    // The look-up itself failed (no connection, say): nothing to record yet, and the error label
    // says why until an address comes.
    void didFailToFindAddress();
    // A tap on the map hides the function list once the user has ever chosen.
    void didTapMap();

private:
    void creatUI();
    void buildActionWindow(double width, double height);
    void freshTimeLabel();
    void reviseServerTime();
    void startConfigurationWait();
    void checkConfiguration();
    void noRegisterAttendanceFunction();
    void getFunctionConfigDataWithConfigListData(const qx::Value& rows);
    void setFunctionConfigData(size_t row);
    void lookUpOpenRecord();
    void checkFunctionEnable();
    void checkRegisterPlace();
    void refreshButtons();
    void setPlaceText(const std::string& markup);
    void setErrorText(const std::string&);
    std::string errorLabelText() const;
    // After a check-in or check-out whose outcome the record form could not tell: the function's
    // state read again, and what it shows told.
    void submitUnknown(bool checkIn, const std::string& recordId, const std::shared_ptr<QXServerAlertHold>&, bool awaitingAnswer);
    void readFunctionAgain();
    void lookUpFailed();
    // The state read again after an unknown outcome: whether it shows the action stored (none when
    // the function keeps no open record to tell by).
    void resolveUnknownAction(std::optional<bool> stored);
    void submitDone(bool checkIn);
    bool isWaiting() const;
    // Whether the register button and the place bar take a press now.
    bool canRegister() const;
    void refreshWaitingIndicator();
    std::string actionWord() const;

    qx::Value m_channel;
    qx::Value m_configInstanceId;
    AttendanceFunctionState m_state;
    std::vector<AttendanceConfigRecord> m_configDatas;
    qx::LocationCoordinate2D m_locationCoordinate { 0, 0 };
    bool m_updateUserLocationDone { false };
    bool m_hasFix { false };
    bool m_addressLookupFailed { false };
    // Each look-up of an open record is numbered: only the answer to the latest one decides, however
    // alike the queries of two rows are.
    unsigned m_lookupNumber { 0 };
    std::optional<qx::Date> m_serverDate;
    std::string m_registerTime;
    std::optional<std::string> m_registerPlaceName;
    bool m_waitingForConfiguration { false };
    bool m_configurationDecided { false };
    double m_configurationWaited { 0 };
    bool m_listShown { false };
    bool m_appliedOnce { false };
    bool m_presentingRecordForm { false };
    // The position could not be had: the location failed, or the wait ended without a fix.
    bool m_positionWaitOver { false };
    bool m_lookupInFlight { false };
    // The open-record look-up failed: nothing decides the button until a row is applied again.
    bool m_stateReadFailed { false };
    // The action is stored and the screen closes: the button takes no second one.
    bool m_done { false };
    // A check-in or check-out whose outcome is not known yet, with the sender's alerts held.
    struct UnknownAction {
        bool checkIn { true };
        // The open record that a check-out closes.
        std::string recordId;
        std::shared_ptr<QXServerAlertHold> alerts;
        bool awaitingAnswer { false };
    };
    std::optional<UnknownAction> m_unknownAction;
    // Held while its save may still answer.
    std::shared_ptr<QXRegisterMessageViewController> m_recordForm;
    qx::Subscription m_becameActiveObserver;

    std::shared_ptr<qx::MapView> m_mapView;
    std::shared_ptr<qx::Button> m_locationAmendButton;
    std::shared_ptr<qx::Label> m_locationPlaceNameLabel;
    std::shared_ptr<qx::Label> m_amendLabel;
    std::shared_ptr<qx::View> m_actionWindow;
    std::shared_ptr<qx::Label> m_dateLabel;
    std::shared_ptr<qx::Label> m_timeLabel;
    std::shared_ptr<qx::Button> m_registerButton;
    std::shared_ptr<qx::ActivityIndicatorView> m_waitingIndicator;
    std::shared_ptr<qx::Button> m_functionChooseButton;
    std::shared_ptr<qx::Label> m_errorConsoleLabel;
    std::shared_ptr<qx::TableView> m_functionListView;
};
