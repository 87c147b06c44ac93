/*
 * Keeps the one session state of the process and passes its user's four names to QXSessionFolders
 * whenever a state is installed, a user is set or log-on names are filled in. Ending a session
 * runs in a fixed order: requests, farewell, tab bar, notice. Subclasses supply the screens
 * through the virtual methods.
 */
#include "net/QXSessionState.h"

#include "foundation/QXSessionFolders.h"
#include "net/QXInternetConnecter.h"
#include "net/QXRootTabBarOwner.h"
#include "net/QXUserModel.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PropertyList.h"

using qx::Value;

namespace {

std::shared_ptr<QXSessionState>& installedState()
{
    static std::shared_ptr<QXSessionState> state;
    return state;
}

} // namespace

QXSessionState::QXSessionState()
    : m_currentUser(std::make_shared<QXUserModel>())
{
}

QXSessionState::~QXSessionState() = default;

QXSessionState& QXSessionState::shared()
{
    auto& state = installedState();
    // The state made here goes through install(), so its names reach the folders too. The local is
    // a reference to the holder and therefore sees the new pointer afterwards.
    if (!state)
        install(std::make_shared<QXSessionState>());
    return *state;
}

void QXSessionState::install(std::shared_ptr<QXSessionState> state)
{
    // This drops the holder's share of the old state, so a reference taken from shared() earlier
    // must not outlive it unless someone else owns that state. Installing null clears the folder
    // names.
    installedState() = std::move(state);
    if (installedState())
        installedState()->currentUserNamesChanged();
    else
        QXSessionFolders::clear();
}

void QXSessionState::setCurrentUser(std::shared_ptr<QXUserModel> user)
{
    // The user is never null: an empty model takes the place of null, as in the constructor, so
    // the other methods read it unchecked.
    m_currentUser = user ? std::move(user) : std::make_shared<QXUserModel>();
    currentUserNamesChanged();
}

void QXSessionState::currentUserNamesChanged()
{
    QXSessionFolders::setNames(m_currentUser->tenantLoginName(), m_currentUser->userLoginName(), m_currentUser->ouName(),
        m_currentUser->currentPositionName());
}

void QXSessionState::setLogonCredentials(Value tenantLoginName, Value userLoginName, Value password)
{
    m_currentUser->setTenantLoginName(std::move(tenantLoginName));
    m_currentUser->setUserLoginName(std::move(userLoginName));
    m_currentUser->setPassword(std::move(password));
    currentUserNamesChanged();
}

bool QXSessionState::writeUserConfiguration()
{
    // Settings that are not a dictionary are saved as an empty one, which replaces what the file
    // held.
    qx::Value configuration = m_userConfigurationDic.isDictionary() ? m_userConfigurationDic : qx::Value::dictionary();
    return qx::PropertyList::writeFile(qx::FileSystem::join(QXSessionFolders::userFolder(), "Configuration"), configuration);
}

std::string QXSessionState::positionFolder()
{
    // The names are taken again on every use: screens change the user's fields in place, and a
    // stale folder would mix two positions' files.
    currentUserNamesChanged();
    return QXSessionFolders::positionFolder().value_or(std::string());
}

void QXSessionState::dismissRootTabBar(std::function<void()> completion)
{
    if (auto owner = rootTabBarOwner()) {
        // The owner now has the block and decides when it runs; returning here keeps it from
        // running twice.
        owner->endSession(std::move(completion));
        return;
    }
    if (completion)
        completion();
}

void QXSessionState::endSession(SessionEnd end)
{
    if (end.cancelRequestsOnTheirWay)
        QXInternetConnecter::cancelAllRequests();
    else
        QXInternetConnecter::endHeldRequests();
    if (end.farewell)
        end.farewell();
    dismissRootTabBar(std::move(end.notice));
}

void QXSessionState::endSession(std::function<void()> notice)
{
    endSession(SessionEnd { .notice = std::move(notice) });
}

void QXSessionState::presentWebPage(const std::string&, const Value&)
{
}
