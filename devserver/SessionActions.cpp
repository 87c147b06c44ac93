// The session and global data area: what the client asks for around the log-on and for every screen
// (try-out tenants, rights by template, user data, products, the server time, push terminals and the
// client configurations).

#include "devserver/ActionAreas.h"
#include "devserver/ActionTable.h"
#include "devserver/Envelope.h"
#include "devserver/TenantState.h"

namespace devserver {

using namespace envelope;

void registerSessionActions(ActionTable& table)
{
    table.add("getForExperienceTenants", [](const Fields&, Json&, const std::string& baseUrl, TenantState& tenant) {
        return success(withBaseUrl(tenant.globals["experienceTenants"], baseUrl));
    },
        ActionTable::Access::Public);

    table.add("getRoleAction", [](const Fields& fields, Json&, const std::string&, TenantState& tenant) {
        std::string missing;
        std::string tplId = requiredField(fields, "tplId", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        return success(tenant.roleActions(tplId));
    });

    table.add("getUserBaseInfo", [](const Fields& fields, Json&, const std::string&, TenantState& tenant) {
        std::string missing;
        std::string userId = requiredField(fields, "userId", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        Json* other = tenant.userById(userId);
        if (!other)
            return failure("用户不存在！");
        Json position = tenant.currentPosition(*other);
        // The position's own name, without the unit the client puts before it.
        std::string fullName = textOf(position, "PositionName");
        std::string ouName = textOf(position, "OUName");
        std::string shortName = fullName.rfind(ouName + "-", 0) == 0 ? fullName.substr(ouName.size() + 1) : fullName;
        Json answer = { { "Id", (*other)["Id"] }, { "UserName", (*other)["Name"] }, { "Name", (*other)["Name"] }, { "LoginName", (*other)["LoginName"] },
            { "Gender", (*other)["Gender"] }, { "OUName", ouName }, { "PositionName", shortName }, { "RankName", position.value("RankName", "") } };
        // Absent values are left out, as the server leaves them out.
        if (!textOf(*other, "Mobile").empty())
            answer["Mobile"] = (*other)["Mobile"];
        if (!textOf(*other, "Email").empty())
            answer["EMail"] = (*other)["Email"];
        if (Json* head = tenant.attachment(textOf(*other, "HeadImageId")))
            answer["HeadImage"] = tenant.attachmentAnswer(*head);
        return success(std::move(answer));
    });

    table.add("getProductFields", [](const Fields&, Json&, const std::string&, TenantState& tenant) {
        return success(tenant.globals["products"]);
    });

    table.add("getServerTime", [](const Fields&, Json&, const std::string&, TenantState& tenant) {
        // This action answers at the top level rather than in "dto".
        return jsonAnswer({ { "success", true }, { "data", tenant.now() } });
    });

    // A device's push token is registered for the session's user, whose log-on name the record
    // keeps beside what was sent. Another user logging on on the same device takes it over; only
    // the user it stands for withdraws it, so nobody stops another user's notifications.
    for (bool registering : { true, false }) {
        table.add(registering ? "terminalRegister" : "terminalUnRegister", [registering](const Fields& fields, Json& user, const std::string&, TenantState& tenant) {
            std::string missing;
            std::string token = requiredField(fields, "terminalToken", missing);
            if (!missing.empty())
                return failure("缺少参数：" + missing);
            std::string login = textOf(user, "LoginName");
            if (registering) {
                Json record = Json::object();
                for (auto& [key, value] : fields)
                    record[key] = value;
                record["sessionUser"] = login;
                tenant.terminals[token] = std::move(record);
                return success();
            }
            auto found = tenant.terminals.find(token);
            if (found == tenant.terminals.end())
                return success();
            if (!equalsIgnoringCase(textOf(found->second, "sessionUser"), login))
                return failure("只能注销自己注册的终端：" + token);
            tenant.terminals.erase(found);
            return success();
        });
    }

    table.add("getFullClientConfigByNameInCaptionValue", [](const Fields& fields, Json&, const std::string&, TenantState& tenant) {
        std::string missing;
        std::string name = requiredField(fields, "configName", missing);
        if (!missing.empty())
            return failure("缺少参数：" + missing);
        auto it = tenant.clientConfigs.find(name);
        return success(it == tenant.clientConfigs.end() ? Json(nullptr) : tenant.clientConfigAnswer(name, *it));
    });
}

} // namespace devserver
