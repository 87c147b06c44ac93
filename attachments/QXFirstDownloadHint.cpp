/*
 * Starts a download at once when the user's configuration holds the hint's key, and otherwise
 * shows an alert whose answer starts it.
 */
#include "attachments/QXFirstDownloadHint.h"

#include "foundation/QXAlertView.h"
#include "net/QXSessionState.h"

using qx::Value;

bool QXFirstDownloadHint::hasShown()
{
    // Presence counts, not the value: runDownload stores false under this key.
    return QXSessionState::shared().userConfigurationDic().contains(configurationKey);
}

void QXFirstDownloadHint::runDownload(std::function<void()> download, std::function<void()> beforeHint)
{
    if (hasShown()) {
        download();
        return;
    }
    if (beforeHint)
        beforeHint();
    auto alert = QXAlertView::initWithTitle(title, message, button, Value());
    alert->setClickedButtonAtIndexBlock([download = std::move(download)](int64_t) { download(); });
    alert->show();
    auto& session = QXSessionState::shared();
    Value configuration = session.userConfigurationDic();
    // Anything but a dictionary gives way to an empty one, which can take the key.
    if (!configuration.isDictionary())
        configuration = Value::dictionary();
    configuration.set(configurationKey, Value(false));
    session.setUserConfigurationDic(configuration);
    session.writeUserConfiguration();
}
