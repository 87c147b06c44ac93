/*
 * Keeps the messages of workflow comment threads. Loading registers the storage form and the
 * report with the tenant and then writes the demonstration threads; later messages come from saved
 * forms or are added directly. Each of these paths ends in store(), which appends the report row
 * and updates the in-memory maps together, so counts and sender look-ups agree with the rows. File
 * contents go separately through addFile(), tied to their message by the record id. Read state is
 * one number for a user and thread, compared with the order indexes that store() hands out.
 */
#include "devserver/CommentStore.h"

#include "devserver/DemoFiles.h"
#include "devserver/Envelope.h"
#include "devserver/TenantState.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace devserver {

using namespace envelope;

namespace {

// Follows the attachment field's name in the row of a message that has a file; without a file the
// cell is empty.
constexpr const char* fileMarker = "@@QX-FILE-NORMAL@@";
constexpr const char* threadObjectType = "流程";

enum MessageKind {
    TextMessage = 1,
    ImageMessage = 2,
    VoiceMessage = 3,
};

// A fixed sequence of pseudo-random numbers, so every start of the server writes the same threads.
struct CommentSequence {
    uint64_t state;
    uint64_t next(uint64_t bound)
    {
        // The result comes from the high bits, because the low bits of a generator that wraps at a
        // power of two repeat after few steps. The bound must not be 0, as it is the divisor.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state >> 33) % bound;
    }
};

std::optional<std::string> fileBytes(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return std::nullopt;
    std::stringstream buffer;
    buffer << stream.rdbuf();
    return buffer.str();
}

// "2026-12-08 09:00:00" plus that many minutes.
std::string timeAfter(int minutes)
{
    // Counting from midnight lets division give the day and the remainder the time: 903 minutes
    // become 1443, which is one day and 3 minutes, so the 9th at 00:03. The month is fixed, so
    // offsets must stay below 34020 minutes to keep the day within 31.
    minutes += 9 * 60;
    int day = 8 + minutes / (24 * 60);
    int rest = minutes % (24 * 60);
    char text[32];
    std::snprintf(text, sizeof(text), "2026-12-%02d %02d:%02d:00", day, rest / 60, rest % 60);
    return text;
}

// The demonstration file ids look like the UUIDs a phone makes.
std::string demoFileId(int number)
{
    char text[40];
    std::snprintf(text, sizeof(text), "5e1d0c6a-7f3b-4c2e-9a10-%012d", number);
    return text;
}

// The name a thread shows for a sender: the current position's name, a hyphen and the full name.
std::string senderName(const Json& user)
{
    std::string position;
    std::string current = textOf(user, "CurrentPositionId");
    for (auto& candidate : user.value("Positions", Json::array())) {
        // The first position serves as a fallback until the one with the current id replaces it.
        // Only the part after the last hyphen is kept: "Site-Works-Manager" gives "Manager".
        if (position.empty() || textOf(candidate, "Id") == current) {
            position = textOf(candidate, "PositionName");
            auto dash = position.rfind('-');
            if (dash != std::string::npos)
                position = position.substr(dash + 1);
        }
    }
    return position + "-" + textOf(user, "Name");
}

} // namespace

std::unique_ptr<CommentStore> CommentStore::load(const std::string& directory, TenantState& tenant, std::string* error)
{
    auto path = std::filesystem::path(directory) / "comments.json";
    if (!std::filesystem::exists(path))
        return nullptr;
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return std::unique_ptr<CommentStore>();
    };
    auto bytes = fileBytes(path);
    Json data = bytes ? envelope::parseJson(*bytes) : Json();
    // Indexing a non-const object adds a null for a missing key, so an absent member fails its
    // type test like one of the wrong type. The test of the whole comes first, since indexing an
    // array by name would throw.
    if (!data.is_object() || !data["storageForm"].is_object() || !data["report"].is_object() || !data["threads"].is_array())
        return fail(path.string() + " is not a comments data set");

    auto store = std::make_unique<CommentStore>();
    // This reference stays valid only while no new key is added to the data: an ordered_json
    // object keeps its members in a vector, which may move when it grows. The check above has
    // already touched the three keys indexed here.
    const Json& form = data["storageForm"];
    store->m_storageFormId = textOf(form, "Id");
    store->m_reportId = textOf(data["report"], "Id");
    for (auto& definition : form.value("fields", Json::array()))
        store->m_fieldNames[textOf(definition, "Caption")] = textOf(definition, "FieldName");
    if (!tenant.forms->addTemplate(form))
        return fail("the comment storage form " + store->m_storageFormId + " is defined twice");
    if (!tenant.reports->addReport(data["report"], {}))
        return fail("the comment report " + store->m_reportId + " is defined twice");

    // The client configuration names the storage form by its template, which lives here once.
    if (tenant.clientConfigs.contains("评论功能配置") && tenant.clientConfigs["评论功能配置"].is_object()) {
        // Items are taken by reference, so the template is written into the tenant's configuration
        // itself and not into a copy.
        for (auto& item : tenant.clientConfigs["评论功能配置"]["ConfigData"]) {
            if (textOf(item, "FormTplId") == store->m_storageFormId)
                item["FormTplData"] = form;
        }
    }

    // The threads come last because storing a message needs the field names read above and appends
    // to the report just registered.
    for (auto& thread : data["threads"])
        store->writeDemonstrationThread(thread, data.value("texts", Json::array()), tenant);
    return store;
}

std::string CommentStore::fieldNameForCaption(const std::string& caption) const
{
    auto found = m_fieldNames.find(caption);
    return found == m_fieldNames.end() ? caption : found->second;
}

void CommentStore::addFile(TenantState& tenant, const std::string& recordId, const std::string& fileName, std::string bytes, const std::string& creator)
{
    // The description and the contents are kept apart under this one id. The length is read before
    // the bytes are moved away at the end.
    std::string id = tenant.newId("comment-file");
    tenant.attachments.push_back({ { "Id", id }, { "FileName", fileName }, { "FormId", m_storageFormId }, { "InstanceId", recordId },
        { "FieldName", fieldNameForCaption("MessageAttachment") }, { "Caption", "" }, { "CreateTime", tenant.now() }, { "CreatorName", creator },
        { "FileLength", bytes.size() } });
    tenant.generatedFiles[id] = std::move(bytes);
}

std::string CommentStore::store(const Message& message, TenantState& tenant, std::string recordId)
{
    // Ids made here and in writeDemonstrationThread() share one counter, so the two cannot
    // collide. A saved form passes the id its record already has.
    if (recordId.empty())
        recordId = "cmt-" + std::to_string(m_nextRecord++);
    const Json* user = tenant.user(message.login);
    Json empty = Json::object();
    const Json& sender = user ? *user : empty;
    // The numbering runs across all threads: if two messages of one thread get 1 and 3, the 2
    // belongs to another. It starts at 1, which leaves 0 free to mean that nothing has been read.
    int64_t orderIndex = m_nextOrderIndex++;
    Json objs = { { "formInstances", Json::array({ { { "tplId", m_storageFormId }, { "instanceId", recordId } } }) } };
    // The columns are named by the storage form's fields, apart from "OrderIndex" and "dataObjs".
    // The latter holds JSON as text and names the form and record behind the row. A sender without
    // a user record is shown by the log-on name.
    Json row = {
        { "OrderIndex", orderIndex },
        { fieldNameForCaption("UserId"), message.userId.empty() ? textOf(sender, "Id") : message.userId },
        { fieldNameForCaption("UserName"), !message.userName.empty() ? message.userName : user ? senderName(sender) : message.login },
        { fieldNameForCaption("PositionId"), message.positionId.empty() ? textOf(sender, "CurrentPositionId") : message.positionId },
        { fieldNameForCaption("ObjType"), threadObjectType },
        { fieldNameForCaption("ObjTplId"), message.objTplId },
        { fieldNameForCaption("ObjInstanceId"), message.objInstanceId },
        { fieldNameForCaption("MessageType"), message.messageType },
        { fieldNameForCaption("MessageContent"), message.content },
        { fieldNameForCaption("MessageAttachment"), message.hasFile ? fieldNameForCaption("MessageAttachment") + fileMarker : "" },
        { fieldNameForCaption("VideoThumbnail"), "" },
        { fieldNameForCaption("FileId"), message.fileId },
        { fieldNameForCaption("RecordDuration"), message.recordDuration },
        { fieldNameForCaption("BeAtedActors"), message.beAtedActors },
        { fieldNameForCaption("SendingTime"), message.sendingTime },
        { "dataObjs", objs.dump() },
    };
    tenant.reports->appendRow(m_reportId, std::move(row));
    // These maps must change together with the row. Appending keeps a thread's senders in
    // ascending order of index, which hasNewMessages() relies on to stop early.
    ++m_counts[message.objInstanceId];
    m_newestIndex[message.objInstanceId] = orderIndex;
    m_senders[message.objInstanceId].emplace_back(orderIndex, message.login);
    m_recordSenders[recordId] = message.login;
    return recordId;
}

void CommentStore::writeDemonstrationThread(const Json& thread, const Json& texts, TenantState& tenant)
{
    int count = thread.value("count", 0);
    Json people = thread.value("users", Json::array());
    // An empty list of people must not get past here, as its size becomes the bound of the random
    // picks below.
    if (count <= 0 || people.empty())
        return;
    std::string jpeg = DemoFiles::small("generated:jpg").value_or("");
    std::string photo;
    if (auto png = fileBytes(tenant.directory / "files" / "site-photo.png"))
        photo = DemoFiles::reducedJpeg(*png, 640).value_or(jpeg);
    // The voice message of the data set, written by the project's own encoder (qxbpm-devserver-voice).
    std::string voice = fileBytes(tenant.directory / "files" / "voice-message.amr").value_or("");

    // The seed is set anew for each thread, and each draw shifts the ones after it, so adding,
    // removing or reordering a call to next() changes the rest of the thread.
    CommentSequence random { 905 };
    for (int i = 0; i < count; ++i) {
        Message message;
        message.login = text(people[random.next(people.size())]);
        message.objTplId = textOf(thread, "objTplId");
        message.objInstanceId = textOf(thread, "objInstanceId");
        message.sendingTime = timeAfter(i * 7);
        // Of the ten values, 0 makes a picture, 1 a voice message and the other eight a text. When
        // the file for a picture or voice message could not be had, the message becomes a text as
        // well.
        uint64_t kind = random.next(10);
        // The id is fixed before the message is stored, because addFile() needs it first.
        std::string recordId = "cmt-" + std::to_string(m_nextRecord++);
        if (kind == 0 && !jpeg.empty()) {
            message.messageType = ImageMessage;
            message.fileId = demoFileId(i);
            message.hasFile = true;
            addFile(tenant, recordId, message.fileId + ".JPG", i % 2 ? jpeg : photo, message.login);
        } else if (kind == 1 && !voice.empty()) {
            message.messageType = VoiceMessage;
            message.fileId = demoFileId(i);
            message.recordDuration = 3;
            message.hasFile = true;
            addFile(tenant, recordId, message.fileId + ".amr", voice, message.login);
        } else {
            message.messageType = TextMessage;
            message.content = texts.empty() ? "消息 " + std::to_string(i + 1) : text(texts[random.next(texts.size())]);
            // Every fifth text mentions another participant, as the input bar writes mentions.
            if (random.next(5) == 0) {
                // A log-on name without a user record leaves the text without a mention. Otherwise
                // the actor is written as a bar, the user id, a comma and the position id, such as
                // "|u7,p3".
                const Json* mentioned = tenant.user(text(people[random.next(people.size())]));
                if (mentioned) {
                    message.content = "@" + textOf(*mentioned, "Name") + " " + message.content;
                    message.beAtedActors = "|" + textOf(*mentioned, "Id") + "," + textOf(*mentioned, "CurrentPositionId");
                }
            }
        }
        store(message, tenant, recordId);
    }
}

void CommentStore::formSaved(const Fields& fields, const Json& data, const std::string& instanceId, const std::string& senderLogin, TenantState& tenant)
{
    // A save that names an existing record is a change and adds no message; a missing instance id
    // counts as empty and so as a new record.
    if (field(fields, "formTplId").value_or("") != m_storageFormId || !field(fields, "formInstanceId").value_or("").empty())
        return;
    if (!data.is_object())
        return;
    // A field the data lacks reads as empty text. Looking up a value in anything but an object
    // would throw, hence the check before this.
    auto value = [&](const char* caption) { return text(data.value(fieldNameForCaption(caption), Json(""))); };
    Message message;
    // The sender is the session's user, whose id the record carries or leaves to the server (a
    // save that names another sender is refused before it is stored).
    const Json* sender = tenant.user(senderLogin);
    message.login = sender ? textOf(*sender, "LoginName") : senderLogin;
    message.userId = value("UserId");
    message.userName = value("UserName");
    message.positionId = value("PositionId");
    message.objTplId = value("ObjTplId");
    message.objInstanceId = value("ObjInstanceId");
    // Text that is not a number gives 0 here, and that type is stored as it is.
    message.messageType = std::atoi(value("MessageType").c_str());
    message.content = value("MessageContent");
    message.fileId = value("FileId");
    message.recordDuration = std::atoi(value("RecordDuration").c_str());
    message.beAtedActors = value("BeAtedActors");
    message.sendingTime = value("SendingTime");
    // This only decides whether the row carries the file marker; no attachment is created here.
    message.hasFile = !value("MessageAttachment").empty();
    store(message, tenant, instanceId);
}

void CommentStore::signAsSender(Json& data, const Json& user, bool isNew) const
{
    if (!data.is_object())
        return;
    const std::pair<const char*, std::string> signed_[] = {
        { "UserId", textOf(user, "Id") },
        { "UserName", senderName(user) },
        { "PositionId", textOf(user, "CurrentPositionId") },
    };
    for (auto& [caption, value] : signed_) {
        std::string name = fieldNameForCaption(caption);
        // A change must not gain fields it did not send: one that carries only "UserName" has that
        // overwritten, while the other two stay absent.
        if (isNew || data.contains(name))
            data[name] = value;
    }
}

void CommentStore::addTextMessages(const std::string& objTplId, const std::string& objInstanceId, int count, const std::string& login, TenantState& tenant)
{
    for (int i = 0; i < count; ++i) {
        Message message;
        message.login = login;
        message.objTplId = objTplId;
        message.objInstanceId = objInstanceId;
        // The number continues the thread's count, which store() raises on each pass: after three
        // messages the next are numbered 4 and 5.
        message.content = "新消息 " + std::to_string(m_counts[objInstanceId] + 1);
        message.sendingTime = tenant.now();
        std::replace(message.sendingTime.begin(), message.sendingTime.end(), '/', '-');
        store(message, tenant);
    }
}

void CommentStore::addMessage(const std::string& objTplId, const std::string& objInstanceId, const std::string& login, int messageType,
    const std::string& content, const std::string& fileName, const std::string& fileBytes, int recordDuration, TenantState& tenant)
{
    Message message;
    message.login = login;
    message.objTplId = objTplId;
    message.objInstanceId = objInstanceId;
    message.messageType = messageType;
    message.content = content;
    message.recordDuration = recordDuration;
    // The name alone decides, so a named file with no bytes is still attached.
    message.hasFile = !fileName.empty();
    message.fileId = tenant.newId("comment-message");
    message.sendingTime = tenant.now();
    std::replace(message.sendingTime.begin(), message.sendingTime.end(), '/', '-');
    // Storing comes first here, because it makes the record id the attachment must carry.
    std::string recordId = store(message, tenant);
    if (message.hasFile)
        addFile(tenant, recordId, fileName, fileBytes, login);
}

std::optional<std::string> CommentStore::senderOf(const std::string& recordId) const
{
    auto found = m_recordSenders.find(recordId);
    if (found == m_recordSenders.end())
        return std::nullopt;
    return found->second;
}

int64_t CommentStore::readIndex(const std::string& login, const std::string& objInstanceId) const
{
    auto found = m_readIndex.find({ login, objInstanceId });
    // 0 lies below every index handed out, so for a user without a mark the whole thread counts as
    // unread.
    return found == m_readIndex.end() ? 0 : found->second;
}

void CommentStore::markRead(const std::string& login, const std::string& objInstanceId)
{
    auto newest = m_newestIndex.find(objInstanceId);
    // The mark covers what the thread holds now: with 12 as the newest index, a message stored
    // later as 15 is new again.
    m_readIndex[{ login, objInstanceId }] = newest == m_newestIndex.end() ? 0 : newest->second;
}

size_t CommentStore::messageCount(const std::string& objInstanceId) const
{
    auto found = m_counts.find(objInstanceId);
    return found == m_counts.end() ? 0 : found->second;
}

bool CommentStore::hasNewMessages(const std::string& login, const std::string& objInstanceId) const
{
    auto thread = m_senders.find(objInstanceId);
    if (thread == m_senders.end())
        return false;
    int64_t read = readIndex(login, objInstanceId);
    // Walks back from the newest message and stops at the first one already read. With a mark of
    // 12 and messages 10, 13 from someone else and 15 from the user, 15 is passed over and 13
    // answers true; 10 is not looked at.
    for (auto message = thread->second.rbegin(); message != thread->second.rend() && message->first > read; ++message) {
        if (!equalsIgnoringCase(message->second, login))
            return true;
    }
    return false;
}

void CommentStore::markRow(Json& row, const std::string& login) const
{
    std::string instanceId = textOf(row, "Id");
    // Both values are worked out anew on each call, so a row made earlier does not follow later
    // messages or read marks.
    row["msgTotal"] = messageCount(instanceId);
    row["hasNewMsg"] = hasNewMessages(login, instanceId);
}

} // namespace devserver
