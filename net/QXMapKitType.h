#pragma once

class QXUserModel;

// The two map services the client can run on; each map screen exists in one variant per service.
enum class QXMapKitType {
    Baidu,
    AMap,
};

// The tenant's map provider decides: none, null, empty or exactly "baidu" select the Baidu
// service, any other value the AMap service.
QXMapKitType mapKitForCurrentUser(const QXUserModel&);
