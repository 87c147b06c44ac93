#pragma once

#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXPassiveMessageModel.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class FormulaPlan;
class QXFormFieldCellModel;

// The rule state of one field model: the fields it drives, the fields that drive it, its bound
// formula, the coalescing state of the messages it receives and the observers it registered. All of
// it belongs to the main queue except the formula result cache, which the rule queue reads too.
struct QXFieldRules {
    using Message = std::shared_ptr<QXPassiveMessageModel>;

    QXFieldRules() = default;
    QXFieldRules(const QXFieldRules&) = delete;
    QXFieldRules& operator=(const QXFieldRules&) = delete;

    // Dependants, as entries {"Id": field id}, and whether the field drives any.
    qx::Value appearanceFields { qx::Value::array() };
    bool isPassiveAppearanceControllerField { false };
    bool isPassiveDataSourceControllerField { false };
    qx::Value autoFillFields { qx::Value::array() };
    bool isPassiveAutoFillControllerField { false };

    // One receiving slot per message kind: the id of the sender being handled and the messages
    // waiting for their coalescing timer, by sender id.
    struct Slot {
        std::optional<std::string> messageId;
        std::map<std::string, Message> pending;
    };
    Slot dataSource;
    Slot autoFillValue;
    Slot autoFillFormulation;
    Slot productProperty;
    Slot& slot(QXFieldRuleEngine::RuleSlot);

    // The formula, as written and as bound to field ids.
    qx::Value formulationWithFieldGroupNameAndCaption;
    qx::Value formulationAutoFillContrllersNameArray;
    qx::Value formulationWithFieldId;
    qx::Value formulationAutoFillFromValueControllersArray { qx::Value::array() };
    qx::Value formulationAutoFillFromSummaryControllersArray { qx::Value::array() };
    qx::Value formulationConditionDic;
    qx::Value complexFormulationControllers;

    // Formula results by the formula text with its values in place. The key holds the values, so
    // entries never go stale; the cache is emptied when it grows past its bound.
    std::mutex resultCacheLock;
    std::unordered_map<std::string, qx::Value> reuseFormulationResult;
    static constexpr size_t resultCacheLimit = 4096;

    // The bound formula made ready to evaluate: its text, the ids it reads (the values', then the
    // summaries') and its evaluation plan. A field computes its formula again and again with the same
    // binding, so this is made again only when the binding changes; the computations on the rule
    // queue share it, and it never changes once made.
    struct PreparedFormula {
        std::shared_ptr<const std::string> formula;
        std::vector<std::string> names;
        // The first of `names`: the ids of the values.
        std::shared_ptr<const std::vector<std::string>> valueIds;
        std::shared_ptr<const FormulaPlan> plan;
    };
    // Main queue only.
    std::shared_ptr<const PreparedFormula> preparedFormula;

    // The depth a message this field starts carries (see QXPassiveMessageModel::chainDepth).
    int sendDepth { 0 };

    // Observers by notification name, so that some can be given up later; they end with the rules.
    std::multimap<std::string, qx::Subscription> observers;
    void observe(const std::string& name, qx::NotificationCenter::Handler);
    void stopObserving(const std::string& name);
};
