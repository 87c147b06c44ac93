#pragma once

#include "devserver/LoggedRequest.h"

#include "devserver/ActionTable.h"
#include "devserver/Answer.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace devserver {

struct TenantState;

// The demonstration tenant: its users, menus, configurations, followed items, to-do rows, reminders
// and attachments, read from the JSON files of a data folder and changed in memory only. It answers
// the log-on, and the server actions through the table that every area registers into (ActionAreas.h);
// sessions, cookies and HTTP belong to the server around it.
// Not thread-safe: the server calls it under its lock.
class DemoTenant {
public:
    static std::unique_ptr<DemoTenant> load(const std::string& directory, std::string* error);
    ~DemoTenant();

    struct LogOnResult {
        Answer answer;
        // The log-on name of the user, set when the log-on succeeded.
        std::string userName;
    };
    // Checks a "logOn" request. `sessionCaptcha` is the text of the captcha image last served to the
    // requesting session.
    // The answer's extra pages name the server's own pages through baseUrl.
    LogOnResult logOn(const FormFields&, const std::string& sessionCaptcha, bool requireCaptcha, bool refusePassword,
        const std::string& baseUrl = {});

    // Answers one action for a logged-on user. `baseUrl` is the address the client used, for the
    // addresses that answers carry. An action that no area registered answers "unknown action NAME".
    Answer perform(const std::string& action, const FormFields&, const std::string& userName, const std::string& baseUrl);
    // The same for a multipart post: its file parts are the handler's for the time of the action, as
    // is the JSON of its fields that readJson read, which `read` holds again afterwards (with what
    // the action read besides), for the caller to free outside its lock.
    Answer perform(const std::string& action, const FormFields&, const std::vector<UploadedFile>& files, ReadJson& read, const std::string& userName,
        const std::string& baseUrl);
    // The JSON of the fields that the action reads ahead (ActionTable::readAhead). It reads only the
    // action table, which does not change once loaded, so the server calls it without its lock.
    ReadJson readJson(const std::string& action, const FormFields&) const;
    // A post into the object-storage service that the server plays.
    Answer storeObjectUpload(const FormFields&, const std::vector<UploadedFile>&);
    // Which ticket "getFileUploadRequest" hands out: object storage, or tokens for the server's handler.
    void setObjectStorageUploads(bool);
    // Whether "changePassword" refuses a new password equal to the current one.
    void setRefusePasswordReuse(bool);
    // The comment threads' test hooks (DevServer has them).
    void addCommentMessages(const std::string& objTplId, const std::string& objInstanceId, int count, const std::string& userName);
    void addCommentMessage(const std::string& objTplId, const std::string& objInstanceId, const std::string& userName, int messageType,
        const std::string& content, const std::string& fileName, const std::string& fileBytes, int recordDuration);
    size_t commentMessageCount(const std::string& objInstanceId) const;
    int64_t commentReadIndex(const std::string& userName, const std::string& objInstanceId) const;
    // The log-on name of the user a device's push token is registered for, none for a token that
    // is not registered (DevServer has it).
    std::optional<std::string> terminalUser(const std::string& token) const;

    // Actions that are answered without a session (the log-on screen asks for them).
    bool isPublicAction(const std::string& action) const;
    Answer performPublic(const std::string& action, const FormFields&, const std::string& baseUrl);

    // The envelope of a refused request.
    static Answer failureAnswer(const std::string& message);

    bool changePassword(const std::string& userName, const std::string& newPassword);
    // Grows with every password change; a session made under an older version is out of date.
    int passwordVersion(const std::string& userName) const;

    struct StoredFile {
        std::string path;
        std::string fileName;
        // The bytes of a file the data set generates instead of keeping it under files/.
        std::optional<std::string> content;
        // The size of the large file whose bytes DemoFiles computes; none for other files.
        std::optional<uint64_t> generatedSize;
    };
    // The attachment file with that id.
    std::optional<StoredFile> file(const std::string& id) const;
    // The path of a static page of the data folder, when it exists.
    std::optional<std::string> page(const std::string& name) const;

    void setServerTime(std::optional<std::string>);
    // The tenant's map service, which log-on hands every user: "baidu" or "amap".
    void setGISProvider(const std::string&);

private:
    DemoTenant();
    std::unique_ptr<TenantState> m_state;
    ActionTable m_actions;
};

} // namespace devserver
