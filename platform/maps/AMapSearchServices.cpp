/*
 * Keeps one process-wide settings object, built on first use, and logs each key before storing it
 * unchanged.
 */
#include "platform/maps/AMapSearchServices.h"

#include "platform/maps/MapKitCallLog.h"

AMapSearchServices& AMapSearchServices::sharedServices()
{
    static AMapSearchServices services;
    return services;
}

void AMapSearchServices::setApiKey(const std::string& key)
{
    qx::MapKitCallLog::shared().record("AMapSearchServices setApiKey " + key);
    m_apiKey = key;
}
