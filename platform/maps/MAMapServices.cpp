/*
 * Holds the process-wide AMap settings object and logs each key in the call log before storing it.
 */
#include "platform/maps/MAMapServices.h"

#include "platform/maps/MapKitCallLog.h"

MAMapServices& MAMapServices::sharedServices()
{
    static MAMapServices services;
    return services;
}

void MAMapServices::setApiKey(const std::string& key)
{
    qx::MapKitCallLog::shared().record("MAMapServices setApiKey " + key);
    m_apiKey = key;
}
