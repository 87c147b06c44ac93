/*
 * Fills the log-on screen's table of services with functions that make the tab roots, reload the
 * download lists and start the map kits, then hands the table over in one move. Nothing is made or
 * started at installation; the work happens when a service is called. It also gives the
 * application delegate the function that clears the input panel's busy flag.
 */
#include "app/QXLogonServices.h"

#include "app/QXBPMAppDelegate.h"
#include "attachments/QXFilesDownloadManage.h"
#include "form/ui/panel/QXTalkerView.h"
#include "home/QXMainMenuViewController.h"
#include "home/QXMyFocusViewController.h"
#include "home/QXMyJobsViewController.h"
#include "me/QXMeViewController.h"
#include "logon/QXLogonViewController.h"
#include "platform/maps/AMapSearchServices.h"
#include "platform/maps/BMKGeneralDelegate.h"
#include "platform/maps/BMKMapManager.h"
#include "platform/maps/MAMapServices.h"

namespace {

// The Baidu kit's general delegate: the network and permission states it reports are accepted
// and ignored.
class QXLogonMapKitDelegate : public BMKGeneralDelegate {
public:
    void onGetNetworkState(int) override { }
    void onGetPermissionState(int) override { }
};

// Ties the lifetimes of the manager and its delegate together, so that one handle keeps both.
struct QXStartedBaiduKit {
    std::shared_ptr<BMKMapManager> manager;
    std::shared_ptr<QXLogonMapKitDelegate> delegate;
};

} // namespace

void installLogonServices()
{
    QXLogonViewController::Services services;
    // Each call makes a new controller, and an index outside 0 to 3 gives null, which the caller
    // has to expect.
    services.makeTabRoot = [](long index) -> std::shared_ptr<qx::ViewController> {
        switch (index) {
        case 0:
            return std::make_shared<QXMyJobsViewController>();
        case 1:
            return std::make_shared<QXMyFocusViewController>();
        case 2:
            return std::make_shared<QXMainMenuViewController>();
        case 3:
            return std::make_shared<QXMeViewController>();
        default:
            return nullptr;
        }
    };
    services.reloadDownloadLists = [] {
        auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
        queue->loadFinishedFiles();
        queue->loadTempFiles();
    };
    services.startBaiduMapKit = [](const std::string& key) -> std::shared_ptr<void> {
        auto started = std::make_shared<QXStartedBaiduKit>();
        started->manager = std::make_shared<BMKMapManager>();
        started->delegate = std::make_shared<QXLogonMapKitDelegate>();
        started->manager->start(key, started->delegate);
        // The caller sees an untyped handle, but a shared_ptr<void> made from a typed one still
        // destroys the real object. Dropping the last copy therefore releases this hold on the
        // manager and the delegate.
        return started;
    };
    // Map display and search are separate services, each with its own key setting, so the one key
    // goes to both.
    services.setAMapKey = [](const std::string& key) {
        MAMapServices::sharedServices().setApiKey(key);
        AMapSearchServices::sharedServices().setApiKey(key);
    };
    QXLogonViewController::setServices(std::move(services));

    // Whenever a screen disappears the shared input panel may show itself again.
    QXBPMAppDelegate::setInputPanelBusyReset([] { QXTalkerView::sharedTalkerView()->setIsBusy(false); });
}
