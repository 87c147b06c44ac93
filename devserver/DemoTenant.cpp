#include "devserver/DemoTenant.h"

#include "devserver/DevServer.h"
#include "devserver/Envelope.h"
#include "devserver/FormStore.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

namespace devserver {

using Json = nlohmann::ordered_json;

namespace {

using envelope::failure;
using envelope::jsonAnswer;
using envelope::success;

constexpr int defaultPageSize = 15;
constexpr const char* baseUrlPlaceholder = "{baseUrl}";

// A field that must be there and not empty.
std::string requiredField(const FormFields& fields, std::string_view name, std::string& missing)
{
    auto value = envelope::field(fields, name);
    if (!value || value->empty()) {
        if (missing.empty())
            missing = name;
        return {};
    }
    return *value;
}

std::string lowercased(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    return lowercased(a) == lowercased(b);
}

std::string percentEncoded(const std::string& text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string result;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            result.push_back(static_cast<char>(c));
        } else {
            result.push_back('%');
            result.push_back(hex[c >> 4]);
            result.push_back(hex[c & 15]);
        }
    }
    return result;
}

// Replaces the base-address placeholder in every text of a value, so that the data set can name the
// server's own pages and files without knowing its port.
Json withBaseUrl(const Json& value, const std::string& baseUrl)
{
    if (value.is_string()) {
        std::string text = value.get<std::string>();
        size_t at;
        while ((at = text.find(baseUrlPlaceholder)) != std::string::npos)
            text.replace(at, std::string_view(baseUrlPlaceholder).size(), baseUrl);
        return text;
    }
    if (value.is_array() || value.is_object()) {
        Json copy = value;
        for (auto& element : copy)
            element = withBaseUrl(element, baseUrl);
        return copy;
    }
    return value;
}

std::string textOf(const Json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return it->get<std::string>();
}

// Reads a paging parameter: absent gives the default, anything but a whole number 0 or more fails.
bool readCount(const FormFields& fields, const char* name, int defaultValue, int& result, std::string& error)
{
    auto text = envelope::field(fields, name);
    if (!text || text->empty()) {
        result = defaultValue;
        return true;
    }
    const char* begin = text->data();
    const char* end = begin + text->size();
    auto [pointer, code] = std::from_chars(begin, end, result);
    if (code != std::errc() || pointer != end || result < 0) {
        error = std::string("参数 ") + name + " 无效：" + *text;
        return false;
    }
    return true;
}

Answer pageOf(const Json& rows, const FormFields& fields)
{
    int start = 0;
    int limit = 0;
    std::string error;
    if (!readCount(fields, "start", 0, start, error) || !readCount(fields, "limit", defaultPageSize, limit, error))
        return failure(error);
    Json slice = Json::array();
    size_t from = std::min(rows.size(), size_t(start));
    size_t to = std::min(rows.size(), from + size_t(limit));
    for (size_t i = from; i < to; ++i)
        slice.push_back(rows[i]);
    return success(std::move(slice), rows.size());
}

// A large attachment for downloads that take several chunks and resume from a byte offset. It is made
// on loading rather than kept in the source tree.
constexpr const char* generatedPriceList = "generated:price-list";

std::string priceList()
{
    static const char* products[] = { "P·O 42.5 普通硅酸盐水泥", "P·O 52.5 普通硅酸盐水泥", "HRB400 螺纹钢 Φ16", "HRB400 螺纹钢 Φ25",
        "蒸压加气混凝土砌块 600×240×200", "烧结多孔砖 240×115×90", "C30 商品混凝土", "石膏砂浆 25kg" };
    std::string text = "青禾建材 2027 年第一季度产品价格表\n序号\t产品\t单价（元）\t备注\n";
    for (int row = 1; row <= 12000; ++row) {
        int price = 180 + (row * 37) % 4200;
        text += std::to_string(row) + "\t" + products[row % 8] + "\t" + std::to_string(price) + "." + std::to_string(row % 10) + "0\t"
            + (row % 5 ? "含税出厂价" : "批量采购另议") + "\n";
    }
    return text;
}

bool readJSONFile(const std::filesystem::path& path, Json& result, std::string* error)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        if (error)
            *error = "cannot read " + path.string();
        return false;
    }
    std::stringstream buffer;
    buffer << stream.rdbuf();
    result = Json::parse(buffer.str(), nullptr, false);
    if (result.is_discarded()) {
        if (error)
            *error = path.string() + " is not valid JSON";
        return false;
    }
    return true;
}

} // namespace

struct DemoTenant::State {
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
    std::map<std::string, int> passwordVersions;
    std::map<std::string, int> passwordFailures;
    std::map<std::string, Json> terminals;
    std::map<std::string, std::string> generatedFiles;
    std::optional<std::string> serverTime;
    int nextId { 1 };
    std::unique_ptr<FormStore> forms;

    Json* user(const std::string& userName)
    {
        for (auto& user : users) {
            if (equalsIgnoringCase(textOf(user, "LoginName"), userName))
                return &user;
        }
        return nullptr;
    }

    Json* userById(const std::string& id)
    {
        for (auto& user : users) {
            if (textOf(user, "Id") == id)
                return &user;
        }
        return nullptr;
    }

    Json currentPosition(const Json& user) const
    {
        std::string positionId = textOf(user, "CurrentPositionId");
        for (auto& position : user["Positions"]) {
            if (textOf(position, "Id") == positionId)
                return position;
        }
        return user["Positions"].empty() ? Json::object() : user["Positions"][0];
    }

    // The per-user part of a keyed data file, created empty for users the file does not list.
    Json& perUser(Json& file, const std::string& userName, Json empty)
    {
        if (!file.contains(userName))
            file[userName] = std::move(empty);
        return file[userName];
    }

    Json attachmentAnswer(const Json& attachment) const
    {
        Json answer = attachment;
        answer.erase("File");
        return answer;
    }

    Json* attachment(const std::string& id)
    {
        for (auto& attachment : attachments) {
            if (textOf(attachment, "Id") == id)
                return &attachment;
        }
        return nullptr;
    }

    // The server's time as its answers write it, or the pinned time of a test.
    std::string now() const
    {
        if (serverTime)
            return *serverTime;
        std::time_t clock = std::time(nullptr);
        std::tm local {};
        localtime_r(&clock, &local);
        char text[32];
        std::strftime(text, sizeof(text), "%Y/%m/%d %H:%M:%S", &local);
        return text;
    }

    std::string newId(const char* prefix)
    {
        return std::string(prefix) + "-" + std::to_string(nextId++);
    }
};

DemoTenant::DemoTenant()
    : m_state(std::make_unique<State>())
{
}

DemoTenant::~DemoTenant() = default;

std::unique_ptr<DemoTenant> DemoTenant::load(const std::string& directory, std::string* error)
{
    std::unique_ptr<DemoTenant> tenant(new DemoTenant);
    State& state = *tenant->m_state;
    state.directory = directory;
    std::filesystem::path folder(directory);
    std::pair<const char*, Json*> files[] = {
        { "tenant.json", &state.tenant },
        { "users.json", &state.users },
        { "templates.json", &state.catalogue },
        { "menus.json", &state.menus },
        { "clientConfigs.json", &state.clientConfigs },
        { "focus.json", &state.focus },
        { "todos.json", &state.todos },
        { "messages.json", &state.messages },
        { "attachments.json", &state.attachments },
        { "globals.json", &state.globals },
    };
    for (auto& [name, target] : files) {
        if (!readJSONFile(folder / name, *target, error))
            return nullptr;
    }
    state.forms = FormStore::load(directory, error);
    if (!state.forms)
        return nullptr;
    if (!state.tenant.is_object() || !state.users.is_array() || !state.menus.is_array() || !state.attachments.is_array()
        || !state.focus.is_object() || !state.todos.is_object() || !state.messages.is_object()) {
        if (error)
            *error = "the data set in " + directory + " does not have the expected shape";
        return nullptr;
    }

    // File lengths come from the files themselves, so that a replaced file never disagrees with them.
    for (auto& attachment : state.attachments) {
        std::string file = textOf(attachment, "File");
        if (file == generatedPriceList) {
            std::string content = priceList();
            attachment["FileLength"] = content.size();
            state.generatedFiles[textOf(attachment, "Id")] = std::move(content);
            continue;
        }
        std::error_code code;
        auto size = std::filesystem::file_size(folder / "files" / textOf(attachment, "File"), code);
        if (code) {
            if (error)
                *error = "attachment file missing: " + textOf(attachment, "File");
            return nullptr;
        }
        attachment["FileLength"] = size;
    }
    return tenant;
}

Answer DemoTenant::failureAnswer(const std::string& message)
{
    return failure(message);
}

bool DemoTenant::isPublicAction(const std::string& action)
{
    return action == "getForExperienceTenants";
}

Answer DemoTenant::performPublic(const std::string& action, const FormFields&, const std::string& baseUrl)
{
    if (action == "getForExperienceTenants")
        return success(withBaseUrl(m_state->globals["experienceTenants"], baseUrl));
    return failure("未知的操作：" + action);
}

DemoTenant::LogOnResult DemoTenant::logOn(const FormFields& fields, const std::string& sessionCaptcha, bool requireCaptcha, bool refusePassword)
{
    State& state = *m_state;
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

    std::string login = textOf(*user, "LoginName");
    int& failures = state.passwordFailures[login];
    if (requireCaptcha || failures >= DevServer::captchaAfterFailures) {
        if (!checkCode || sessionCaptcha.empty() || !equalsIgnoringCase(*checkCode, sessionCaptcha))
            return { failure(DevServer::checkCodeErrorMessage), {} };
    }

    bool forExperience = user->value("ForExperience", false);
    bool passwordMatches = forExperience ? (!password || password->empty()) : (password && *password == textOf(*user, "Password"));
    if (refusePassword || !passwordMatches) {
        ++failures;
        return { failure(DevServer::passwordErrorMessage), {} };
    }
    failures = 0;

    Json position = state.currentPosition(*user);
    Json positions = Json::array();
    for (auto& entry : (*user)["Positions"])
        positions.push_back(entry);
    std::string fullName = textOf(position, "PositionName");
    std::string ouName = textOf(position, "OUName");
    std::string shortName = fullName.rfind(ouName + "-", 0) == 0 ? fullName.substr(ouName.size() + 1) : fullName;

    Json data = {
        { "user", { { "Id", (*user)["Id"] }, { "Name", (*user)["Name"] }, { "LoginName", (*user)["LoginName"] }, { "Gender", (*user)["Gender"] }, { "CurrentPositionId", (*user)["CurrentPositionId"] } } },
        { "tenant", { { "Id", state.tenant["Id"] }, { "Name", state.tenant["Name"] }, { "DisplayName", state.tenant["DisplayName"] }, { "GISProvider", state.tenant["GISProvider"] } } },
        { "positionInfo", { { "PositionId", position.value("Id", "") }, { "OUName", ouName }, { "RankName", position.value("RankName", "") }, { "PositionName", shortName }, { "PositionDuty", position.value("PositionDuty", "") }, { "UserPositions", positions } } },
        { "ExtendInfo", user->value("ExtendInfo", Json::array()) },
    };
    return { success(std::move(data)), login };
}

Answer DemoTenant::perform(const std::string& action, const FormFields& fields, const std::string& userName, const std::string& baseUrl)
{
    State& state = *m_state;
    Json* user = state.user(userName);
    if (!user)
        return failure(DevServer::sessionExpiredMessage);
    std::string positionId = state.currentPosition(*user).value("Id", "");
    std::string missing;

    if (isPublicAction(action))
        return performPublic(action, fields, baseUrl);

    if (action == "getSystemMenus")
        return success(withBaseUrl(state.menus, baseUrl));

    if (action == "getRoleAction") {
        std::string tplId = requiredField(fields, "tplId", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        const Json& rights = state.globals["roleActions"];
        return success(rights.contains(tplId) ? rights[tplId] : rights["default"]);
    }

    if (action == "getUserBaseInfo") {
        std::string userId = requiredField(fields, "userId", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        Json* other = state.userById(userId);
        if (!other)
            return failure("用户不存在！");
        Json position = state.currentPosition(*other);
        return success({ { "Id", (*other)["Id"] }, { "Name", (*other)["Name"] }, { "LoginName", (*other)["LoginName"] }, { "Gender", (*other)["Gender"] }, { "Mobile", (*other)["Mobile"] }, { "Email", (*other)["Email"] }, { "OUName", position.value("OUName", "") }, { "PositionName", position.value("PositionName", "") }, { "RankName", position.value("RankName", "") } });
    }

    if (action == "getFileAttachments") {
        std::string formTplId = requiredField(fields, "formTplId", missing);
        std::string instanceId = requiredField(fields, "instanceId", missing);
        std::string fieldName = requiredField(fields, "conditionField", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        Json list = Json::array();
        for (auto& attachment : state.attachments) {
            if (textOf(attachment, "FormId") == formTplId && textOf(attachment, "InstanceId") == instanceId && textOf(attachment, "FieldName") == fieldName)
                list.push_back(state.attachmentAnswer(attachment));
        }
        return success(std::move(list));
    }

    if (action == "deleteFileAttatchments") {
        std::string formTplId = requiredField(fields, "formTplId", missing);
        std::string ids = requiredField(fields, "ids", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        Json deleted = Json::array();
        std::stringstream stream(ids);
        std::string id;
        while (std::getline(stream, id, '|')) {
            auto& list = state.attachments;
            for (auto it = list.begin(); it != list.end(); ++it) {
                if (textOf(*it, "Id") == id && textOf(*it, "FormId") == formTplId) {
                    list.erase(it);
                    deleted.push_back(id);
                    break;
                }
            }
        }
        if (deleted.empty())
            return failure("附件不存在或已被删除！");
        return success(std::move(deleted));
    }

    if (action == "getProductFields")
        return success(state.globals["products"]);

    if (action == "getIntegrateReportTplList")
        return success(state.globals["integrateReports"]);

    if (action == "getServerTime") {
        // This action answers at the top level rather than in "dto".
        return jsonAnswer({ { "success", true }, { "data", state.now() } });
    }

    if (action == "terminalRegister" || action == "terminalUnRegister") {
        std::string token = requiredField(fields, "terminalToken", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        if (action == "terminalRegister") {
            Json record = Json::object();
            for (auto& [key, value] : fields)
                record[key] = value;
            state.terminals[token] = std::move(record);
        } else {
            state.terminals.erase(token);
        }
        return success();
    }

    if (action == "getFullClientConfigByNameInCaptionValue") {
        std::string name = requiredField(fields, "configName", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        auto it = state.clientConfigs.find(name);
        return success(it == state.clientConfigs.end() ? Json(nullptr) : *it);
    }

    if (action == "checkIsFocus" || action == "addPositionFocus" || action == "cancelPositionFocus") {
        std::string tplTypeText = requiredField(fields, "tplType", missing);
        std::string tplId = requiredField(fields, "tplId", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        int tplType = 0;
        std::string error;
        if (!readCount(fields, "tplType", 0, tplType, error) || tplType < 1 || tplType > 4)
            return failure("参数 tplType 无效：" + tplTypeText);
        // An empty instance or graph id names the template itself, as an absent one does.
        std::string instanceId = envelope::field(fields, "instanceId").value_or("");
        std::string graphId = envelope::field(fields, "graphId").value_or("");
        Json& list = state.perUser(state.focus, positionId, Json::array());
        auto matches = [&](const Json& row) {
            return row.value("tplType", 0) == tplType && textOf(row, "tplId") == tplId && textOf(row, "instanceId") == instanceId && textOf(row, "graphId") == graphId;
        };
        auto found = std::find_if(list.begin(), list.end(), matches);
        if (action == "checkIsFocus")
            return success(found != list.end());
        if (action == "cancelPositionFocus") {
            if (found == list.end())
                return failure("未关注该对象！");
            list.erase(found);
            return success(true);
        }
        if (found != list.end())
            return success(true);

        const Json* tpl = nullptr;
        for (auto& candidate : state.catalogue["templates"]) {
            if (textOf(candidate, "Id") == tplId)
                tpl = &candidate;
        }
        if (!tpl)
            return failure("关注的模板不存在！");
        std::string tplName = textOf(*tpl, "Name");
        Json row = { { "Id", state.newId("focus") }, { "tplType", tplType }, { "tplId", tplId }, { "tplName", tplName }, { "positionId", positionId }, { "title", tplName }, { "createTime", state.now() } };
        if (!instanceId.empty()) {
            row["instanceId"] = instanceId;
            Json data = { { "Id", instanceId } };
            if (state.catalogue["formRows"].contains(instanceId))
                data = state.catalogue["formRows"][instanceId];
            else if (state.catalogue["savedQueries"].contains(instanceId))
                data = state.catalogue["savedQueries"][instanceId];
            else {
                for (auto& [_, rows] : state.todos.items()) {
                    for (auto& todo : rows) {
                        if (textOf(todo, "Id") == instanceId)
                            data = todo;
                    }
                }
            }
            row["title"] = data.contains("title") ? data["title"] : data.value("Name", Json(tplName));
            if (data.contains("CreateTime"))
                row["CreateTime"] = data["CreateTime"];
            if (data.contains("CreateName"))
                row["CreateName"] = data["CreateName"];
            row["data"] = std::move(data);
        }
        if (!graphId.empty()) {
            row["graphId"] = graphId;
            // A graph opens with the query text under "Data"; a followed graph shows the whole report.
            if (!row.contains("data"))
                row["data"] = { { "Id", graphId }, { "Data", "" } };
            for (auto& graph : state.catalogue["graphs"]) {
                if (textOf(graph, "Id") == graphId)
                    row["title"] = graph["Name"];
            }
        }
        list.insert(list.begin(), std::move(row));
        return success(true);
    }

    if (action == "getUserHeadImage") {
        std::string userId = requiredField(fields, "userId", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        Json* other = state.userById(userId);
        if (!other)
            return failure("用户不存在！");
        Json* attachment = state.attachment(textOf(*other, "HeadImageId"));
        return success(attachment ? state.attachmentAnswer(*attachment) : Json(nullptr));
    }

    if (action == "downloadFileAttachments") {
        std::string formTplId = requiredField(fields, "formTplId", missing);
        std::string fileId = requiredField(fields, "fileId", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        Json* attachment = state.attachment(fileId);
        if (!attachment || textOf(*attachment, "FormId") != formTplId)
            return failure("文件不存在！", 404);
        // The file's address names it by id; the file name after the id is escaped, as it may hold
        // any character.
        std::string location = baseUrl + "/BPMService/Files/" + percentEncoded(fileId) + "/" + percentEncoded(textOf(*attachment, "FileName"));
        if (auto thumbnail = envelope::field(fields, "p"); thumbnail && !thumbnail->empty()) {
            location += "?p=" + percentEncoded(*thumbnail);
        }
        Answer answer;
        answer.status = 302;
        answer.contentType = "text/html; charset=utf-8";
        answer.body = "<html><body>Object moved to <a href=\"" + location + "\">here</a>.</body></html>";
        answer.headers.emplace_back("Location", location);
        return answer;
    }

    if (action == "getPositionFocus")
        return pageOf(state.perUser(state.focus, positionId, Json::array()), fields);

    Json& messages = state.perUser(state.messages, textOf(*user, "LoginName"), { { "reminders", Json::array() }, { "unreadNews", 0 }, { "commentStatus", { { "StartNodeMsg", false }, { "ActorNodeMsg", false } } } });

    if (action == "getMyMessageCount") {
        size_t unreadReminders = 0;
        for (auto& reminder : messages["reminders"]) {
            if (!reminder.value("status", false))
                ++unreadReminders;
        }
        return success({ { "1", unreadReminders }, { "2", messages.value("unreadWorkflow", 0) }, { "3", messages.value("unreadNews", 0) } });
    }

    if (action == "getDetailToDoList")
        return pageOf(state.perUser(state.todos, textOf(*user, "LoginName"), Json::array()), fields);

    if (action == "getCommentStatus")
        return success(messages["commentStatus"]);

    if (action == "updateMessageStatusByType") {
        std::string type = requiredField(fields, "type", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        if (type == "1") {
            for (auto& reminder : messages["reminders"])
                reminder["status"] = true;
        } else if (type == "2") {
            messages["unreadWorkflow"] = 0;
        } else if (type == "3") {
            messages["unreadNews"] = 0;
        } else {
            return failure("未知的消息类型：" + type);
        }
        return success();
    }

    if (action == "getAllMyMessage")
        return pageOf(messages["reminders"], fields);

    if (action == "clearMyMessage") {
        messages["reminders"] = Json::array();
        return success();
    }

    if (auto answer = state.forms->perform(action, fields))
        return *answer;

    return failure("未知的操作：" + action);
}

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
    auto it = m_state->passwordVersions.find(userName);
    return it == m_state->passwordVersions.end() ? 0 : it->second;
}

std::optional<DemoTenant::StoredFile> DemoTenant::file(const std::string& id) const
{
    Json* attachment = m_state->attachment(id);
    if (!attachment)
        return std::nullopt;
    if (auto generated = m_state->generatedFiles.find(id); generated != m_state->generatedFiles.end())
        return StoredFile { {}, textOf(*attachment, "FileName"), generated->second };
    return StoredFile { (m_state->directory / "files" / textOf(*attachment, "File")).string(), textOf(*attachment, "FileName"), std::nullopt };
}

std::optional<std::string> DemoTenant::page(const std::string& name) const
{
    // Only plain file names: a name with a separator or ".." could reach outside the pages folder.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name.find("..") != std::string::npos)
        return std::nullopt;
    auto path = m_state->directory / "pages" / name;
    if (!std::filesystem::is_regular_file(path))
        return std::nullopt;
    return path.string();
}

void DemoTenant::setServerTime(std::optional<std::string> time)
{
    m_state->serverTime = std::move(time);
}

} // namespace devserver
