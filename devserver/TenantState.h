#pragma once

#include "devserver/ActionTable.h"
#include "devserver/CommentStore.h"
#include "devserver/FormStore.h"
#include "devserver/LoggedRequest.h"
#include "devserver/ReportStore.h"
#include "devserver/WorkflowEngine.h"

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace devserver {

// The plain data of the demonstration tenant, which copies member by member. An area that brings data
// of its own adds its member here and reads it in TenantState::load().
struct TenantData {
    using Json = nlohmann::ordered_json;

    std::filesystem::path directory;
    Json tenant;
    Json users;
    Json catalogue;
    Json menus;
    Json clientConfigs;
    Json focus;
    Json todos;
    Json messages;
    Json attachments;
    Json globals;
    Json articles;
    // The consultants of each user by log-on name (consultants.json); a user it does not list has none.
    Json consultants;
    // The attendance fences' centres in each map service's datum (attendance.json).
    Json attendance;
    std::map<std::string, int> passwordVersions;
    std::map<std::string, int> passwordFailures;
    std::map<std::string, Json> terminals;
    std::map<std::string, std::string> generatedFiles;
    std::optional<std::string> serverTime;
    int nextId { 1 };
    // Photo uploads: which ticket "getFileUploadRequest" hands out (object storage or the server's
    // own handler with tokens), the tokens handed out, the object-storage tickets by their
    // signature (with the key prefix and policy they were made for), and the file parts of the
    // request being answered, which the server sets around each action.
    bool objectStorageUploads { false };
    // "changePassword" refuses a new password equal to the current one (DevServer::setRefusePasswordReuse).
    bool refusePasswordReuse { false };
    std::set<std::string> uploadTokens;
    std::map<std::string, Json> objectStorageTickets;
    std::vector<UploadedFile> requestFiles;
    // The JSON of the request's form fields that the server read before it took its lock, and of
    // those a handler read since (jsonField), for the time of the action.
    ReadJson requestJson;
};

// The data of the demonstration tenant that every area's handlers share, read from the JSON files of a
// data folder and changed in memory only: the plain data and the stores that keep their own. Not
// thread-safe: the server calls the handlers under its lock.
struct TenantState : TenantData {
    // Reads the data folder; false with a reason when a file is missing or not of the expected shape.
    bool load(const std::string& directory, std::string* error);

    // The tenant of a data folder as load() makes it. Each server of a process used to read and
    // build it again; the process now loads a folder once, keeps it unchanged, and hands every
    // later server a copy, for as long as no file of the folder changes. Thread-safe.
    static std::unique_ptr<TenantState> loaded(const std::string& directory, std::string* error);

    // A tenant that changes apart from this one: the plain data and every store are copied, and the
    // copy's workflow engine works on the copy's lists.
    std::unique_ptr<TenantState> copy() const;

    std::unique_ptr<FormStore> forms;
    std::unique_ptr<ReportStore> reports;
    // The workflow engine (data/workflow): it keeps the to-do rows and messages above in step.
    std::unique_ptr<WorkflowEngine> workflows;
    // The comment threads (data/comments.json): null for a data folder without them.
    std::unique_ptr<CommentStore> comments;

    // Writes the comment count and new-message mark of the thread of the workflow instance that a
    // list row names ("Id") for the user (a log-on name): the thread's, as the comment store keeps
    // it, none without comment threads.
    void markComments(Json& row, const std::string& login) const;

    // The JSON of a form field of the request being answered (the text `absent` when the request
    // lacks the field; a text that does not parse is a discarded value): read once, before the
    // server took its lock when the action names the field to be read ahead.
    // The value is the action's to change or take from.
    Json& jsonField(const std::vector<std::pair<std::string, std::string>>& fields, const std::string& name, std::string_view absent = "");

    // The user with that log-on name (in any case), or null.
    Json* user(const std::string& userName);
    Json* userById(const std::string& id);
    // The user's current position, or the first when the current one is not among them.
    Json currentPosition(const Json& user) const;
    // The per-user part of a keyed data file, created empty for users the file does not list.
    Json& perUser(Json& file, const std::string& userName, Json empty);
    // The user's part of messages.json: reminders and the unread workflow count.
    Json& messagesOf(const Json& user);
    // An attachment as answers carry it: without the name of its file in the data folder.
    Json attachmentAnswer(const Json& attachment) const;
    Json* attachment(const std::string& id);
    // Uploaded portraits are filed under this form id, with their user's id as the instance.
    static constexpr const char* portraitFormId = "user-portrait";
    // The user whose portrait an attachment is (whose "HeadImageId" names it, or under whose id an
    // earlier portrait was uploaded), or null for any other attachment.
    Json* portrayedUser(const Json& attachment);
    // The rights the session's user has on a template, as "getRoleAction" answers them: the
    // template's own from globals.json, or the tenant's default rights.
    const Json& roleActions(const std::string& tplId) const;
    // Whether those rights grant one ("C", "U", "D"...): a right that is not 0, false or missing.
    bool grants(const std::string& tplId, const char* right) const;
    // The server's time as its answers write it, or the pinned time of a test.
    std::string now() const;
    // The user as a form record names its creator or last modifier, now: the user's id, the name
    // signed with the department of the user's current position ("销售部-张伟", the name alone
    // without a department), as the stored records name theirs, and the server's time.
    FormStore::Saver saver(const Json& user) const;
    std::string newId(const char* prefix);
    // The client configuration as "getFullClientConfigByNameInCaptionValue" answers it: the
    // attendance rows' fence centres in the datum of the tenant's GIS provider, and an item whose
    // name holds "#" carrying its form's whole template, as the server configured it.
    Json clientConfigAnswer(const std::string& name, const Json& configuration);
    // "baidu" (also when empty) or "amap": the map service of every user of the tenant.
    std::string gisProvider() const;
};

} // namespace devserver
