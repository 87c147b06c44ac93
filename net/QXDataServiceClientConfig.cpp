#include "net/QXDataService.h"

#include "foundation/QXCommonUtil.h"
#include "net/QXClientConfigDataModel.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"

#include <algorithm>
#include <map>
#include <mutex>

using qx::Value;

namespace {

// One loaded configuration: its items under their names and template ids, or nothing when the
// server had no data for the name. An entry is never changed once stored; a new answer replaces it.
struct ConfigEntry {
    bool isNull { false };
    std::map<std::string, std::shared_ptr<QXClientConfigDataModel>> items;
};

using ConfigCache = std::map<std::string, std::shared_ptr<const ConfigEntry>>;

// The attendance screens read the cache on a background queue while answers replace entries on the
// main queue, so every access holds the lock, and readers take the entry's pointer out with them.
std::mutex s_cacheMutex;
std::optional<ConfigCache> s_cache;

std::shared_ptr<const ConfigEntry> cachedEntry(const std::string& name)
{
    std::lock_guard lock(s_cacheMutex);
    if (!s_cache)
        return nullptr;
    auto it = s_cache->find(name);
    return it == s_cache->end() ? nullptr : it->second;
}

void storeEntry(const std::string& name, std::shared_ptr<const ConfigEntry> entry)
{
    std::lock_guard lock(s_cacheMutex);
    if (!s_cache)
        s_cache.emplace();
    (*s_cache)[name] = std::move(entry);
}

std::shared_ptr<const ConfigEntry> entryFromData(const Value& data, const QXDataService::RecordFactory& templateFactory)
{
    auto entry = std::make_shared<ConfigEntry>();
    for (auto& itemDic : data.get("ConfigData").items()) {
        auto item = QXBaseModel::modelWithDicData<QXClientConfigDataModel>(itemDic);
        // An item that lacks its name or its template id could only be stored under an empty key.
        if (!QXCommonUtil::checkNotNull(item->configItemName()) || !QXCommonUtil::checkNotNull(item->formTplId()))
            continue;
        std::string itemName = item->configItemName().stringValue();
        if (itemName.find('#') != std::string::npos && templateFactory) {
            item->setFormTplRecord(templateFactory(item->formTplData()));
            item->setFormTplData(Value());
        }
        entry->items[itemName] = item;
        entry->items[item->formTplId().stringValue()] = item;
    }
    return entry;
}

QXDataService::RecordFactory& templateFactoryForConfigs()
{
    static QXDataService::RecordFactory factory;
    return factory;
}

} // namespace

void QXDataService::setFormTemplateFactory(RecordFactory factory)
{
    templateFactoryForConfigs() = std::move(factory);
}

void QXDataService::createClientConfigCache()
{
    std::lock_guard lock(s_cacheMutex);
    if (!s_cache)
        s_cache.emplace();
}

void QXDataService::resetClientConfigCache()
{
    std::lock_guard lock(s_cacheMutex);
    s_cache.reset();
}

void QXDataService::getClientConfigWithFunctionName(const std::string& functionName, std::function<void(const QXOutcome&)> finished)
{
    QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::sessionDataEndpoint(),
        Value::dictionary({ { "action", "getFullClientConfigByNameInCaptionValue" }, { "configName", functionName } }),
        [functionName, finished](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            // A failed request stores nothing: the configuration is not known to be absent, and the
            // entry read before, if any, stays.
            if (outcome.success()) {
                const Value& data = answer.envelope->data();
                if (!QXCommonUtil::checkNotNull(data)) {
                    auto nothing = std::make_shared<ConfigEntry>();
                    nothing->isNull = true;
                    storeEntry(functionName, std::move(nothing));
                } else
                    storeEntry(functionName, entryFromData(data, templateFactoryForConfigs()));
            }
            if (finished)
                finished(outcome);
        });
}

QXDataService::ClientConfigLookup QXDataService::getClientConfigInstancesWithFunctionName(const std::string& functionName,
    const Value& configItemName, const Value& configFormTplId, const Value& configInstanceId, const Value& options)
{
    auto entry = cachedEntry(functionName);
    if (entry && entry->isNull)
        return { nullptr, Value::null() };

    std::shared_ptr<QXClientConfigDataModel> item;
    if (entry) {
        auto it = entry->items.find(configItemName.stringValue());
        if (it == entry->items.end() || !QXCommonUtil::checkNotNull(configItemName))
            it = entry->items.find(configFormTplId.stringValue());
        if (it != entry->items.end())
            item = it->second;
    }

    if (QXCommonUtil::checkNotNull(configInstanceId)) {
        Value record = item ? item->formDatasWithInstanceId().get(configInstanceId.stringValue()) : Value();
        return { nullptr, record.isNone() ? Value::null() : record };
    }
    if (configItemName.stringValue() == attendanceConfigName)
        return { nullptr, getRegisterConfigDatasWithClientConfigModel(item, options) };
    return { item, Value() };
}

Value QXDataService::getRegisterConfigDatasWithClientConfigModel(const std::shared_ptr<QXClientConfigDataModel>& item,
    const Value& options)
{
    if (!item || item->formDatas().empty())
        return Value::null();
    std::string scene = options.get("应用场景").stringValue();
    std::vector<Value> records;
    for (auto& record : item->formDatas().items()) {
        if (record.get("应用场景").stringValue() == scene)
            records.push_back(record);
    }
    // Rows that serve other channels only: nothing for this one yet, which the attendance screen
    // waits on, unlike a configuration without rows.
    if (records.empty())
        return Value();
    std::stable_sort(records.begin(), records.end(),
        [](const Value& a, const Value& b) { return a.get("序号").integerValue() < b.get("序号").integerValue(); });
    return Value::array(std::move(records));
}
