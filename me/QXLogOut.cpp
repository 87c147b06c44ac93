#include "me/QXLogOut.h"

#include "attachments/QXFilesDownloadManage.h"
#include "net/QXDataService.h"
#include "net/QXInternetConnecter.h"
#include "net/QXSessionState.h"
#include "platform/base/UserDefaults.h"
#include "platform/services/ApplicationIconBadge.h"

using namespace qx;

void QXLogOut::logOut()
{
    QXSessionState::SessionEnd end;
    end.cancelRequestsOnTheirWay = true;
    end.farewell = [] {
        QXDataService::terminalUnRegister();
        // The session's cookie goes with the log-off, then the store forgets it.
        QXInternetConnecter::sessionEnded();
        QXInternetConnecter::sendWithoutAwaitingAnswer(QXInternetConnecter::sessionDataEndpoint(), Value::dictionary({ { "action", "logOff" } }),
            &QXInternetConnecter::logOffEnded);
        auto& badge = ApplicationIconBadge::shared();
        if (badge.applicationIconBadgeNumber() > 0) {
            badge.setApplicationIconBadgeNumber(1);
            badge.setApplicationIconBadgeNumber(0);
        }
        if (QXFilesDownloadManage::isExitDownloadManager()) {
            QXFilesDownloadManage::sharedFilesDownloadManage()->stopAllTempFiles();
            // The paused records and lists belong to this user's folders: nothing of them stays for
            // the next one.
            QXFilesDownloadManage::resetShared();
        }
        auto& defaults = UserDefaults::standardUserDefaults();
        defaults.set("AutoLogon", Value(false));
        defaults.synchronize();
        QXSessionState::shared().setExtendInfo(Value());
    };
    QXSessionState::shared().endSession(std::move(end));
}
