#include "platform/base/UnicodeServices.h"

#include "platform/runtime/SharedModule.h"

namespace qx {

namespace {

    constexpr const char* icuModuleName = "qx_icu";

} // namespace

UnicodeServices* UnicodeServices::shared()
{
    // Loaded once, by whichever thread first needs it; a module that cannot be loaded is not tried
    // again (SharedModule has written why).
    static UnicodeServices* services = [] () -> UnicodeServices* {
        auto* module = SharedModule::load(icuModuleName);
        auto entry = module ? module->function<UnicodeServices* (*)()>("qx_icu_services") : nullptr;
        return entry ? entry() : nullptr;
    }();
    return services;
}

bool UnicodeServices::isLoaded()
{
    return SharedModule::isLoaded(icuModuleName);
}

} // namespace qx
