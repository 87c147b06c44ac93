#pragma once

#include "form/model/QXFormFieldMap.h"
#include "form/model/QXFormInstanceList.h"
#include "form/model/QXFormTemplateStore.h"
#include "form/model/QXLostSave.h"
#include "form/model/QXLostSaveLookup.h"
#include "form/model/QXSaveMode.h"
#include "form/model/QXSubFormRecord.h"
#include "net/QXOutcome.h"
#include "platform/base/Signal.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QXFormDataCellModel;
class QXFormDataGroupModel;
class QXFormFieldCellModel;
struct QXFormBuild;
class QXFormTemplateModel;
class QXRoleActionModel;

// The model and controller of one form template and its instances: it has its template got and
// packaged into field models grouped for display (QXFormTemplateStore), loads, saves and submits
// instances, and holds the template's instance list (QXFormInstanceList), whose first page a save
// reads again once the list was loaded.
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
class QXFormDataProcessor : public std::enable_shared_from_this<QXFormDataProcessor> {
public:
    using FinishedBlock = std::function<void(const QXOutcome& outcome)>;
    // A save's completion also gets the server's answer on success: the saved instance's id.
    using SaveFinishedBlock = std::function<void(const QXOutcome& outcome, const qx::Value& answer)>;
    using Groups = std::vector<std::shared_ptr<QXFormDataGroupModel>>;

    QXFormDataProcessor();
    ~QXFormDataProcessor();
    static std::shared_ptr<QXFormDataProcessor> create() { return std::make_shared<QXFormDataProcessor>(); }

    // The template: its id (also the instance list's), the model, the cache and the packaging.
    const qx::Value& formTplId() const { return m_templateStore.formTplId(); }
    void setFormTplId(qx::Value value);
    QXFormTemplateStore& templateStore() { return m_templateStore; }
    const QXFormTemplateStore& templateStore() const { return m_templateStore; }
    // Packages the template on the calling queue into the processor and gives the groups it made; a
    // hook point of that name (a hook that throws fails the load).
    Groups packageFields();

    // The template's instances as the list screens page, search and delete them.
    QXFormInstanceList& instanceList() { return m_instanceList; }
    const QXFormInstanceList& instanceList() const { return m_instanceList; }

    // Instance load: the template is got and packaged first when the processor has no fields yet.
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
    // After a save of a new record whose answer was lost, the next save first finds out what became
    // of it (QXLostSaveLookup, the rule it shares with the workflow's instances): where the server
    // holds the record, the form becomes that record, as after a save that succeeded, and sends
    // nothing when nothing changed since, or its changes as an update of that record (a submission,
    // when the record was submitted); where it does not, the record is sent as new; where it cannot
    // be told, nothing is sent unless the user, asked, chooses to send again.
    void saveFormDataWithStatus(SaveMode, bool refreshWhenSaveDone, SaveFinishedBlock);
    // Whether a save of this new form went out and its answer was lost, so that the server may hold
    // the record: the next save looks for it first.
    bool awaitsLostRecord() const { return m_lostRecord.has_value(); }
    // The fields are about to hold another new record than the last one saved (a caller that stores
    // one record after another through the same loaded form, as the comment thread does its
    // messages): a lost save of the record before is not looked for by the next save. A load does
    // the same.
    void beginNewRecord()
    {
        m_lostRecord.reset();
        m_unknownSave.reset();
    }
    // The mode of the last save, when its answer was lost and nothing has been edited since: the
    // fields hold what it sent, which the server may have stored. None once a later save went out,
    // a save succeeded, a form was loaded, or a field was changed.
    std::optional<SaveMode> unknownSaveOfShownEdits() const;
    // What a save of this form data sends, field by field, as a lost save's look-up compares it with a
    // record's values (by field id; a number field's as numbers, a date field's as dates, a list
    // field's by the lines it created).
    std::vector<QXLostSave::SentValue> lostSaveValues(const qx::Value& formData) const;
    // A stored record's values by field id, as the look-up compares them.
    void readRecordValues(const qx::Value& instanceId, QXLostSaveLookup::ValuesDone);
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

    // State.
    bool isModify() const { return m_isModify; }
    void setIsModify(bool value) { m_isModify = value; }
    // How many times the fields have been changed so far (an edit, a fill of other values): a caller
    // that notes it can tell later whether anything was changed since.
    uint64_t edits() const { return m_edits; }
    const qx::Value& formInstanceId() const { return m_formInstanceId; }
    void setFormInstanceId(qx::Value value) { m_formInstanceId = std::move(value); }
    // Whether the fields hold what the open stored instance holds, as a save must find them: it
    // writes the edited fields over the stored record. Always so for a new form. While a stored
    // instance's values have not come (its load was refused or lost, or the fields show another
    // instance), its fields are read-only and no save or submit is sent, until its values are filled.
    bool holdsInstanceValues() const;
    const std::shared_ptr<QXRoleActionModel>& objRoleActionModel() const { return m_objRoleActionModel; }
    void setObjRoleActionModel(std::shared_ptr<QXRoleActionModel> value) { m_objRoleActionModel = std::move(value); }
    const Groups& packagedFields() const { return m_packagedFields; }
    const QXFormFieldMapPointer& formDicWithFieldId() const { return m_formDicWithFieldId; }
    const QXFormFieldMapPointer& formDicWithFieldName() const { return m_formDicWithFieldName; }
    const QXFormFieldMapPointer& formDicWithFieldCaption() const { return m_formDicWithFieldCaption; }
    const std::vector<std::shared_ptr<QXFormFieldCellModel>>& reportDataPickerFields() const { return m_reportDataPickerFields; }
    const QXFormFieldMap& listFields() const { return m_listFields; }
    // The field registered under the id, or none.
    std::shared_ptr<QXFormFieldCellModel> fieldWithId(const std::string&) const;

private:
    // The template from the store, got first when it has none, then packaged.
    void downloadFormTemplateWithFinishedBlock(FinishedBlock);
    // Packages the template on the global queue, then fills or publishes it.
    void packageFormTemplateWithFinishedBlock(FinishedBlock);
    // Set when a field of a published form is edited.
    void markModified()
    {
        m_isModify = true;
        ++m_edits;
    }
    void applyDefaultAutoFill();
    // The end of a save that failed, heard by its caller; the processor may have gone.
    static void endFailedSave(const std::shared_ptr<QXFormDataProcessor>&, SaveMode, const QXOutcome&, const SaveFinishedBlock&);
    // After a save whose answer was lost: the open instance, then the list, read again.
    void refreshAfterLostSave(std::function<void()> done);
    // Sends the collected form data; the save's second half.
    void sendSave(SaveMode, bool refreshWhenSaveDone, const qx::Value& formData, SaveFinishedBlock);
    // What a save that the server took does: the notifications, the list read again, the fields read
    // back when asked, then the caller's block with the instance id.
    void endSucceededSave(SaveMode, bool refreshWhenSaveDone, const qx::Value& instanceId, SaveFinishedBlock);
    // The look-up's questions: the template's newest records, and a record's values.
    QXLostSaveLookup::ReadRows listRowsForLookup();
    QXLostSaveLookup::ReadValues recordValuesForLookup();
    // A record this processor's save made, which a later new record's lost save is never taken for.
    void rememberStoredRecord(const qx::Value& instanceId);
    static constexpr size_t storedRecordsKept = 32;
    void continueAfterPackaging(const FinishedBlock&);
    void continueAfterPackaging(const std::shared_ptr<QXFormBuild>&, const FinishedBlock&);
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
    // Every field as a form of these rights is packaged (see QXFormFieldCellModel::setEditable).
    static void setFieldsEditable(const Groups&, bool editable);
    bool formU() const;

    QXFormTemplateStore m_templateStore;
    QXFormInstanceList m_instanceList;
    bool m_isModify { false };
    qx::Value m_formInstanceId;
    // The stored instance whose values the fields hold, set by a fill of its own values or a save,
    // and none for a new form's defaults.
    qx::Value m_valuesInstanceId;
    // Set while the fields are read-only because the open instance's values did not come; a fill of
    // its values gives them the rights of the form again.
    bool m_fieldsHeldReadOnly { false };
    std::shared_ptr<QXRoleActionModel> m_objRoleActionModel;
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
    std::optional<QXLostSave> m_lostRecord;
    std::vector<std::string> m_storedRecordIds;
    // Changes of the fields so far, counted where m_isModify is set.
    uint64_t m_edits { 0 };
    // A save whose answer was lost: its mode, and m_edits once the fields had been read back after it.
    struct UnknownSave {
        SaveMode mode;
        uint64_t edits;
    };
    std::optional<UnknownSave> m_unknownSave;
};
