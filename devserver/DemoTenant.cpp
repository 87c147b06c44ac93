/*
 * Answers log-on and server actions from a data set held in memory. Loading builds the tenant
 * state from a folder and fills the action table once. After that, a request is matched to its
 * table entry, and the entry's handler gets the form fields, the user and the whole state, so what
 * it changes is there for later requests. Files and parsed JSON reach handlers through the state,
 * not as arguments, and a scope guard takes them out again. Nothing here locks, so calls that
 * touch the state must be serialised by the caller.
 */
#include "devserver/DemoTenant.h"
#include "devserver/UploadActions.h"

#include "devserver/DemoFiles.h"

#include "devserver/ActionAreas.h"
#include "devserver/DevServer.h"
#include "devserver/Envelope.h"
#include "devserver/TenantState.h"

namespace devserver {

using namespace envelope;

namespace {

// The parts of the request being answered (its files and the JSON read of its fields) belong to one
// action: they are let go when it ends, also when its handler throws, so that no later action
// finds them. The JSON goes back to the caller that read it, which frees it once the server's lock
// is let go: freeing a save of tens of thousands of lines takes a while.
class RequestParts {
public:
    explicit RequestParts(TenantState& state, ReadJson* read = nullptr)
        : m_state(state)
        , m_read(read)
    {
        // Swapping hands the parsed JSON over without copying it.
        if (m_read)
            m_state.requestJson.swap(*m_read);
    }
    ~RequestParts()
    {
        m_state.requestFiles.clear();
        if (m_read)
            m_state.requestJson.swap(*m_read);
        m_state.requestJson.clear();
    }
    // A copy would clear and swap the same state a second time when it is destroyed.
    RequestParts(const RequestParts&) = delete;
    RequestParts& operator=(const RequestParts&) = delete;

private:
    // Held by reference, so the state must outlive the guard.
    TenantState& m_state;
    // Null when the caller read no JSON ahead.
    ReadJson* m_read;
};

} // namespace

DemoTenant::DemoTenant()
    : m_state(std::make_unique<TenantState>())
{
}

// Defined here because the header only forward-declares TenantState, and unique_ptr needs the
// complete type to delete it.
DemoTenant::~DemoTenant() = default;

std::unique_ptr<DemoTenant> DemoTenant::load(const std::string& directory, std::string* error)
{
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<DemoTenant> tenant(new DemoTenant);
    tenant->m_state = TenantState::loaded(directory, error);
    if (!tenant->m_state)
        return nullptr;
    // Registered before anyone else sees the tenant; readJson relies on the table staying
    // unchanged from here on.
    registerAllActions(tenant->m_actions);
    return tenant;
}

Answer DemoTenant::failureAnswer(const std::string& message)
{
    return failure(message);
}

// False for an unknown name too, so the server asks for a session first and perform then reports
// the action as unknown.
bool DemoTenant::isPublicAction(const std::string& action) const
{
    auto* entry = m_actions.find(action);
    return entry && entry->access == ActionTable::Access::Public;
}

Answer DemoTenant::performPublic(const std::string& action, const FormFields& fields, const std::string& baseUrl)
{
    auto* entry = m_actions.find(action);
    // Checked again here, so that an action needing a user can't run with the empty one below; it
    // is answered like an unregistered name.
    if (!entry || entry->access != ActionTable::Access::Public)
        return unknownAction(action);
    // A public action has no logged-on user.
    Json nobody = Json::object();
    RequestParts parts(*m_state);
    return entry->handler(fields, nobody, baseUrl, *m_state);
}

// Checks run in a fixed order: names given, tenant, user, captcha, password. An unknown user gets
// the same message as a wrong password, but no failure is counted. A refusal leaves the result's
// userName empty, which the caller takes as the sign not to open a session.
DemoTenant::LogOnResult DemoTenant::logOn(const FormFields& fields, const std::string& sessionCaptcha, bool requireCaptcha, bool refusePassword,
    const std::string& baseUrl)
{
    TenantState& state = *m_state;
    std::string tenantName = envelope::field(fields, "tenantName").value_or("");
    std::string userName = envelope::field(fields, "userName").value_or("");
    auto password = envelope::field(fields, "password");
    auto checkCode = envelope::field(fields, "checkCode");

    if (tenantName.empty() || userName.empty())
        return { failure("租户名和用户名不能为空！"), {} };
    if (!equalsIgnoringCase(tenantName, textOf(state.tenant, "Name")))
        return { failure("租户不存在！"), {} };
    Json* user = state.user(userName);
    if (!user)
        return { failure(DevServer::passwordErrorMessage), {} };

    // Failures are counted under the stored log-on name, not the text the client typed.
    std::string login = textOf(*user, "LoginName");
    int& failures = state.passwordFailures[login];
    // A missing or wrong captcha returns before the password is looked at and leaves the failure
    // count as it was. An empty session captcha matches nothing, not even an empty check code.
    if (requireCaptcha || failures >= DevServer::captchaAfterFailures) {
        if (!checkCode || sessionCaptcha.empty() || !equalsIgnoringCase(*checkCode, sessionCaptcha))
            return { failure(DevServer::checkCodeErrorMessage), {} };
    }

    bool forExperience = user->value("ForExperience", false);
    // A "ForExperience" user gets in only with the password absent or empty; anyone else must send
    // the exact stored one, and an absent password never matches.
    bool passwordMatches = forExperience ? (!password || password->empty()) : (password && *password == textOf(*user, "Password"));
    // With refusePassword set, even a correct password is refused and counted as a failure.
    if (refusePassword || !passwordMatches) {
        ++failures;
        return { failure(DevServer::passwordErrorMessage), {} };
    }
    failures = 0;

    Json position = state.currentPosition(*user);
    // Each position as the client keeps it: its id under "PositionId" and the unit and position
    // names joined by "-" under "PositionName".
    Json positions = Json::array();
    // Works on a copy of each entry, so the stored positions don't gain the client's extra key.
    for (auto& entry : (*user)["Positions"]) {
        Json item = entry;
        item["PositionId"] = entry.value("Id", "");
        positions.push_back(std::move(item));
    }
    std::string fullName = textOf(position, "PositionName");
    std::string ouName = textOf(position, "OUName");
    // Drops the unit prefix: with unit "Sales", "Sales-Manager" becomes "Manager" (substr from 5 +
    // 1). A name without that prefix stays whole.
    std::string shortName = fullName.rfind(ouName + "-", 0) == 0 ? fullName.substr(ouName.size() + 1) : fullName;

    // Gender is "female" only for the exact text "女"; any other value, or none, goes out as
    // "male".
    Json data = {
        { "user", { { "Id", (*user)["Id"] }, { "Name", (*user)["Name"] }, { "LoginName", (*user)["LoginName"] }, { "Gender", textOf(*user, "Gender") == "女" ? "female" : "male" }, { "CurrentPositionId", (*user)["CurrentPositionId"] } } },
        { "tenant", { { "Id", state.tenant["Id"] }, { "Name", state.tenant["Name"] }, { "DisplayName", state.tenant["DisplayName"] }, { "GISProvider", state.tenant["GISProvider"] } } },
        { "positionInfo", { { "PositionId", position.value("Id", "") }, { "OUName", ouName }, { "RankName", position.value("RankName", "") }, { "PositionName", shortName }, { "PositionDuty", position.value("PositionDuty", "") }, { "UserPositions", positions } } },
        { "ExtendInfo", withBaseUrl(user->value("ExtendInfo", Json::array()), baseUrl) },
    };
    return { success(std::move(data)), login };
}

Answer DemoTenant::perform(const std::string& action, const FormFields& fields, const std::string& userName, const std::string& baseUrl)
{
    // Looked up on each request, as the session keeps only a name; a name the data set doesn't
    // know is answered as an expired session. The handler gets the stored entry itself, not a
    // copy.
    Json* user = m_state->user(userName);
    if (!user)
        return failure(DevServer::sessionExpiredMessage);
    auto* entry = m_actions.find(action);
    if (!entry)
        return unknownAction(action);
    RequestParts parts(*m_state);
    return entry->handler(fields, *user, baseUrl, *m_state);
}

Answer DemoTenant::perform(const std::string& action, const FormFields& fields, const std::vector<UploadedFile>& files, ReadJson& read,
    const std::string& userName, const std::string& baseUrl)
{
    // Made before the files are stored, so they are cleared even if the call below refuses the
    // user or the action before making a guard of its own.
    RequestParts parts(*m_state, &read);
    m_state->requestFiles = files;
    return perform(action, fields, userName, baseUrl);
}

ReadJson DemoTenant::readJson(const std::string& action, const FormFields& fields) const
{
    return m_actions.readJson(action, fields);
}

Answer DemoTenant::storeObjectUpload(const FormFields& fields, const std::vector<UploadedFile>& files)
{
    // The qualifier is needed: the member of the same name hides the free function.
    return devserver::storeObjectUpload(fields, files, *m_state);
}

void DemoTenant::setObjectStorageUploads(bool on)
{
    m_state->objectStorageUploads = on;
}

void DemoTenant::setRefusePasswordReuse(bool on)
{
    m_state->refusePasswordReuse = on;
}

void DemoTenant::addCommentMessages(const std::string& objTplId, const std::string& objInstanceId, int count, const std::string& userName)
{
    if (m_state->comments)
        m_state->comments->addTextMessages(objTplId, objInstanceId, count, userName, *m_state);
}

void DemoTenant::addCommentMessage(const std::string& objTplId, const std::string& objInstanceId, const std::string& userName, int messageType,
    const std::string& content, const std::string& fileName, const std::string& fileBytes, int recordDuration)
{
    if (m_state->comments)
        m_state->comments->addMessage(objTplId, objInstanceId, userName, messageType, content, fileName, fileBytes, recordDuration, *m_state);
}

size_t DemoTenant::commentMessageCount(const std::string& objInstanceId) const
{
    // Zero stands both for an empty thread and for a data set without comments.
    return m_state->comments ? m_state->comments->messageCount(objInstanceId) : 0;
}

int64_t DemoTenant::commentReadIndex(const std::string& userName, const std::string& objInstanceId) const
{
    return m_state->comments ? m_state->comments->readIndex(userName, objInstanceId) : 0;
}

std::optional<std::string> DemoTenant::terminalUser(const std::string& token) const
{
    auto found = m_state->terminals.find(token);
    if (found == m_state->terminals.end())
        return std::nullopt;
    return textOf(found->second, "sessionUser");
}

// Raises the version as well as storing the password. A session opened at version 0 no longer
// matches once the version is 1, so the server refuses its next non-public action until the user
// logs on again. The new password is not compared with the old one here.
bool DemoTenant::changePassword(const std::string& userName, const std::string& newPassword)
{
    Json* user = m_state->user(userName);
    if (!user)
        return false;
    (*user)["Password"] = newPassword;
    ++m_state->passwordVersions[textOf(*user, "LoginName")];
    return true;
}

int DemoTenant::passwordVersion(const std::string& userName) const
{
    // Versions are keyed by the stored LoginName, so pass the name that logOn returned. No entry
    // means the password hasn't changed since loading, which counts as 0.
    auto it = m_state->passwordVersions.find(userName);
    return it == m_state->passwordVersions.end() ? 0 : it->second;
}

// Tries the sources in order: bytes generated at load, a computed file, then a file on disk. Only
// the matching one of content, generatedSize and path is filled in, and the caller tells them
// apart by that.
std::optional<DemoTenant::StoredFile> DemoTenant::file(const std::string& id) const
{
    Json* attachment = m_state->attachment(id);
    if (!attachment)
        return std::nullopt;
    if (auto generated = m_state->generatedFiles.find(id); generated != m_state->generatedFiles.end())
        return StoredFile { {}, textOf(*attachment, "FileName"), generated->second, std::nullopt };
    // For "generated:large" the size is 256 * 1024 * 1024 + 12345 = 268447801; the server computes
    // the bytes as it sends them.
    if (auto size = DemoFiles::computedSize(textOf(*attachment, "File")))
        return StoredFile { {}, textOf(*attachment, "FileName"), std::nullopt, *size };
    // The path isn't checked for existence; the server answers 404 if it can't read the file.
    return StoredFile { (m_state->directory / "files" / textOf(*attachment, "File")).string(), textOf(*attachment, "FileName"), std::nullopt, std::nullopt };
}

std::optional<std::string> DemoTenant::page(const std::string& name) const
{
    // Only plain file names: a name with a separator or ".." could reach outside the pages folder.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name.find("..") != std::string::npos)
        return std::nullopt;
    auto path = m_state->directory / "pages" / name;
    // Folders are refused as well as missing names.
    if (!std::filesystem::is_regular_file(path))
        return std::nullopt;
    return path.string();
}

void DemoTenant::setServerTime(std::optional<std::string> time)
{
    m_state->serverTime = std::move(time);
}

void DemoTenant::setGISProvider(const std::string& provider)
{
    // logOn reads this value each time, so it reaches users at their next log-on.
    m_state->tenant["GISProvider"] = provider;
}

} // namespace devserver
