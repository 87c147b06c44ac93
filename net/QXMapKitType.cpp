/*
 * Picks the map kit from the user's GISProvider value; the comparison is case-sensitive, so
 * "Baidu" gives AMap.
 */
#include "net/QXMapKitType.h"

#include "foundation/QXCommonUtil.h"
#include "net/QXUserModel.h"

QXMapKitType mapKitForCurrentUser(const QXUserModel& user)
{
    const qx::Value& provider = user.GISProvider();
    if (!QXCommonUtil::checkNotNull(provider) || (provider.isString() && provider.asString() == "baidu"))
        return QXMapKitType::Baidu;
    return QXMapKitType::AMap;
}
