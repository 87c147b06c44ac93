/*
 * Builds the in-memory tenant from a data folder and answers the look-ups the action handlers
 * share. load() reads the plain JSON lists first, then the form and report stores, then the
 * workflow engine and the comments, because later steps point into or check against earlier ones.
 * loaded() keeps one unchanged tenant for a folder and hands out copies, so a server's changes
 * stay in its own copy. The look-ups mostly return pointers or references into the lists, so
 * handlers edit the stored data in place; the methods that shape an answer work on a copy instead.
 */
#include "devserver/TenantState.h"

#include "devserver/DemoFiles.h"
#include "devserver/DevServer.h"

#include "devserver/Envelope.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace devserver {

using namespace envelope;

namespace {

// A large attachment for downloads that take several chunks and resume from a byte offset. It is made
// on loading rather than kept in the source tree.
constexpr const char* generatedPriceList = "generated:price-list";

// The text depends only on the row number, so each run produces the same bytes and a download can
// resume at an offset after a restart.
std::string makePriceList()
{
    static const char* products[] = { "P·O 42.5 普通硅酸盐水泥", "P·O 52.5 普通硅酸盐水泥", "HRB400 螺纹钢 Φ16", "HRB400 螺纹钢 Φ25",
        "蒸压加气混凝土砌块 600×240×200", "烧结多孔砖 240×115×90", "C30 商品混凝土", "石膏砂浆 25kg" };
    std::string text = "青禾建材 2027 年第一季度产品价格表\n序号\t产品\t单价（元）\t备注\n";
    for (int row = 1; row <= 12000; ++row) {
        // Prices run from 180 to 4379. Row 1 gives 180 + 37 = 217 and is written "217.10"; row 114
        // wraps round, 4218 % 4200 = 18, and gives 198.
        int price = 180 + (row * 37) % 4200;
        text += std::to_string(row) + "\t" + products[row % 8] + "\t" + std::to_string(price) + "." + std::to_string(row % 10) + "0\t"
            + (row % 5 ? "含税出厂价" : "批量采购另议") + "\n";
    }
    return text;
}

// Made once per process: the servers that a test program starts one after another serve the same text.
const std::string& priceList()
{
    // A function-local static is initialised once even when several threads arrive together, so no
    // lock is needed here.
    static const std::string list = makePriceList();
    return list;
}

// Fails with a reason when the file cannot be opened or parsed; `error` may be null when the
// caller wants no reason. After a parse failure `result` holds the discarded value, so it must not
// be used.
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
    result = envelope::parseJson(buffer.str());
    if (result.is_discarded()) {
        if (error)
            *error = path.string() + " is not valid JSON";
        return false;
    }
    return true;
}

// What the workflow engine reads and changes of the tenant: its lists, its form store, its clock,
// its comment marks, its rights and who saves a form record by a log-on name.
WorkflowEngine::Tenant workflowParts(TenantState& state)
{
    // The lambdas keep this pointer and the engine keeps addresses of the tenant's own lists, so
    // the tenant must stay at its address for as long as the engine works. The form store must
    // already be in place, since its raw pointer is taken here.
    TenantState* tenant = &state;
    return { &tenant->users, &tenant->todos, &tenant->messages, tenant->forms.get(), [tenant] { return tenant->now(); },
        [tenant](Json& row, const std::string& login) { tenant->markComments(row, login); },
        [tenant](const std::string& tplId) { return tenant->roleActions(tplId); },
        [tenant](const std::string& login) {
            Json* user = tenant->user(login);
            // A log-on name that matches no user still yields a saver: an empty id, with the
            // log-on name standing in for the name.
            return user ? tenant->saver(*user) : FormStore::Saver { {}, login, tenant->now() };
        } };
}

} // namespace

// Stops at the first failure and may leave the members partly filled, so a tenant whose load
// failed is to be thrown away, as loaded() does.
bool TenantState::load(const std::string& folderName, std::string* error)
{
    directory = folderName;
    std::filesystem::path folder(folderName);
    std::pair<const char*, Json*> files[] = {
        { "tenant.json", &tenant },
        { "users.json", &users },
        { "templates.json", &catalogue },
        { "menus.json", &menus },
        { "clientConfigs.json", &clientConfigs },
        { "focus.json", &focus },
        { "todos.json", &todos },
        { "messages.json", &messages },
        { "attachments.json", &attachments },
        { "globals.json", &globals },
        { "articles.json", &articles },
        { "consultants.json", &consultants },
        { "attendance.json", &attendance },
    };
    for (auto& [name, target] : files) {
        if (!readJSONFile(folder / name, *target, error))
            return false;
    }
    forms = FormStore::load(folderName, error);
    if (!forms)
        return false;
    reports = ReportStore::load(folderName, error);
    if (!reports)
        return false;
    // The is_object() test on the attendance data has to come before its "centres" are read:
    // indexing by key throws on a value that is neither an object nor null. A missing "centres" is
    // created as null and then fails the test.
    if (!tenant.is_object() || !users.is_array() || !menus.is_array() || !attachments.is_array()
        || !focus.is_object() || !todos.is_object() || !messages.is_object() || !articles.is_array()
        || !consultants.is_object()
        || !attendance.is_object() || !attendance["centres"].is_object()) {
        if (error)
            *error = "the data set in " + folderName + " does not have the expected shape";
        return false;
    }

    // File lengths come from the files themselves, so that a replaced file never disagrees with them.
    for (auto& attachment : attachments) {
        // Four sources are tried in turn: the generated price list, a file of computed size, a
        // small built-in file, and last a file on disk. Content made in memory is filed under the
        // attachment's id; for a computed size only the length is recorded.
        std::string file = textOf(attachment, "File");
        if (file == generatedPriceList) {
            std::string content = priceList();
            // The length has to be taken before the content is moved away on the next line.
            attachment["FileLength"] = content.size();
            generatedFiles[textOf(attachment, "Id")] = std::move(content);
            continue;
        }
        if (auto size = DemoFiles::computedSize(file)) {
            attachment["FileLength"] = *size;
            continue;
        }
        if (auto content = DemoFiles::small(file)) {
            attachment["FileLength"] = content->size();
            generatedFiles[textOf(attachment, "Id")] = std::move(*content);
            continue;
        }
        // The overload with an error code turns a missing file into a refusal with a reason
        // instead of an exception.
        std::error_code code;
        auto size = std::filesystem::file_size(folder / "files" / textOf(attachment, "File"), code);
        if (code) {
            if (error)
                *error = "attachment file missing: " + textOf(attachment, "File");
            return false;
        }
        attachment["FileLength"] = size;
    }

    workflows = WorkflowEngine::load(folderName, error);
    if (!workflows)
        return false;
    // Attaching waits until the lists and the form store are loaded, because the engine is given
    // their addresses.
    if (!workflows->attach(workflowParts(*this), error))
        return false;
    // A null store has two meanings, told apart by this text: empty means the folder simply has no
    // comments, anything else is a real failure.
    std::string commentError;
    comments = CommentStore::load(folderName, *this, &commentError);
    if (!comments && !commentError.empty()) {
        if (error)
            *error = commentError;
        return false;
    }
    // A list row's creator is a user id: the client asks for the creator's portrait and opens the
    // creator's page by it, so a creator that names no user is a fault of the data set.
    for (auto& made : forms->creators()) {
        if (!made.creator.empty() && !userById(made.creator)) {
            if (error)
                *error = "form instance " + made.instanceId + " of template " + made.formTplId + " names the creator \"" + made.creator
                    + "\", which is no user id of users.json";
            return false;
        }
    }
    return true;
}

namespace {

// What tells one state of a data folder from another: every file's path, size and time of change.
std::string folderFingerprint(const std::filesystem::path& folder)
{
    std::vector<std::string> entries;
    std::error_code code;
    for (std::filesystem::recursive_directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
        // Each file has its own error code, so one that cannot be examined does not end the walk;
        // only an error of the iterator itself does.
        std::error_code statCode;
        if (!it->is_regular_file(statCode))
            continue;
        auto size = it->file_size(statCode);
        auto changed = it->last_write_time(statCode).time_since_epoch().count();
        entries.push_back(it->path().string() + "\n" + std::to_string(size) + "\n" + std::to_string(changed));
    }
    // The order in which a directory is walked is unspecified, so without sorting an unchanged
    // folder could give a different fingerprint.
    std::sort(entries.begin(), entries.end());
    std::string fingerprint;
    for (auto& entry : entries)
        fingerprint += entry + "\n";
    return fingerprint;
}

} // namespace

// Compares the folder's fingerprint with the one stored beside the kept tenant and loads again
// only when they differ. The key is the directory text as given, so two spellings of one folder
// are kept separately.
std::unique_ptr<TenantState> TenantState::loaded(const std::string& directory, std::string* error)
{
    struct Loaded {
        std::string fingerprint;
        std::shared_ptr<const TenantState> state;
    };
    static std::mutex lock;
    static std::map<std::string, Loaded> folders;

    // Taken before the files are read: if one changes during the load, the next call sees another
    // fingerprint and loads again.
    std::string fingerprint = folderFingerprint(directory);
    std::shared_ptr<const TenantState> state;
    {
        // The lock covers the map only, not the slow load. Two threads may therefore both load a
        // new folder; the later one replaces the entry, and both results are usable.
        std::lock_guard guard(lock);
        auto found = folders.find(directory);
        if (found != folders.end() && found->second.fingerprint == fingerprint)
            state = found->second.state;
    }
    if (!state) {
        // A failed load is not kept, so the next call tries again.
        auto fresh = std::make_shared<TenantState>();
        if (!fresh->load(directory, error))
            return nullptr;
        state = fresh;
        std::lock_guard guard(lock);
        folders[directory] = { fingerprint, state };
    }
    // Copying needs no lock: the kept tenant is const, and the shared pointer holds it even if
    // another thread replaces the map entry.
    return state->copy();
}

std::unique_ptr<TenantState> TenantState::copy() const
{
    auto result = std::make_unique<TenantState>();
    // Assigns only the plain-data base. The stores are held by unique_ptr, which cannot be copied,
    // so each is duplicated below.
    static_cast<TenantData&>(*result) = *this;
    if (forms)
        result->forms = forms->copy();
    if (reports)
        result->reports = std::make_unique<ReportStore>(*reports);
    if (comments)
        result->comments = std::make_unique<CommentStore>(*comments);
    if (workflows) {
        // Comes after the forms are copied, and takes its parts from the copy; parts of this
        // tenant would make the copy's engine change the original's lists.
        result->workflows = workflows->copy(workflowParts(*result));
    }
    return result;
}

void TenantState::markComments(Json& row, const std::string& login) const
{
    if (comments)
        comments->markRow(row, login);
    else {
        // Without comment threads the row still gets both keys, so its shape does not depend on
        // the data folder.
        row["msgTotal"] = 0;
        row["hasNewMsg"] = false;
    }
}

// The first match wins. The pointer leads into the user list and is good only until that list
// grows or is replaced.
Json* TenantState::user(const std::string& userName)
{
    for (auto& user : users) {
        if (equalsIgnoringCase(textOf(user, "LoginName"), userName))
            return &user;
    }
    return nullptr;
}

Json* TenantState::userById(const std::string& id)
{
    for (auto& user : users) {
        if (textOf(user, "Id") == id)
            return &user;
    }
    return nullptr;
}

// Returns a copy, so changing it does not change the user. A user whose "Positions" is empty gets
// an empty object.
Json TenantState::currentPosition(const Json& user) const
{
    std::string positionId = textOf(user, "CurrentPositionId");
    for (auto& position : user["Positions"]) {
        if (textOf(position, "Id") == positionId)
            return position;
    }
    return user["Positions"].empty() ? Json::object() : user["Positions"][0];
}

// `empty` counts only on the first access; later calls return what was stored. The name is matched
// exactly. An ordered_json object keeps its entries in a vector, so adding another user can
// invalidate a reference returned earlier.
Json& TenantState::perUser(Json& file, const std::string& userName, Json empty)
{
    if (!file.contains(userName))
        file[userName] = std::move(empty);
    return file[userName];
}

Json& TenantState::messagesOf(const Json& user)
{
    return perUser(messages, textOf(user, "LoginName"), { { "reminders", Json::array() } });
}

Json TenantState::attachmentAnswer(const Json& attachment) const
{
    Json answer = attachment;
    answer.erase("File");
    return answer;
}

Json* TenantState::attachment(const std::string& id)
{
    for (auto& attachment : attachments) {
        if (textOf(attachment, "Id") == id)
            return &attachment;
    }
    return nullptr;
}

// The form id is tested first because it also recognises portraits that a user's "HeadImageId" no
// longer names.
Json* TenantState::portrayedUser(const Json& attachment)
{
    if (textOf(attachment, "FormId") == portraitFormId)
        return userById(textOf(attachment, "InstanceId"));
    if (!users.is_array())
        return nullptr;
    std::string id = textOf(attachment, "Id");
    for (auto& user : users) {
        // Without the test for an empty id, an attachment lacking one would match the first user
        // who has no portrait.
        if (!id.empty() && textOf(user, "HeadImageId") == id)
            return &user;
    }
    return nullptr;
}

std::string TenantState::gisProvider() const
{
    std::string provider = tenant.value("GISProvider", "");
    return provider.empty() ? "baidu" : provider;
}

TenantState::Json TenantState::clientConfigAnswer(const std::string& name, const Json& configuration)
{
    // The template data and centres are written into this copy, so the stored configuration stays
    // as loaded and a later call starts from it again.
    Json answer = configuration;
    if (!answer.is_object() || !answer["ConfigData"].is_array())
        return answer;
    std::string provider = gisProvider();
    for (auto& item : answer["ConfigData"]) {
        std::string itemName = item.value("ConfigItemName", "");
        if (itemName.find('#') != std::string::npos && item["FormTplId"].is_string()) {
            Json tpl = forms->templateData(item["FormTplId"].get<std::string>());
            if (!tpl.is_null())
                item["FormTplData"] = tpl;
        }
        if (name != "签到功能配置v2" || !item["FormDatas"].is_array())
            continue;
        for (auto& row : item["FormDatas"]) {
            const Json& centres = attendance["centres"];
            auto centre = centres.find(row.value("Id", ""));
            // A row is changed only when its "Id" has a centre for this provider; otherwise it
            // keeps the position it was stored with. With "amap", a row whose "Id" is "7" takes
            // centres["7"]["amap"].
            if (centre != centres.end() && centre->contains(provider))
                row["签到功能配置-签到中心位置"] = (*centre)[provider];
        }
    }
    return answer;
}

// The first call for a name parses and stores the value, and later calls return that same value
// with any changes a handler made. `absent` therefore matters only on the first call.
TenantState::Json& TenantState::jsonField(const std::vector<std::pair<std::string, std::string>>& fields, const std::string& name, std::string_view absent)
{
    auto found = requestJson.find(name);
    if (found == requestJson.end()) {
        auto value = envelope::field(fields, name);
        found = requestJson.emplace(name, envelope::parseJson(value ? std::string_view(*value) : absent)).first;
    }
    return found->second;
}

const TenantState::Json& TenantState::roleActions(const std::string& tplId) const
{
    // Static because the function returns a reference, which must outlive the call.
    static const Json none = Json::object();
    auto all = globals.find("roleActions");
    if (all == globals.end() || !all->is_object())
        return none;
    auto own = all->find(tplId);
    // A template's own entry replaces the default as a whole; the two are not merged. If the entry
    // lists only "C" and the default grants "D", the template has no "D".
    if (own != all->end())
        return *own;
    auto fallback = all->find("default");
    return fallback != all->end() ? *fallback : none;
}

bool TenantState::grants(const std::string& tplId, const char* right) const
{
    const Json& rights = roleActions(tplId);
    if (!rights.is_object() || !rights.contains(right))
        return false;
    const Json& value = rights[right];
    // true and 1 grant the right; 0, null and even the text "1" do not.
    return value.is_boolean() ? value.get<bool>() : value.is_number() && value.get<double>() != 0;
}

std::string TenantState::now() const
{
    if (serverTime)
        return *serverTime;
    return DevServer::clockText(std::time(nullptr));
}

// The department is that of the current position, so a user who switches position signs later
// records differently.
FormStore::Saver TenantState::saver(const Json& user) const
{
    std::string department = textOf(currentPosition(user), "OUName");
    std::string name = textOf(user, "Name");
    return { textOf(user, "Id"), department.empty() ? name : department + "-" + name, now() };
}

// One counter serves every prefix: after "upload-1" the next id ends in 2 whatever its prefix. A
// copied tenant carries the counter on, so new ids do not repeat those already given out.
std::string TenantState::newId(const char* prefix)
{
    return std::string(prefix) + "-" + std::to_string(nextId++);
}

} // namespace devserver
