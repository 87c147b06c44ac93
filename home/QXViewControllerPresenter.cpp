/*
 * Turns a tapped menu item into the screen it stands for, and runs the barcode reader with its
 * moving line. viewController sorts out folders first, then items without a target, then goes by
 * the object type; screens are either pushed on the tapping controller's navigation stack or
 * presented over it. The scan methods share one static ScanState: openScanWithAnimated fills it,
 * animation moves the line and schedules itself, and stopScanAnimation ends that chain. A stop has
 * to come before the next scan opens, or the old steps would run on beside the new ones.
 */
#include "home/QXViewControllerPresenter.h"

#include "attendance/QXBDLocusPlaybackViewController.h"
#include "attendance/QXBDRegisterAttendanceViewController.h"
#include "attendance/QXGDLocusPlaybackViewController.h"
#include "attendance/QXGDRegisterAttendanceViewController.h"
#include "form/ui/QXFormListViewController.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/ViewControllerNewProperties.h"
#include "home/QXSubMenuViewController.h"
#include "me/QXWebViewController.h"
#include "net/MenuObjType.h"
#include "net/QXDataService.h"
#include "net/QXMapKitType.h"
#include "net/QXMenuCellModel.h"
#include "net/QXRoleActionModel.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/media/CameraDevice.h"
#include "platform/media/ZBarReaderViewController.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "report/QXLandscapeReportViewController.h"
#include "report/QXReportDataViewController.h"
#include "report/model/QXReportCodes.h"
#include "workflow/QXTreeViewController.h"
#include "workflow/QXWFListViewController.h"

#include <algorithm>

using namespace qx;

namespace {

struct ScanState {
    std::shared_ptr<ImageView> line;
    int step { 0 };
    bool movingUp { false };
    bool running { false };
    // Counts the stops, so that a step scheduled before a stop never runs in a scan started after
    // it, which would move the line twice as fast.
    unsigned generation { 0 };
};

// Built on first use and kept for the life of the process, so values of one scan are still there
// when the next begins. It has no lock; the timed steps run on the main queue, and other callers
// belong there too.
ScanState& scanState()
{
    static ScanState state;
    return state;
}

void push(ViewController& tapping, std::shared_ptr<ViewController> screen)
{
    // Without a navigation controller the tap has no effect and the new screen is released.
    if (auto navigation = tapping.navigationController())
        navigation->pushViewController(std::move(screen), true);
}

void openFolder(ViewController& tapping, const QXMenuCellModel& item)
{
    auto subMenu = std::make_shared<QXSubMenuViewController>();
    // The title must be the folder's text exactly: QXSubMenuViewController finds its folder by it
    // after a refresh.
    subMenu->setTitle(item.text().stringValue());
    // Children that yield no list open as an empty folder.
    subMenu->setDataSourceArray(QXDataService::getMenuListDataWithArray(item.children()).value_or(QXDataService::MenuList {}));
    push(tapping, subMenu);
}

void openReport(ViewController& tapping, const QXMenuCellModel& item)
{
    std::string reportTplId = item.url().stringValue();
    // Drops every Q, wherever it stands: "Q12Q3" becomes "123". The shortened id is both the key
    // into the report dictionary and what the report screen gets.
    reportTplId.erase(std::remove(reportTplId.begin(), reportTplId.end(), 'Q'), reportTplId.end());
    Value entry = QXSessionState::shared().integrateReportDic().get(reportTplId);
    std::string title = item.text().stringValue();
    // Only the landscape type is presented; any other value goes on to the pushed report screen,
    // which also takes the creation settings and role rights from the entry.
    if (reportTypeFromValue(entry.get("ReportType")) == QXReportType::Landscape) {
        auto landscape = std::make_shared<QXLandscapeReportViewController>();
        landscape->setTitle(title);
        landscape->setReportTplId(Value(reportTplId));
        tapping.presentViewController(landscape, true);
        return;
    }
    auto report = std::make_shared<QXReportDataViewController>();
    report->setTitle(title);
    report->setReportTplId(Value(reportTplId));
    report->setEnableCreateAndDelete(entry.get("EnableCreateAndDelete").boolValue());
    report->setObjTplId(entry.get("ObjTplId"));
    report->setObjTplName(entry.get("ObjTplName"));
    report->setCreateObjType(entry.get("CreateObjTplType").integerValue());
    report->setObjRoleActionModel(QXBaseModel::modelWithDicData<QXRoleActionModel>(entry.get("RoleAction")));
    push(tapping, report);
}

bool usesBaiduMap()
{
    auto user = QXSessionState::shared().currentUser();
    // With no user logged on there is no setting to ask, and Baidu is the choice.
    return !user || mapKitForCurrentUser(*user) == QXMapKitType::Baidu;
}

// Both map variants of a screen are set up by the same code, so a pair passed in must share
// setTitle and setConfigInstanceId; only the channel is optional.
template<typename Baidu, typename AMap>
std::shared_ptr<ViewController> mapScreen(const std::string& title, const Value& configInstanceId, const Value& channel)
{
    auto configure = [&](auto screen) -> std::shared_ptr<ViewController> {
        screen->setTitle(title);
        // Decided at compile time for each screen type: one without setChannel skips the call
        // instead of failing to build, and the channel passed in is then ignored.
        if constexpr (requires { screen->setChannel(channel); }) {
            screen->setChannel(channel);
        }
        screen->setConfigInstanceId(configInstanceId);
        return screen;
    };
    if (usesBaiduMap())
        return configure(std::make_shared<Baidu>());
    return configure(std::make_shared<AMap>());
}

void openConfiguredFunction(ViewController& tapping, QXMenuCellModel& item)
{
    // For this type the url field holds JSON text rather than an address or an id.
    Value config = Value::fromJSON(item.url().stringValue());
    // Kept on the item before the check below, so the item also receives a value that is not a
    // dictionary.
    item.setConfigData(config);
    if (!config.isDictionary())
        return;
    std::string name = config.get("ConfigName").stringValue();
    std::string title = item.text().stringValue();
    Value configInstanceId = config.get("ConfigFormInstanceId");
    std::shared_ptr<ViewController> screen;
    if (name == QXViewControllerPresenter::trackPlaybackConfigName) {
        // Checked before the screen is made, so a refusal leaves the user on the menu.
        if (!QXCommonUtil::checkLocationServicesAuthStatus())
            return;
        screen = mapScreen<QXBDLocusPlaybackViewController, QXGDLocusPlaybackViewController>(title, configInstanceId, Value());
    } else if (name == QXViewControllerPresenter::attendanceConfigName) {
        if (!QXCommonUtil::checkLocationServicesAuthStatus())
            return;
        screen = mapScreen<QXBDRegisterAttendanceViewController, QXGDRegisterAttendanceViewController>(title, configInstanceId,
            Value("功能菜单"));
    } else if (name == QXViewControllerPresenter::floorPlanConfigName) {
        // The web version of the system is served where this client logs on.
        QXProgressHUD::alertWithTitle("功能不支持", "请登录网页" + QXSessionState::shared().baseUrlText() + "，使用最新网页版本体验该功能");
        return;
    }
    // A configuration name not handled above leaves this null, and the tap opens nothing.
    if (screen)
        tapping.presentViewController(screen, true);
}

} // namespace

void QXViewControllerPresenter::viewController(ViewController& tapping, const std::shared_ptr<QXMenuCellModel>& item)
{
    if (!item)
        return;
    // Either sign is enough: an item marked as a leaf still opens as a folder when it has
    // children. This comes before the target check, since a folder may lack a type and url.
    if (!item->leaf().boolValue() || !item->children().isNull()) {
        openFolder(tapping, *item);
        return;
    }
    std::string title = item->text().stringValue();
    // A leaf without a target still answers the tap, with an empty list under its own title.
    if (item->objType().isNull() || item->url().isNull()) {
        auto empty = std::make_shared<QXSubMenuViewController>();
        empty->setTitle(title);
        empty->setDataSourceArray({});
        push(tapping, empty);
        return;
    }
    auto type = item->menuObjType();
    // A type the enumeration does not know ends the tap without a screen.
    if (!type)
        return;
    // The url means something different in each case: a form, report or workflow template id, a
    // page address, or the JSON of a configured function.
    switch (*type) {
    case MenuObjType::Form: {
        auto list = std::make_shared<QXFormListViewController>();
        list->setTitle(title);
        list->setFormTplId(item->url());
        push(tapping, list);
        break;
    }
    case MenuObjType::WebPage: {
        auto page = std::make_shared<QXWebViewController>();
        page->setTitle(title);
        page->setUrl(item->url());
        push(tapping, page);
        break;
    }
    case MenuObjType::Report:
        openReport(tapping, *item);
        break;
    case MenuObjType::Workflow: {
        auto list = std::make_shared<QXWFListViewController>();
        list->setTitle(title);
        list->setWFTplId(item->url());
        push(tapping, list);
        break;
    }
    case MenuObjType::PositionTree:
    // Neither tree uses the url, yet an item without one has already been shown as an empty list
    // above.
    case MenuObjType::RoleTree: {
        auto tree = std::make_shared<QXTreeViewController>();
        tree->setTitle(title);
        tree->setTreeType(*type == MenuObjType::PositionTree ? QXTreeType::Positions : QXTreeType::Roles);
        push(tapping, tree);
        break;
    }
    case MenuObjType::Configured:
        openConfiguredFunction(tapping, *item);
        break;
    }
}

void QXViewControllerPresenter::openScanWithAnimated(bool animated, ViewController& presenting, std::weak_ptr<ZBarReaderDelegate> delegate)
{
    // A device without a camera says so instead of opening a reader that sees nothing and reads
    // nothing; the field keeps taking typed text.
    if (!CameraDevice::shared().hasSource()) {
        auto alert = std::make_shared<AlertView>(noCameraTitle, noCameraMessage, std::weak_ptr<AlertViewDelegate>(), std::string("好"));
        alert->show();
        return;
    }
    if (!QXCommonUtil::checkCameraAuthStatus()) {
        auto alert = std::make_shared<AlertView>("没有使用摄像头权限", "请在“设置->隐私->相机”选中，允许应用访问你的摄像头",
            std::weak_ptr<AlertViewDelegate>(), std::string("好"));
        alert->show();
        return;
    }
    // Reset here too, so the line starts from the top whatever the last scan left behind.
    auto& state = scanState();
    state.step = 0;
    state.movingUp = false;

    auto reader = std::make_shared<ZBarReaderViewController>();
    setIsHiddeNavigationBar(*reader, true);
    // Taken as a weak pointer, so the caller must keep the delegate alive for as long as the
    // reader is open.
    reader->setReaderDelegate(std::move(delegate));
    reader->setSupportedOrientationsMask(ZBarReaderViewController::orientationMaskAll);
    reader->setShowsHelpOnFail(false);
    // The 0 switches off reading of Interleaved 2 of 5 codes.
    reader->scanner().setSymbology(ZBarImageScanner::symbologyI25, ZBarImageScanner::configEnable, 0);

    Size screen = Screen::mainScreen().size();
    double width = screen.width;
    double height = screen.height;
    auto overlay = std::make_shared<View>(Rect(0, 0, width, height));
    overlay->setBackgroundColor(Color::clearColor());
    // On a screen of 375 by 667 the text starts at 143.5 and ends at 193.5, 10 points above the
    // frame, which starts at 203.5.
    auto label = std::make_shared<Label>(Rect((width - 280) / 2, (height - 260) / 2 - 60, 280, 50));
    label->setText("请将扫描的条形码至于下面的框内\n谢谢！");
    label->setTextColor(Color::whiteColor());
    label->setTextAlignment(TextAlignment::Center);
    label->setLineBreakMode(LineBreakMode::WordWrap);
    label->setNumberOfLines(0);
    label->setBackgroundColor(Color::clearColor());
    overlay->addSubview(label);
    auto frame = std::make_shared<ImageView>(ImageCatalog::named("pick_bg.png"));
    frame->setFrame(Rect((width - 260) / 2, (height - 260) / 2, 260, 260));
    overlay->addSubview(frame);
    state.line = std::make_shared<ImageView>(ImageCatalog::named("line.png"));
    // Measured inside the frame, not on the screen: 20 points free on each side of 220 fill its
    // 260.
    state.line->setFrame(Rect(20, 10, 220, 2));
    frame->addSubview(state.line);
    reader->setCameraOverlayView(overlay);

    // Set before the first step, as each timer checks the flag and would otherwise end the chain.
    state.running = true;
    animation();
    presenting.presentViewController(reader, animated, [] { });
}

void QXViewControllerPresenter::animation()
{
    auto& state = scanState();
    // The step runs up to scanLineLastStep and back to 0, turning round at either end. Each step
    // is 2 points, so step 3 puts the line at 10 + 6 = 16.
    if (state.movingUp) {
        --state.step;
        if (state.step <= 0)
            state.movingUp = false;
    } else {
        ++state.step;
        if (state.step >= scanLineLastStep)
            state.movingUp = true;
    }
    if (state.line)
        state.line->setFrame(Rect(20, 10 + 2 * state.step, 220, 2));
    // Every step schedules the next one, and the chain ends at the first timer that finds the scan
    // stopped. The generation is captured by value, to be compared with the one current when the
    // timer fires.
    DispatchQueue::main()->asyncAfter(scanLineStepInterval, [generation = state.generation] {
        if (scanState().running && scanState().generation == generation)
            animation();
    });
}

void QXViewControllerPresenter::stopScanAnimation()
{
    auto& state = scanState();
    // Calling this with no scan running is allowed: there is no line to remove and only the
    // generation moves on.
    if (state.line)
        state.line->removeFromSuperview();
    state.line = nullptr;
    state.running = false;
    ++state.generation;
    state.step = 0;
    state.movingUp = false;
}

std::shared_ptr<ImageView> QXViewControllerPresenter::scanLine()
{
    // Null before the first scan and after a stop.
    return scanState().line;
}

int QXViewControllerPresenter::scanStep()
{
    return scanState().step;
}

bool QXViewControllerPresenter::isScanMovingUp()
{
    return scanState().movingUp;
}

bool QXViewControllerPresenter::isScanRunning()
{
    return scanState().running;
}
