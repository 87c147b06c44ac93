/*
 * Supplies the system menus, from a cached copy of the server's answer when the caller accepts
 * one, else from the network. The cache file holds the answer's bytes unchanged, so both roads end
 * in the same parser, which drops some entries and builds cell models from the rest. A cache hit
 * runs the completion before the method returns; otherwise the request's own completion runs it.
 */
#include "net/QXDataService.h"

#include "foundation/QXCommonUtil.h"
#include "net/MenuObjType.h"
#include "net/QXInternetConnecter.h"
#include "net/QXMenuCellModel.h"
#include "net/QXNetDataModel.h"
#include "net/QXServerNotices.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/base/FileSystem.h"

using qx::Value;

namespace {

constexpr const char* menuCacheName = "SystemMenuData";

// The cache file of the session user's position, built anew on each use; empty without a position.
std::string menuCachePath()
{
    std::string folder = QXSessionState::shared().positionFolder();
    return folder.empty() ? std::string() : qx::FileSystem::join(folder, menuCacheName);
}

bool isOfferedObjectType(const Value& objType)
{
    // An entry without a type is kept; a type that is present must map to a known one.
    if (!QXCommonUtil::checkNotNull(objType))
        return true;
    return menuObjTypeFromValue(objType).has_value();
}

} // namespace

std::optional<QXDataService::MenuList> QXDataService::getMenuListDataWithArray(const Value& array)
{
    // No list gives nullopt, while a list whose entries are all dropped gives an empty one.
    if (!QXCommonUtil::checkNotNull(array))
        return std::nullopt;
    MenuList menus;
    for (auto& item : array.items()) {
        if (item.get("text").stringValue() == "系统" || !isOfferedObjectType(item.get("objType")))
            continue;
        menus.push_back(QXBaseModel::modelWithDicData<QXMenuCellModel>(item));
    }
    return menus;
}

void QXDataService::getSystemMenuForRefresh(bool refresh, MenuDoneBlock whenGetDone)
{
    if (!refresh) {
        std::string path = menuCachePath();
        // The size is checked before the read, so an oversized file is not loaded; without a path,
        // a size or readable bytes the request below is sent.
        auto size = path.empty() ? std::nullopt : qx::FileSystem::fileSize(path);
        if (auto bytes = !size || *size > maximumMenuCacheBytes ? std::nullopt : qx::FileSystem::read(path)) {
            auto menus = getMenuListDataWithArray(QXCommonUtil::jsonWithData(*bytes).get("dto").get("data"));
            // An empty cached list counts as a miss, so the server is asked again.
            if (menus && !menus->empty()) {
                if (whenGetDone)
                    whenGetDone(menus, QXOutcome::succeeded());
                return;
            }
        }
    }

    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), Value::dictionary({ { "action", "getSystemMenus" } }),
        [whenGetDone](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            if (!outcome.success()) {
                if (!outcome.shownBySender())
                    QXServerNotices::alertWithTitle("获取系统菜单失败", outcome.message().stringValue());
                if (whenGetDone)
                    whenGetDone(std::nullopt, outcome);
                return;
            }
            if (QXSessionState::shared().currentUser()->isRememberMe() && answer.bytes.size() <= maximumMenuCacheBytes) {
                std::string path = menuCachePath();
                if (!path.empty())
                    qx::FileSystem::writeAtomically(path, answer.bytes);
            }
            // The sender does not turn null data of this action into an empty list, so a success
            // can still carry nullopt.
            if (whenGetDone)
                whenGetDone(getMenuListDataWithArray(answer.envelope->data()), outcome);
        });
}
