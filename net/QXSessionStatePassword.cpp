#include "net/QXSessionState.h"

#include "foundation/QXRememberedUsersFile.h"
#include "net/QXUserModel.h"
#include "platform/base/Log.h"

// Apart from the rest of the session state, so that the command-line tools, which change no
// password, link nothing of the remembered-users file.

using qx::Value;

void QXSessionState::passwordChanged(const Value& password)
{
    m_currentUser->setPassword(password);
    std::string tenantName = m_currentUser->tenantLoginName().stringValue();
    std::string userName = m_currentUser->userLoginName().stringValue();
    QXRememberedUsersFile::replacePassword(m_rememberedUserDic, tenantName, userName, password);
    // The file is changed where it stands rather than replaced by the record in memory, which may
    // hold a server picked on the log-on screen that the file does not keep yet.
    Value stored = QXRememberedUsersFile::read();
    if (QXRememberedUsersFile::replacePassword(stored, tenantName, userName, password) && !QXRememberedUsersFile::write(stored))
        qx::Log::error("The remembered users could not be written with the new password.");
}
