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

namespace qx {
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
// not answered. It also ends when the screen closes.
class QXRegisterAttendanceViewController : public qx::ViewController {
public:
    static constexpr double configurationWaitInterval = 0.5;
    static constexpr double configurationWaitLimit = 15;
    static constexpr double closeDelayAfterDone = 2;
    // What the screen says when the position's address cannot be had.
    static constexpr const char* noAddressText = "未找到当前位置的地址，将只记录经纬度";
    static constexpr const char* addressLookupFailedText = "*当前位置的地址查询失败，暂不能签到";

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
    // After a check-in or check-out whose answer was lost: the function's state read again.
    void readFunctionAgain();
    void submitDone();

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
    qx::Subscription m_becameActiveObserver;

    std::shared_ptr<qx::MapView> m_mapView;
    std::shared_ptr<qx::Button> m_locationAmendButton;
    std::shared_ptr<qx::Label> m_locationPlaceNameLabel;
    std::shared_ptr<qx::Label> m_amendLabel;
    std::shared_ptr<qx::View> m_actionWindow;
    std::shared_ptr<qx::Label> m_dateLabel;
    std::shared_ptr<qx::Label> m_timeLabel;
    std::shared_ptr<qx::Button> m_registerButton;
    std::shared_ptr<qx::Button> m_functionChooseButton;
    std::shared_ptr<qx::Label> m_errorConsoleLabel;
    std::shared_ptr<qx::TableView> m_functionListView;
};
