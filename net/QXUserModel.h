/*
 * A plain record of the user: the setters store what they are given without checking it or telling
 * anyone, so whoever depends on a changed field must be told separately. The qx::Value fields can
 * be empty, and readers convert them where they need text. QXSessionState reads four of the names
 * to choose the user's folders, and fieldTable() gives access to the fields by name.
 */
#pragma once

#include "foundation/QXBaseModel.h"

// The logged-on user. The application keeps one for the life of the process; log-on fills it and
// every feature reads the tenant, user, position and map-provider values from it.
class QXUserModel : public QXBaseModel {
public:
    // The getters of Value fields return a reference to the member, so a later set shows through
    // it; take a copy to keep the old value.
    const qx::Value& userRealName() const { return m_userRealName; }
    void setUserRealName(qx::Value value) { m_userRealName = std::move(value); }
    const qx::Value& gender() const { return m_gender; }
    void setGender(qx::Value value) { m_gender = std::move(value); }
    const qx::Value& tenantRealName() const { return m_tenantRealName; }
    void setTenantRealName(qx::Value value) { m_tenantRealName = std::move(value); }
    const qx::Value& tenantLoginName() const { return m_tenantLoginName; }
    // One of the four names behind the session's folders, with userLoginName, ouName and
    // currentPositionName. After setting any of them on the session user,
    // QXSessionState::currentUserNamesChanged() has to be called.
    void setTenantLoginName(qx::Value value) { m_tenantLoginName = std::move(value); }
    const qx::Value& userLoginName() const { return m_userLoginName; }
    void setUserLoginName(qx::Value value) { m_userLoginName = std::move(value); }
    const qx::Value& password() const { return m_password; }
    // An empty value simply replaces the earlier password; QXSessionState::setLogonCredentials()
    // relies on this for log-ons without one.
    void setPassword(qx::Value value) { m_password = std::move(value); }
    const qx::Value& ouName() const { return m_ouName; }
    void setOuName(qx::Value value) { m_ouName = std::move(value); }
    const qx::Value& rankName() const { return m_rankName; }
    void setRankName(qx::Value value) { m_rankName = std::move(value); }
    const qx::Value& currentPositionName() const { return m_currentPositionName; }
    // While this name or ouName is missing, QXSessionState::positionFolder() answers an empty
    // string.
    void setCurrentPositionName(qx::Value value) { m_currentPositionName = std::move(value); }
    const qx::Value& positionsArray() const { return m_positionsArray; }
    void setPositionsArray(qx::Value value) { m_positionsArray = std::move(value); }
    const qx::Value& positionId() const { return m_positionId; }
    void setPositionId(qx::Value value) { m_positionId = std::move(value); }
    const qx::Value& positionDuty() const { return m_positionDuty; }
    void setPositionDuty(qx::Value value) { m_positionDuty = std::move(value); }
    const qx::Value& GISProvider() const { return m_GISProvider; }
    void setGISProvider(qx::Value value) { m_GISProvider = std::move(value); }
    bool isRememberMe() const { return m_isRememberMe; }
    void setIsRememberMe(bool value) { m_isRememberMe = value; }
    bool isAutoLogon() const { return m_isAutoLogon; }
    void setIsAutoLogon(bool value) { m_isAutoLogon = value; }
    const qx::Value& tenantId() const { return m_tenantId; }
    void setTenantId(qx::Value value) { m_tenantId = std::move(value); }
    const qx::Value& userId() const { return m_userId; }
    void setUserId(qx::Value value) { m_userId = std::move(value); }

    const QXModelFieldTable& fieldTable() const override;

private:
    qx::Value m_userRealName;
    qx::Value m_gender;
    qx::Value m_tenantRealName;
    qx::Value m_tenantLoginName;
    qx::Value m_userLoginName;
    qx::Value m_password;
    qx::Value m_ouName;
    qx::Value m_rankName;
    qx::Value m_currentPositionName;
    qx::Value m_positionsArray;
    qx::Value m_positionId;
    qx::Value m_positionDuty;
    qx::Value m_GISProvider;
    // The flags cannot tell "not set" from "no": both read as false, whereas a Value field that
    // was never set stays empty.
    bool m_isRememberMe { false };
    bool m_isAutoLogon { false };
    qx::Value m_tenantId;
    qx::Value m_userId;
};
