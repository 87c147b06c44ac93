#include "foundation/QXBaseModel.h"
#include "net/QXClientConfigDataModel.h"
#include "net/QXDataService.h"
#include "net/QXNetDataModel.h"
#include "net/QXRoleActionModel.h"
#include "net/QXUserModel.h"
#include "platform/base/Value.h"

#include <cstdlib>

namespace {

// A record filled from a dictionary lists its fields; filling a second record from that list must
// give the same list back.
template<typename Record>
void roundTrip(const qx::Value& dic)
{
    auto record = QXBaseModel::modelWithDicData<Record>(dic);
    qx::Value listed = record->dictionary();
    auto again = QXBaseModel::modelWithDicData<Record>(listed);
    if (again->dictionary() != listed)
        std::abort();
}

} // namespace

// Server answers become records: any JSON must fill the envelope, user, rights and configuration
// records, and a level of menu items, without failing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qx::Value answer = qx::Value::fromJSON(std::string_view(reinterpret_cast<const char*>(data), size));
    auto envelope = QXBaseModel::modelWithDicData<QXNetDataModel>(answer);
    qx::Value dto = answer.get("dto");
    roundTrip<QXUserModel>(dto.isDictionary() ? dto : answer);
    roundTrip<QXRoleActionModel>(dto.isDictionary() ? dto : answer);
    (void)envelope->dictionary();
    for (auto& item : answer.get("dto").get("data").get("ConfigData").items())
        (void)QXBaseModel::modelWithDicData<QXClientConfigDataModel>(item)->formDatasWithInstanceId();
    (void)QXDataService::getMenuListDataWithArray(envelope->data());
    return 0;
}
