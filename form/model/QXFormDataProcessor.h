#pragma once

#include "form/model/QXConditionFields.h"
#include "form/model/QXFormFieldMap.h"
#include "form/model/QXListPager.h"
#include "form/model/QXSaveMode.h"
#include "form/model/QXSubFormRecord.h"
#include "platform/base/Signal.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QXFormDataCellModel;
class QXFormDataGroupModel;
class QXFormFieldCellModel;
struct QXFormBuild;
class QXFormTemplateModel;
class QXRoleActionModel;

// The model and controller of one form template and its instances: it gets the template from the
// device cache or the server, packages its field definitions into field models grouped for display,
// loads, saves and submits instances, and pages, searches and deletes the template's instances.
//
// Packaging a template and filling the values of the first load run on the global queue, into models
// that nothing else can reach yet (QXFormBuild); the processor takes them over on the main queue in one
// step, and only then do their observers hear anything and their rule work and redraws start. From
// then on every change of the models runs on the main queue, the one executor of the form, and the
// server's answers arrive there. A later fill of the shown form (a reload, values copied from another
// instance, the refresh after a save) builds the lines of its list cells, its dear part, apart from
// the form on the global queue, and then sets the values and adopts those lines on the main queue in
// one task; a fill started meanwhile overtakes it: the earlier one is dropped unapplied, and its
// completion hears the outcome of the later one. The completions take the outcome (a save's also the
// server's answer, the instance id) and run on the main queue; every load and save reaches its
// completion, with a failed outcome when it fails, on the background queue too.
//
// The instance list is a QXListPager of the server's row dictionaries.
class QXFormDataProcessor : public std::enable_shared_from_this<QXFormDataProcessor> {
public:
    using FinishedBlock = std::function<void(const QXOutcome& outcome)>;
    // A save's completion also gets the server's answer on success: the saved instance's id.
    using SaveFinishedBlock = std::function<void(const QXOutcome& outcome, const qx::Value& answer)>;
    using ListPager = QXListPager<qx::Value>;
    using TemplateBlock = std::function<void(const std::shared_ptr<QXFormTemplateModel>&)>;
    using Groups = std::vector<std::shared_ptr<QXFormDataGroupModel>>;

    static constexpr int64_t listPageSize = ListPager::pageSize;

    QXFormDataProcessor();
    ~QXFormDataProcessor();
    static std::shared_ptr<QXFormDataProcessor> create() { return std::make_shared<QXFormDataProcessor>(); }

    // Template download, cache and packaging.
    void getFormTemplateWithDoneBlock(TemplateBlock);
    void downloadFormTemplateWithFinishedBlock(FinishedBlock);
    void packageFormTemplateWithFinishedBlock(FinishedBlock);
    // Packages the template on the calling queue into the processor and gives the groups it made; a
    // hook point of that name (a hook that throws fails the load).
    Groups packageFields();
    // The cache file of the template: Documents/<tenant>/FormTemplate/<template id>, each outside text
    // made one safe path component. Empty while no user is logged on or there is no template id.
    std::string templateCachePath() const;

    // Instance load.
    void loadFormDataWithFinishedBlock(FinishedBlock);
    void refreshDataWithFormInstanceId(const qx::Value& instanceId, FinishedBlock);
    void refreshDataWithFormInstanceId(const qx::Value& instanceId, const qx::Value& status, FinishedBlock);
    // Fills the values; the filling itself is a hook point of that name (a hook that throws fails the
    // load). The first load fills its models before they are published, on the global queue; a later
    // fill builds the lines of its list cells there, and the hook runs around that work.
    void fillValueToFieldsWithData(const qx::Value& data, bool isMarkModify, const qx::Value& status, FinishedBlock);
    // Resets every field and applies the defaults, then tells the listeners of defaultAutoFillDone.
    void checkDefautAutoFill();
    // Heard after the defaults of a newly loaded form are in place: a report that creates a form from
    // picked rows fills the new form's list field then.
    [[nodiscard]] qx::Subscription observeDefaultAutoFill(std::function<void()> listener) { return m_defaultAutoFillDone.subscribe(std::move(listener)); }
    void checkApperance();
    qx::Value formTitle() const;

    // Save and submit.
    using SaveMode = QXSaveMode;
    // The form data of the edited fields, or none when the submit check fails (after its alert).
    qx::Value getModifiedDataForStatus(SaveMode);
    // Collects the edited fields (the submit check included) and sends them. The block is always
    // called once: with the answer, with the failure, or stopped by the check when the check alerted
    // and nothing was sent (so a caller never runs the check itself first, which would alert twice).
    void saveFormDataWithStatus(SaveMode, bool refreshWhenSaveDone, SaveFinishedBlock);
    // Reads the instance again and fills only the fields the user has not changed: what the server
    // holds after a save whose answer was lost, without losing the edits a second save would send.
    void refreshUneditedFieldsWithFormInstanceId(const qx::Value& instanceId, FinishedBlock);
    // Fills the list field of the sub-form from picked report lines: anything with Id() and
    // valueForCaptionDic().
    template<typename Line>
    void fillReportDataToListFiled(const qx::Value& listFieldDataSource, const std::vector<std::shared_ptr<Line>>& pickedReportData,
        const qx::Value& reportTplId)
    {
        std::vector<std::pair<qx::Value, qx::Value>> lines;
        for (auto& line : pickedReportData)
            lines.emplace_back(line->Id(), line->valueForCaptionDic());
        fillReportLines(listFieldDataSource, lines, reportTplId);
    }
    // The picked lines as (line id, values by column caption).
    void fillReportLines(const qx::Value& listFieldDataSource, const std::vector<std::pair<qx::Value, qx::Value>>& lines,
        const qx::Value& reportTplId);
    void deleteReportTempFolderItems();

    // Instance list.
    void loadFormInstanceListDataWithFinishedBlock(FinishedBlock);
    void reloadFormInstanceListDataWithFinishedBlock(FinishedBlock);
    void appendFormInstanceListDataWithFinishedBlock(FinishedBlock);
    void searchFormInstanceListDataWithQueryKeys(const qx::Value& queryKeys, FinishedBlock);
    void deleteFormInstanceListDataWithIds(const qx::Value& ids, FinishedBlock);
    void loadFormListDataWithQuerykey(const qx::Value& queryKeys, FinishedBlock);
    void deleteListFormDataWithIds(const qx::Value& ids, FinishedBlock);
    qx::Value getFormListDataWithArry(const qx::Value& rows) const;

    // State.
    bool isModify() const { return m_isModify; }
    void setIsModify(bool value) { m_isModify = value; }
    bool haveLoadList() const { return m_haveLoadList; }
    void setHaveLoadList(bool value) { m_haveLoadList = value; }
    const qx::Value& formTplId() const { return m_formTplId; }
    void setFormTplId(qx::Value value) { m_formTplId = std::move(value); }
    const qx::Value& defaultQueryKey() const { return m_defaultQueryKey; }
    void setDefaultQueryKey(qx::Value value) { m_defaultQueryKey = std::move(value); }
    const std::shared_ptr<QXRoleActionModel>& tplRoleActionModel() const { return m_tplRoleActionModel; }
    int64_t listTotalNum() const;
    int64_t listDataCount() const;
    // Whether the list offers more pages: fewer rows are held than the server has.
    bool hasMoreListPages() const { return listPager().hasMorePages(); }
    // The rows of the list and of the last search, each the dictionary the server sent; the list
    // screens make their row records from them.
    const qx::Value& listModelArray() const;
    const qx::Value& listSearchResultArray() const;
    // The advanced query's prepared fields, empty until a query screen fills them; shared with it.
    const std::shared_ptr<QXConditionFields>& conditionFieldsDic() const { return m_conditionFieldsDic; }
    const qx::Value& formInstanceId() const { return m_formInstanceId; }
    void setFormInstanceId(qx::Value value) { m_formInstanceId = std::move(value); }
    const std::shared_ptr<QXRoleActionModel>& objRoleActionModel() const { return m_objRoleActionModel; }
    void setObjRoleActionModel(std::shared_ptr<QXRoleActionModel> value) { m_objRoleActionModel = std::move(value); }
    const std::shared_ptr<QXFormTemplateModel>& templateModel() const { return m_templateModel; }
    void setTemplateModel(std::shared_ptr<QXFormTemplateModel> value) { m_templateModel = std::move(value); }
    const Groups& packagedFields() const { return m_packagedFields; }
    const QXFormFieldMapPointer& formDicWithFieldId() const { return m_formDicWithFieldId; }
    const QXFormFieldMapPointer& formDicWithFieldName() const { return m_formDicWithFieldName; }
    const QXFormFieldMapPointer& formDicWithFieldCaption() const { return m_formDicWithFieldCaption; }
    const std::vector<std::shared_ptr<QXFormFieldCellModel>>& reportDataPickerFields() const { return m_reportDataPickerFields; }
    const QXFormFieldMap& listFields() const { return m_listFields; }
    // The field registered under the id, or none.
    std::shared_ptr<QXFormFieldCellModel> fieldWithId(const std::string&) const;

private:
    void applyDefaultAutoFill();
    // After a save whose answer was lost: the open instance, then the list, read again.
    void refreshAfterLostSave(std::function<void()> done);
    void continueAfterPackaging(const FinishedBlock&);
    void continueAfterPackaging(const std::shared_ptr<QXFormBuild>&, const FinishedBlock&);
    // Packaging into a build, on whatever queue runs it; reads nothing of the processor.
    static void packageInto(QXFormBuild&, const std::weak_ptr<QXFormDataProcessor>&);
    static void wireMainField(QXFormBuild&, const std::shared_ptr<QXFormFieldCellModel>&);
    // Takes the build's models over, on the main queue, and lets their held work go.
    void publishBuild(QXFormBuild&);
    struct FillContext;
    struct LaterFill;
    static std::shared_ptr<QXFormFieldCellModel> fieldForCell(const QXFormFieldMapPointer& byId, const QXFormFieldMapPointer& byName, const std::string& key);
    // The flags, the instance id and the rights that a loaded cell gives its field.
    static void applyCellState(QXFormFieldCellModel&, const QXFormDataCellModel&, bool isMarkModify, const FillContext&);
    // Fills the values; a list cell takes the lines built apart for it, when there are some.
    static void fillFields(const QXFormFieldMapPointer& byId, const QXFormFieldMapPointer& byName, const Groups&, const qx::Value& data,
        bool isMarkModify, const FillContext&, std::vector<std::shared_ptr<QXFormFieldCellModel>>& attachmentFields,
        QXFormBuild* linesBuiltApart = nullptr);
    void fillShownForm(const qx::Value& data, bool isMarkModify, const FillContext&, FinishedBlock);
    static void checkApperance(const Groups&);
    static void askForAttachmentLists(const std::vector<std::shared_ptr<QXFormFieldCellModel>>&);
    std::shared_ptr<ListPager> makeListPager();
    ListPager& listPager() const;
    bool formU() const;

    bool m_isModify { false };
    bool m_haveLoadList { false };
    qx::Value m_formTplId;
    qx::Value m_defaultQueryKey;
    std::shared_ptr<QXRoleActionModel> m_tplRoleActionModel;
    std::shared_ptr<ListPager> m_listPager;
    std::shared_ptr<QXConditionFields> m_conditionFieldsDic { std::make_shared<QXConditionFields>() };
    qx::Value m_formInstanceId;
    std::shared_ptr<QXRoleActionModel> m_objRoleActionModel;
    std::shared_ptr<QXFormTemplateModel> m_templateModel;
    Groups m_packagedFields;
    QXFormFieldMapPointer m_formDicWithFieldId { std::make_shared<QXFormFieldMap>() };
    QXFormFieldMapPointer m_formDicWithFieldName { std::make_shared<QXFormFieldMap>() };
    QXFormFieldMapPointer m_formDicWithFieldCaption { std::make_shared<QXFormFieldMap>() };
    std::vector<std::shared_ptr<QXFormFieldCellModel>> m_reportDataPickerFields;
    QXFormFieldMap m_listFields;
    std::map<std::string, std::shared_ptr<QXSubFormRecord>> m_subForms;
    // Packaged models waiting off the main queue for the instance's values.
    std::shared_ptr<QXFormBuild> m_pendingBuild;
    // The latest fill of the shown form while its lines are built; an earlier one is dropped.
    std::shared_ptr<LaterFill> m_laterFill;
    qx::Signal<> m_defaultAutoFillDone;
};
