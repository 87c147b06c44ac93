#pragma once

#include "form/model/QXListPager.h"
#include "form/model/QXLostSave.h"
#include "form/model/QXLostSaveLookup.h"
#include "form/model/QXSaveMode.h"
#include "net/QXOutcome.h"
#include "platform/base/Value.h"
#include "workflow/WorkflowActionCode.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QXRoleActionModel;
class QXWFDataInstanceModel;
class QXWFListCellModel;
class QXWFTplModel;

// The model and server access of one workflow template's instance list and of one workflow
// instance: the node list, list pages, searches and deletion; loading an instance with its data
// objects in display order, its template and the rights of every node; the approval history; and
// saving, submitting and carrying out every workflow action with the request formats the server
// expects. The screens never talk to the server about workflows themselves.
//
// Main thread only; the completions run there. Every operation reaches its completion with its
// outcome: success; the server's message after a refusal; a transport failure; or a plain failure
// when the operation refuses its input without sending anything. The instance list is a
// QXListPager of list records.
//
// An action whose answer was lost may have been carried out. Before its completion runs, the
// instance is read again (its records, its history, its row as the lists show it, and the list that
// holds it), and the completion hears what that reading found: where the instance stands now, and
// whether the history holds this user's own step of the action at the node it was sent from, taken
// there last, while the instance no longer stands where the action could be taken. Until such a
// reading has found the step, or another action went through, the action stays the one whose
// outcome is unknown: a later action on the instance that the server refuses reads the instance in
// the same way, since the lost action having been carried out is what refuses it.
class QXWFDataProcessor : public std::enable_shared_from_this<QXWFDataProcessor> {
public:
    using WFFinishedBlock = std::function<void(const QXOutcome& outcome)>;
    // What the instance showed when it was read again after an action's answer was lost, or after
    // a refusal that came while such an action's outcome was unknown.
    struct InstanceReading {
        // The instance as the lists show it to this user now; none where it was not read or the
        // lists did not hold it.
        std::shared_ptr<QXWFListCellModel> standing;
        // The action whose outcome was unknown, where the history shows it carried out by this user.
        std::optional<WorkflowActionCode> ownStepTaken;
    };
    // How an action ended: the outcome of the request, and what a reading of the instance found
    // (empty where the instance was not read again).
    using WFActionFinishedBlock = std::function<void(const QXOutcome& outcome, const InstanceReading& reading)>;
    using ListItems = std::vector<std::shared_ptr<QXWFListCellModel>>;
    using DataInstances = std::vector<std::shared_ptr<QXWFDataInstanceModel>>;

    static constexpr int64_t listPageSize = 15;
    using ListPager = QXListPager<std::vector<std::shared_ptr<QXWFListCellModel>>>;

    QXWFDataProcessor();
    ~QXWFDataProcessor();
    static std::shared_ptr<QXWFDataProcessor> create() { return std::make_shared<QXWFDataProcessor>(); }

    // Lists (QXWFDataProcessor.cpp).
    // The first load of a list screen: the node list, then the first page.
    void loadWFInstanceListDataWithFinishedBlock(WFFinishedBlock);
    void reloadWFInstanceListDataWithFinishedBlock(WFFinishedBlock);
    void appendWFInstanceListDataWithFinishedBlock(WFFinishedBlock);
    // All rows matching the conditions (an array of {"id", "value1", "value2"}) at once.
    void searchWFInstanceListDataWithQueryKeys(const qx::Value& queryKeys, WFFinishedBlock);
    // The ids joined by "|".
    void deleteWFInstanceListDataWithIds(const qx::Value& ids, WFFinishedBlock);
    void loadWFListDataWithQuerykey(const qx::Value& queryKeys, WFFinishedBlock);
    void deleteWFListDataWithIds(const qx::Value& ids, WFFinishedBlock);
    void getWFNodeListWithFinishedBlock(WFFinishedBlock);
    ListItems getWFListDataWithArry(const qx::Value& rows) const;

    // One instance (QXWFDataProcessorLoad.cpp).
    void loadWFDataWithFinishedBlock(WFFinishedBlock);
    void getWFRunResultWithFinishedBlock(WFFinishedBlock);
    // Collects the main form's changes for a submission, after the required-field check.
    bool checkDataPrepared();
    void downloadWFTemplateWithFinishedBlock(WFFinishedBlock);
    // A fresh load (after a save) updates the records already held and stops there.
    void getWFDataInstancesForFresh(bool fresh, WFFinishedBlock);
    void packageWFData();

    // Saves, submissions and actions (QXWFDataProcessorSave.cpp).
    // Whether a write keeps the instance where it is or sends it on.
    using SaveMode = QXSaveMode;
    // "saveWorkflowInstance". After a new instance's save or submission whose answer was lost, the
    // next write first finds out what became of it, by the rule the form's records are looked for by
    // (QXLostSaveLookup): among the template's newest instances, one that this user started, that did
    // not exist before the lost write went out (by its createTime against the server's clock, the
    // list loaded before, the instances this processor started), that bears the title sent and whose
    // main form record holds the values sent, compared as values. Where one does, the processor
    // becomes that instance, as after a write that succeeded, and sends nothing when the lost write
    // was a submission (the instance has moved on) or the same save, or the write as an update of
    // that instance; where none does, the instance is started once; where it cannot be told (two
    // hold it, the one that does may have existed before, a question was refused), nothing is sent
    // unless the user, asked, chooses to send again; a question that failed ends the write with its
    // outcome, and the next one looks again.
    void saveWFWithStatus(SaveMode, bool isImportant, bool isUrgent, WFFinishedBlock);
    // Whether a new instance's write went out and lost its answer: the next write looks for it first.
    bool awaitsLostInstance() const { return m_lostInstance.has_value(); }
    // Whether a submission through this processor has sent the open instance on from its start: one
    // that succeeded, or a lost one that a later write (a 暂存 among them) found stored. Its
    // initiator can no longer save it. A load of an instance starts afresh.
    bool instanceSubmitted() const { return m_instanceSubmitted; }
    // The mode of the last save or submission, when its answer was lost and no form of the instance
    // has been changed since: the forms hold what it sent, which the server may have stored. None
    // once a later write went out, a write succeeded or an instance was loaded.
    std::optional<SaveMode> unknownWriteOfShownEdits() const;
    // "saveAndUpdateWFStatus" with the action code as decimal text, the memo and the `actorList` text.
    void updateWFStatusWithActionResult(const std::string& actionResult, const std::string& memoString,
        const qx::Value& nextActors, WFActionFinishedBlock);
    void updateWFStatusWithActionResult(const std::string& actionResult, const std::string& memoString,
        const qx::Value& nextActors, WFFinishedBlock);
    // "splitAndUpdateWFStatus", with the `splitFormData` text as well.
    void splitAndUpdateWFStatusWithActionResult(const std::string& actionResult, const std::string& memoString,
        const qx::Value& splitDatas, const qx::Value& nextActors, WFActionFinishedBlock);
    void splitAndUpdateWFStatusWithActionResult(const std::string& actionResult, const std::string& memoString,
        const qx::Value& splitDatas, const qx::Value& nextActors, WFFinishedBlock);
    // Whether an action on the open instance lost its answer and no reading has found it since.
    bool awaitsLostAction() const { return m_lostAction.has_value(); }
    // The `jsonForms` text; refreshes `modifiedFormData`.
    std::string getModifiedJsonFormsWithStatus(SaveMode);
    // The `wfDataObjectInstance` text; changes nothing.
    std::string getModifiedWFDataObjectInstance() const;

    // State.
    const qx::Value& WFTplId() const { return m_WFTplId; }
    void setWFTplId(qx::Value value) { m_WFTplId = std::move(value); }
    const qx::Value& defaultQueryKey() const { return m_defaultQueryKey; }
    void setDefaultQueryKey(qx::Value value) { m_defaultQueryKey = std::move(value); }
    const std::shared_ptr<QXRoleActionModel>& roleActionModel() const { return m_roleActionModel; }
    int64_t listTotalNum() const;
    int64_t listDataCount() const;
    // Whether the list offers more pages: fewer items are held than the server has.
    bool hasMoreListPages() const { return listPager().hasMorePages(); }
    const ListItems& listModelArray() const;
    // Cleaned node name to node id.
    const qx::Value& nodeListDic() const { return m_nodeListDic; }
    const ListItems& listSearchResultArray() const;
    // Takes deleted items out of the search results a list screen still shows.
    void removeFromListSearchResultArray(const ListItems& items);
    const qx::Value& wfInstanceId() const { return m_wfInstanceId; }
    void setWfInstanceId(qx::Value value) { m_wfInstanceId = std::move(value); }
    const qx::Value& currentNodeId() const { return m_currentNodeId; }
    void setCurrentNodeId(qx::Value value) { m_currentNodeId = std::move(value); }
    const qx::Value& wfTitle() const { return m_wfTitle; }
    void setWfTitle(qx::Value value) { m_wfTitle = std::move(value); }
    const std::shared_ptr<QXWFTplModel>& wfTplModel() const { return m_wfTplModel; }
    // The template answer with every backslash doubled, as it was handed to the chart page.
    const std::string& wfTplData() const { return m_wfTplData; }
    // The template answer as received; the chart view escapes it itself.
    const std::string& wfTplText() const { return m_wfTplText; }
    const std::shared_ptr<QXRoleActionModel>& currentNodeRoleActionModel() const { return m_currentNodeRoleActionModel; }
    void setCurrentNodeRoleActionModel(std::shared_ptr<QXRoleActionModel> model) { m_currentNodeRoleActionModel = std::move(model); }
    const std::shared_ptr<QXWFDataInstanceModel>& mainFormDataInstance() const { return m_mainFormDataInstance; }
    // Main form, other forms, documents, reports.
    const DataInstances& dataInstanceObjs() const { return m_dataInstanceObjs; }
    const qx::Value& wfRunHistory() const { return m_wfRunHistory; }
    // Form or report template id to the warning for a data object still without record or query.
    qx::Value& unSetedDataObjectDic() { return m_unSetedDataObjectDic; }
    const qx::Value& unSetedDataObjectDic() const { return m_unSetedDataObjectDic; }
    // WFDataTplId to the data object.
    std::map<std::string, std::shared_ptr<QXWFDataInstanceModel>>& dataInstanceDic() { return m_dataInstanceDic; }
    // Node id to the rights of the node.
    std::map<std::string, std::shared_ptr<QXRoleActionModel>>& nodeRoleActionDic() { return m_nodeRoleActionDic; }
    bool haveLoadList() const { return m_haveLoadList; }
    void setHaveLoadList(bool value) { m_haveLoadList = value; }
    const qx::Value& modifiedFormData() const { return m_modifiedFormData; }
    void setModifiedFormData(qx::Value value) { m_modifiedFormData = std::move(value); }

private:
    void sendWriting(const qx::Value& params, std::function<void(const qx::Value& data)> succeeded, WFFinishedBlock);
    // After a successful write: the first page again for a processor that lists, else YES.
    void finishWrite(const WFFinishedBlock&);
    // After a write whose answer was lost: the open instance's records and history, then the list,
    // read again.
    void refreshAfterLostWrite(std::function<void()> done);
    std::string requestTitle() const;
    ListPager& listPager() const;
    // What a "saveWorkflowInstance" that the server took does next, with the instance id it gave.
    void endSavedWF(bool isSubmit, const qx::Value& savedId, WFFinishedBlock);
    // The look-up's questions: the template's newest instances, and an instance's main form values.
    QXLostSaveLookup::ReadRows listRowsForLookup();
    QXLostSaveLookup::ReadValues mainFormValuesForLookup();
    // An instance this processor started, which a later new instance's lost write is never taken for.
    void rememberStartedInstance(const qx::Value& instanceId);
    static constexpr size_t startedInstancesKept = 32;
    // An action sent on the open instance: the instance, its code, the node it was sent from, its
    // memo and the title it gave the instance.
    struct SentAction {
        qx::Value instanceId;
        WorkflowActionCode code;
        qx::Value nodeId;
        std::string memo;
        std::string title;
    };
    // Sends the action; knownCode is whether the action's code is one the reading can look for.
    void sendAction(const qx::Value& params, SentAction, bool knownCode, WFActionFinishedBlock);
    // Reads the open instance again after the answer of the action was lost (or a later action was
    // refused): its records, its history and its row, then the list; answers what it found.
    void readAfterLostAction(const SentAction&, std::function<void(const InstanceReading&)> done);
    // The open instance's row as the lists show it to this user: looked for among the instances
    // bearing the title, then, should it not be there, the title the processor was opened with.
    void readInstanceStanding(const std::string& title, std::function<void(const QXOutcome&, std::shared_ptr<QXWFListCellModel>)> done);
    // Whether the history shows the action carried out by this user: the last step at its node is
    // the user's, with its code and its memo, and the instance no longer stands where it could be
    // taken.
    static bool ownStepTaken(const SentAction&, const qx::Value& history, const QXWFListCellModel& standing);

    qx::Value m_WFTplId;
    qx::Value m_defaultQueryKey;
    std::shared_ptr<QXRoleActionModel> m_roleActionModel;
    std::shared_ptr<ListPager> m_listPager;
    qx::Value m_nodeListDic { qx::Value::dictionary() };
    qx::Value m_wfInstanceId;
    qx::Value m_currentNodeId;
    qx::Value m_wfTitle;
    std::shared_ptr<QXWFTplModel> m_wfTplModel;
    std::string m_wfTplData;
    std::string m_wfTplText;
    std::shared_ptr<QXRoleActionModel> m_currentNodeRoleActionModel;
    std::shared_ptr<QXWFDataInstanceModel> m_mainFormDataInstance;
    DataInstances m_dataInstanceObjs;
    qx::Value m_wfRunHistory;
    qx::Value m_unSetedDataObjectDic;
    std::map<std::string, std::shared_ptr<QXWFDataInstanceModel>> m_dataInstanceDic;
    std::map<std::string, std::shared_ptr<QXRoleActionModel>> m_nodeRoleActionDic;
    bool m_haveLoadList { false };
    qx::Value m_modifiedFormData;
    std::optional<QXLostSave> m_lostInstance;
    std::optional<SentAction> m_lostAction;
    std::vector<std::string> m_startedInstanceIds;
    bool m_instanceSubmitted { false };
    // A save or submission whose answer was lost: its mode, and the forms' edits when it ended.
    struct UnknownWrite {
        SaveMode mode;
        uint64_t edits;
    };
    std::optional<UnknownWrite> m_unknownWrite;
    // The changes of the instance's forms so far (QXFormDataProcessor::edits).
    uint64_t formEdits() const;
};
