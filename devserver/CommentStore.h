#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace devserver {

struct TenantState;

// The comment threads of workflow instances (data/comments.json). A message is a record of the
// comment storage form, and the threads are read back through the comment report, as the client
// configuration "评论功能配置" names them both: the storage form joins the form store, the report
// the report store, and every new record of the storage form becomes a row of the report with the
// next "OrderIndex". Image and voice files are attachments of the record's attachment field, so
// the ordinary upload, attachment list and download actions serve them.
//
// The demonstration threads are written on loading, the same at every start: one with a few
// hundred messages of every kind from several people, one empty. Not thread-safe: the server calls
// it under its lock.
class CommentStore {
public:
    using Json = nlohmann::ordered_json;
    using Fields = std::vector<std::pair<std::string, std::string>>;

    // Reads comments.json of the data folder into the tenant (forms, reports, the client
    // configuration, attachments); null with a reason when it is malformed. A data folder without
    // the file has no comment engine: null without a reason.
    static std::unique_ptr<CommentStore> load(const std::string& directory, TenantState&, std::string* error);

    const std::string& storageFormId() const { return m_storageFormId; }
    const std::string& reportId() const { return m_reportId; }
    // The storage form's field name for a caption ("MessageAttachment" → its attachment field).
    std::string fieldNameForCaption(const std::string& caption) const;

    // A "saveFormData" of the storage form (its form data read from "JsonFormData") by the user of
    // that log-on name was answered with the record's id: a new record becomes a message of its
    // thread, sent by that user. Saves of other forms and changes of stored records are left alone.
    void formSaved(const Fields& fields, const Json& data, const std::string& instanceId, const std::string& senderLogin, TenantState&);

    // Names the session's user as the sender in the form data of a save of the storage form: the
    // user's id, the name a thread shows for the user (the current position's name and the full
    // name) and the current position, whatever the data says, so that a message is listed under its
    // sender's own name. A new message gets all three; a change of a stored one, those it carries.
    void signAsSender(Json& data, const Json& user, bool isNew) const;

    // Appends `count` text messages from a user to a thread, as if each had been sent (tests and
    // benchmarks that need many new messages at once).
    void addTextMessages(const std::string& objTplId, const std::string& objInstanceId, int count, const std::string& login, TenantState&);

    // Appends one message of any type and content from a user, with a file in its attachment field
    // when a file name is given, as a peer that sends whatever it likes would (hostile-peer tests).
    void addMessage(const std::string& objTplId, const std::string& objInstanceId, const std::string& login, int messageType,
        const std::string& content, const std::string& fileName, const std::string& fileBytes, int recordDuration, TenantState&);

    // The newest "OrderIndex" a user has seen in a thread ("updateCommentStatus"), 0 before any.
    int64_t readIndex(const std::string& login, const std::string& objInstanceId) const;
    void markRead(const std::string& login, const std::string& objInstanceId);
    // The messages of a thread.
    size_t messageCount(const std::string& objInstanceId) const;
    // The log-on name of the one who sent the message a storage form record holds, none for a
    // record that holds no message. A message and its file are its sender's alone: nobody else
    // may change or delete them.
    std::optional<std::string> senderOf(const std::string& recordId) const;
    // Whether a thread holds a message newer than the last the user's read update covered, from
    // someone else: one's own message is not new to oneself.
    bool hasNewMessages(const std::string& login, const std::string& objInstanceId) const;
    // Writes a thread's count ("msgTotal") and new-message mark ("hasNewMsg") for the user into a
    // workflow list row that names the thread's instance by its "Id", as the lists answer them.
    void markRow(Json& row, const std::string& login) const;

private:
    struct Message {
        std::string login;
        // As the record carries them; empty ones are taken from the sender's user record.
        std::string userId;
        std::string userName;
        std::string positionId;
        std::string objTplId;
        std::string objInstanceId;
        int messageType { 1 };
        std::string content;
        std::string fileId;
        int recordDuration { 0 };
        std::string beAtedActors;
        std::string sendingTime;
        bool hasFile { false };
    };
    // Stores the message as a report row under a new record id and answers that id.
    std::string store(const Message&, TenantState&, std::string recordId = {});
    void addFile(TenantState&, const std::string& recordId, const std::string& fileName, std::string bytes, const std::string& creator);
    void writeDemonstrationThread(const Json& thread, const Json& texts, TenantState&);

    std::string m_storageFormId;
    std::string m_reportId;
    // Caption -> field name of the storage form.
    std::map<std::string, std::string> m_fieldNames;
    int64_t m_nextOrderIndex { 1 };
    int m_nextRecord { 1 };
    std::map<std::string, size_t> m_counts;
    std::map<std::pair<std::string, std::string>, int64_t> m_readIndex;
    std::map<std::string, int64_t> m_newestIndex;
    // Each thread's messages as their "OrderIndex" and sender's log-on name, oldest first.
    std::map<std::string, std::vector<std::pair<int64_t, std::string>>> m_senders;
    // The sender's log-on name of each message, by the id of the record that holds it.
    std::map<std::string, std::string> m_recordSenders;
};

} // namespace devserver
