#pragma once

#include "form/model/QXControlType.h"
#include "form/model/QXDataSourceType.h"
#include "form/model/QXFieldCodes.h"
#include "form/model/QXFieldRuleEngine.h"
#include "form/model/QXFormFieldRuleView.h"
#include "form/model/QXFormFieldMap.h"
#include "form/model/QXPassiveValueType.h"
#include "form/model/QXSubFormLineBuilder.h"
#include "form/model/QXSubFormRecord.h"
#include "foundation/QXBaseModel.h"
#include "net/QXOutcome.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QXAttachmentsModel;
class QXSubFormCellModel;
class QXSummaryModel;
namespace qx {
class Notification;
}

// One field of a form, or one column of one sub-form line: its definition from the template, its
// value and the text and height a cell shows it with, the user's rights on it, its validation state
// and its option list.
//
// A field model is changed on one queue at a time: while its form is built (QXFormBuild), only on the
// background queue that builds it, where nothing else can reach it; once the processor has taken it
// over, only on the main queue, where the processor, the lines and the option-list answers run. The
// fields of lines built apart for a later fill (LinesBuiltApart) are likewise the building queue's
// until their list field adopts the lines on the main queue.
class QXFormFieldCellModel : public QXBaseModel, public std::enable_shared_from_this<QXFormFieldCellModel> {
public:
    // How a load of the option list ended: a refusal or a transport failure is never a success.
    using DoneBlock = std::function<void(const QXOutcome&)>;
    // Makes the attachment record of one file dictionary of a picture or attachment field, linked to
    // the field and given its caption. The attachments layer, above this one, installs it at start-up.
    using AttachmentRecordFactory = std::function<std::shared_ptr<QXAttachmentsModel>(const qx::Value& file, const std::shared_ptr<QXFormFieldCellModel>& field)>;
    static void setAttachmentRecordFactory(AttachmentRecordFactory);
    using IsModifyObserver = std::function<void(bool)>;

    QXFormFieldCellModel();
    ~QXFormFieldCellModel() override;

    // Builds a field from its definition for line `lineNumber` (0 for the main form), with the rule
    // machinery on or off.
    static std::shared_ptr<QXFormFieldCellModel> create(const qx::Value& definition, int64_t lineNumber, bool isUsePassiveRules);
    void initWithDicData(const qx::Value& definition, int64_t lineNumber, bool isUsePassiveRules);
    using QXBaseModel::initWithDicData;

    // The one value setter for every control type: loaded values, rule results and user edits.
    const qx::Value& value() const { return m_value; }
    void setValue(const qx::Value&);
    // A column formula's results are set in line after line as one batch (QXFieldFormulas), which
    // stores a changed result of a line's cell here as setStoredFormValue stores a changed value,
    // but for two things: the cell leaves its line to be marked modified by the batch, which stores
    // the cell into the line and marks the line there, once; and the cell sends its change only when
    // `sends`, since the cells of a column send to the same fields and the batch asks once whether
    // any of them hears a line. Answers false, having stored nothing, where the cell must take the
    // setter: a cell without rules or without a value yet, or a list, picture or attachment cell.
    bool storeColumnResult(const qx::Value& value, bool sends);
    void setListFieldValueInBackThread(const qx::Value&);
    void setListFieldValue(const qx::Value&);
    void setAttachmentsValue(const qx::Value&);
    // The files of a picture or attachment field as attachment records, in the order of its value;
    // empty until a factory is installed.
    const std::vector<std::shared_ptr<QXAttachmentsModel>>& attachmentRecords() const { return m_attachmentRecords; }
    // Appends a line record to a list field's value, making the value a list first when it is none.
    void appendLineRecord(const qx::Value& record);
    // A loaded instance cell of a list field: its lines and its per-column rights.
    void setListFieldCellValue(const qx::Value& lines, const qx::Value& roleAction);

    // The lines of a loaded list cell built apart from the form, off the main queue, for a later fill
    // (see QXSubFormLineBuilder): the overload with `builtApart` adopts them on the main queue.
    using LinesBuiltApart = QXSubFormLineBuilder::LinesBuiltApart;
    std::shared_ptr<QXFormFieldCellModel> makeLinesStandIn() const { return QXSubFormLineBuilder::makeStandIn(*this); }
    bool buildsLinesApart() const { return m_buildsLinesApart; }
    void setListFieldCellValue(const qx::Value& lines, const qx::Value& roleAction, LinesBuiltApart* builtApart);
    // A field of a line built apart takes its place in the form's table as a new line's field does.
    void joinFormTable(const QXFormFieldMapPointer& map);

    // Puts the state back as it is before the first value: editable, shown, every right but the
    // super-user right, not modified, no value stored yet, no error, no lines.
    void initBools();

    // Captions.
    const qx::Value& caption() const { return m_caption; }
    void setCaption(const qx::Value&);
    const qx::Value& realCaption() const { return m_realCaption; }
    void setRealCaption(const qx::Value&);
    void reSetRealCaption();

    // Rights. The super-user right implies and locks the four others.
    bool mySU() const { return m_mySU; }
    void setMySU(bool);
    bool myR() const { return m_myR; }
    void setMyR(bool);
    bool myU() const { return m_myU; }
    void setMyU(bool);
    bool myC() const { return m_myC; }
    void setMyC(bool);
    bool myD() const { return m_myD; }
    void setMyD(bool);

    bool isEnable() const { return m_isEnable; }
    void setIsEnable(bool);
    // What a form's rights give the field as it is packaged: enabled, and the rights to create,
    // delete and change its lines and its value, or none of them.
    void setEditable(bool);
    bool isHidde() const { return m_isHidde; }
    void setIsHidde(bool);
    bool isModify() const { return m_isModify; }
    // Observers run after the flag is stored: the processor and the lines learn of every edit here.
    // A line's cell marks its line before the observers run.
    void setIsModify(bool);
    void addIsModifyObserver(IsModifyObserver);
    // The line a cell belongs to, which its edits mark modified. Held here rather than as an observer
    // of its own: a column formula sets a cell in every line of a long list, and an observer list
    // per cell was one more allocation to read in each of them.
    void setModifiedLine(std::weak_ptr<QXSubFormCellModel> line) { m_modifiedLine = std::move(line); }
    bool isHaveSetValue() const { return m_isHaveSetValue; }
    void setIsHaveSetValue(bool value) { m_isHaveSetValue = value; }
    bool isUsePassiveRules() const { return m_isUsePassiveRules; }
    bool isReceiver() const { return m_isReceiver; }
    void setIsReceiver(bool value) { m_isReceiver = value; }
    bool isProductNumberField() const { return m_isProductNumberField; }
    bool isProductPropertyField() const { return m_isProductPropertyField; }
    void checkProductIdentify();

    // Validation.
    void setValidateString(const qx::Value&);
    const qx::Value& validateString() const { return m_validateString; }
    const qx::Value& regexString() const { return m_regexString; }
    const qx::Value& alertString() const { return m_alertString; }
    bool errorValue() const { return m_errorValue; }
    void checkNotLegalValue(bool alert);
    static bool validateIdentityCard(const std::string&);
    // (longitude, latitude) texts, or none; shows its own alerts.
    static qx::Value checkLagalLongitudeAndLatitude(const std::string&);

    // Heights.
    double height() const { return m_height; }
    void setHeight(double value) { m_height = value; }
    double captionHeight() const { return m_captionHeight; }
    void countHeight(bool alert);
    void countValueHeight();
    void countSelectFieldHeight();
    void countDateFieldHeight();
    void countDefaultValueHeight();
    void countAddressFieldHeight();
    void countChooseFieldHeight();

    // Option lists.
    void loadDataSourceWithQueryKey(const qx::Value& queryKey, DoneBlock whileComplete);
    void countSimpleDataSource();
    qx::Value packageRealDataSourceWithDataSource(const qx::Value&);
    // The option list (or the address rows, or a watermark place text). Read and written under a lock,
    // because cells read it while a load is under way.
    qx::Value realDataSource() const;
    void setRealDataSource(qx::Value);
    // The lines of a list field. subFormLines() copies the list; a line's own work asks
    // hasSubFormLine() and appends with appendSubFormLine(), which take constant time, so that work
    // done once per line stays linear in the number of lines. A line knows the list field that holds
    // it, so asking reads only the line, which the asking work has at hand.
    std::vector<std::shared_ptr<QXSubFormCellModel>> subFormLines() const;
    // The lines in place, for reading on the main queue, which alone changes them: no copy, no lock.
    // The reference holds until the lines change, so a loop over it must not add or remove lines.
    const std::vector<std::shared_ptr<QXSubFormCellModel>>& subFormLinesInPlace() const { return m_subFormLines; }
    void setSubFormLines(std::vector<std::shared_ptr<QXSubFormCellModel>>);
    bool hasSubFormLine(const QXSubFormCellModel*) const;
    // One line by its position without copying the list, for the rows of a long line list.
    size_t subFormLineCount() const;
    std::shared_ptr<QXSubFormCellModel> subFormLineAt(size_t index) const;
    void appendSubFormLine(std::shared_ptr<QXSubFormCellModel>);
    // Takes one line out of the lines in place; with `moveToEnd` it stands again after the last line.
    void removeSubFormLine(const std::shared_ptr<QXSubFormCellModel>&, bool moveToEnd);

    // Field rules, run by the field's rule engine (QXFieldRuleEngine). The field hands over only the
    // operations that the processor, the lines and the list screens ask of every field; the rest is
    // asked of ruleEngine().
    using PassiveMessage = QXFieldRuleEngine::Message;
    QXFieldRuleEngine& ruleEngine() { return m_ruleEngine; }
    const QXFieldRuleEngine& ruleEngine() const { return m_ruleEngine; }
    void autoFillDefaultValue() { m_ruleEngine.autoValues().autoFillDefaultValue(); }
    void checkAppearance() { m_ruleEngine.appearance().checkAppearance(); }
    // Recounts every summary of a list field; `usePassiveRule` lets the summaries send to the
    // formulas that read them, within the chain of the message when one is given.
    void countSubFormFieldsUsePassiveRule(bool usePassiveRule, const PassiveMessage& passiveMessageModel, bool isCopy)
    {
        m_ruleEngine.summaries().count(usePassiveRule, passiveMessageModel, isCopy);
    }
    // Recounts only the summaries of one column, after a change that wrote no other column's key
    // into the lines' records.
    void countSubFormColumnUsePassiveRule(const std::string& columnId, bool usePassiveRule, const PassiveMessage& passiveMessageModel)
    {
        m_ruleEngine.summaries().countColumn(columnId, usePassiveRule, passiveMessageModel);
    }
    // The summaries of a list field, in column order.
    const std::vector<std::shared_ptr<QXSummaryModel>>& countResultArray() const { return m_ruleEngine.summaries().countResultArray(); }
    std::shared_ptr<QXSummaryModel> summaryForColumn(const std::string& columnId) const { return m_ruleEngine.summaries().summaryForColumn(columnId); }

    // The shared maps.
    QXFormFieldMapPointer formDicWithFieldId() const { return m_formDicWithFieldId.lock(); }
    void setFormDicWithFieldId(const QXFormFieldMapPointer& map);
    QXFormFieldMapPointer sameLineFieldsDic() const { return m_sameLineFieldsDic.lock(); }
    void setSameLineFieldsDic(const QXFormFieldMapPointer& map);
    const std::shared_ptr<QXSubFormRecord>& subEntityFormDic() const { return m_subEntityFormDic; }
    void setSubEntityFormDic(std::shared_ptr<QXSubFormRecord> record);
    const qx::Value& productPropertiesDic() const { return m_productPropertiesDic; }
    qx::Value& mutableProductPropertiesDic() { return m_productPropertiesDic; }
    // Breaks this field's links to the shared maps and its lines, so that nothing it held waits on it.
    void unlinkFromForm();

    // Definition and context, as plain properties.
#define QX_FIELD_PROPERTY(getter, setter)                  \
    const qx::Value& getter() const { return m_##getter; } \
    void setter(qx::Value value) { m_##getter = std::move(value); }
    QX_FIELD_PROPERTY(Id, setId)
    QX_FIELD_PROPERTY(entityFormId, setEntityFormId)
    QX_FIELD_PROPERTY(controlTypes, setControlTypes)
    QX_FIELD_PROPERTY(groupName, setGroupName)
    QX_FIELD_PROPERTY(fieldName, setFieldName)
    QX_FIELD_PROPERTY(dataType, setDataType)
    QX_FIELD_PROPERTY(dataLength, setDataLength)
    QX_FIELD_PROPERTY(emptyText, setEmptyText)
    QX_FIELD_PROPERTY(defaultValue, setDefaultValue)
    QX_FIELD_PROPERTY(passiveAppearanceMode, setPassiveAppearanceMode)
    QX_FIELD_PROPERTY(passiveAppearanceController, setPassiveAppearanceController)
    QX_FIELD_PROPERTY(passiveAppearanceRule, setPassiveAppearanceRule)
    QX_FIELD_PROPERTY(passiveValueType, setPassiveValueType)
    QX_FIELD_PROPERTY(passiveValueController, setPassiveValueController)
    QX_FIELD_PROPERTY(passiveValueRule, setPassiveValueRule)
    QX_FIELD_PROPERTY(formulation, setFormulation)
    QX_FIELD_PROPERTY(passiveDataSourceController, setPassiveDataSourceController)
    QX_FIELD_PROPERTY(dataSourceType, setDataSourceType)
    QX_FIELD_PROPERTY(dataSource, setDataSource)
    QX_FIELD_PROPERTY(numType, setNumType)
    QX_FIELD_PROPERTY(unit, setUnit)
    QX_FIELD_PROPERTY(tailDigits, setTailDigits)
    QX_FIELD_PROPERTY(summary, setSummary)
    QX_FIELD_PROPERTY(validateExpression, setValidateExpression)
    QX_FIELD_PROPERTY(Nullable, setNullable)
    QX_FIELD_PROPERTY(timeZone, setTimeZone)
    QX_FIELD_PROPERTY(cameraOnly, setCameraOnly)
    QX_FIELD_PROPERTY(addWaterMark, setAddWaterMark)
    QX_FIELD_PROPERTY(enableCodeScan, setEnableCodeScan)
    QX_FIELD_PROPERTY(remotePaging, setRemotePaging)
    QX_FIELD_PROPERTY(formInstanceId, setFormInstanceId)
    QX_FIELD_PROPERTY(tempValue, setTempValue)
    QX_FIELD_PROPERTY(formTplId, setFormTplId)
    QX_FIELD_PROPERTY(reportPickDic, setReportPickDic)
    QX_FIELD_PROPERTY(listFieldId, setListFieldId)
    QX_FIELD_PROPERTY(dataSourceControllersArray, setDataSourceControllersArray)
    QX_FIELD_PROPERTY(productNumberFieldId, setProductNumberFieldId)
    QX_FIELD_PROPERTY(productFormId, setProductFormId)
#undef QX_FIELD_PROPERTY
    const qx::Value& appearanceHash() const { return m_appearanceHash; }
    void setAppearanceHash(qx::Value);
    const qx::Value& autoFillHash() const { return m_autoFillHash; }
    void setAutoFillHash(qx::Value);
    const qx::Value& dataSourceHash() const { return m_dataSourceHash; }
    void setDataSourceHash(qx::Value);
    const qx::Value& controlNameHash() const { return m_controlNameHash; }
    void setControlNameHash(qx::Value);
    const qx::Value& expression() const { return m_expression; }
    void setExpression(qx::Value);
    const qx::Value& expressionArray() const { return m_expressionArray; }

    // The control type that controlTypes holds; none for a number outside the table.
    std::optional<QXControlType> controlType() const { return controlTypeFromValue(m_controlTypes); }
    // The kinds of automatic value and of option list that passiveValueType and dataSourceType hold;
    // none when the definition has none or a number outside the tables.
    std::optional<QXPassiveValueType> passiveValueKind() const { return passiveValueTypeFromValue(m_passiveValueType); }
    std::optional<QXDataSourceType> dataSourceKind() const { return dataSourceTypeFromValue(m_dataSourceType); }
    std::optional<QXFieldDataType> dataKind() const { return fieldDataTypeFromValue(m_dataType); }
    bool isNumberField() const { return dataKind() == QXFieldDataType::Number; }
    std::optional<QXNumberKind> numberKind() const { return numberKindFromValue(m_numType); }
    std::optional<QXAppearanceMode> appearanceMode() const { return appearanceModeFromValue(m_passiveAppearanceMode); }
    int64_t lineNumber() const { return m_lineNumber; }
    void setLineNumber(int64_t value) { m_lineNumber = value; }
    double subFormLineHeight() const { return m_subFormLineHeight; }
    void setSubFormLineHeight(double value) { m_subFormLineHeight = value; }
    int64_t totalSubFormLines() const { return m_totalSubFormLines; }
    void setTotalSubFormLines(int64_t value) { m_totalSubFormLines = value; }
    const std::function<void()>& fieldValueChangeBlock() const { return m_fieldValueChangeBlock; }
    void setFieldValueChangeBlock(std::function<void()> block) { m_fieldValueChangeBlock = std::move(block); }

    // The display width of the screen, the caption column and the measuring font, in one place.
    static double screenWidth();
    static double textHeight(const qx::Value& text, double width);
    // The height of a text that fits one line, and the point size of the measuring font: no ASCII
    // glyph of the font is wider than its size, so a printable ASCII text of n characters fits a line
    // n sizes wide.
    static double oneLineTextHeight();
    static constexpr double measuringPointSize = 13;
    static void postReloadTableView();
    // While one lives on a thread, the table reloads asked for on that thread are posted once, as
    // the outermost one ends: setting a column's results in thousands of lines asks for one reload
    // instead of one a line.
    class ReloadsHeld {
    public:
        ReloadsHeld();
        ~ReloadsHeld();
        ReloadsHeld(const ReloadsHeld&) = delete;
        ReloadsHeld& operator=(const ReloadsHeld&) = delete;
    };

    const QXModelFieldTable& fieldTable() const override;

    // The field with this id on the field's own line first, then in the form's table; none when
    // neither holds it.
    std::shared_ptr<QXFormFieldCellModel> findControllerField(const std::string& id) const;

private:
    friend class QXSubFormLineBuilder;
    friend class QXFormFieldRuleView;
    void storeHeightIfChanged(double);
    // Whether countHeight would leave the height as it is for this new value without measuring it:
    // a number in a text cell that fits one line, where the cell is as high as one line makes it.
    bool keepsHeightFor(const qx::Value&) const;
    void setStoredFormValue(const qx::Value&);
    void storeValueAndCountHeight(const qx::Value&, bool alert);
    void setErrorValue(bool);
    void sendDataSourceRequest(const qx::Value& params);

    // What every line's cells read and write when a column is recomputed, together at the front so
    // that a pass over thousands of cells touches as few cache lines of each as it can: first what
    // the appearance check of every cell of a line reads.
    bool m_isProductNumberField { false };
    bool m_isProductPropertyField { false };
    bool m_isModify { false };
    bool m_isHidde { false };
    bool m_isEnable { true };
    bool m_isHaveSetValue { false };
    bool m_errorValue { false };
    bool m_myC { true };
    bool m_myD { true };
    bool m_myR { true };
    bool m_myU { true };
    bool m_mySU { false };
    bool m_isUsePassiveRules { false };
    bool m_isReceiver { false };
    bool m_buildsLinesApart { false };
    qx::Value m_passiveAppearanceMode;
    qx::Value m_passiveValueType;
    qx::Value m_Id;
    qx::Value m_value;
    qx::Value m_controlTypes;
    qx::Value m_dataType;
    qx::Value m_tailDigits;
    qx::Value m_numType;
    qx::Value m_fieldName;
    int64_t m_lineNumber { 0 };
    double m_height { 0 };
    double m_captionHeight { 0 };
    std::weak_ptr<QXFormFieldMap> m_sameLineFieldsDic;
    std::weak_ptr<QXFormFieldMap> m_formDicWithFieldId;
    std::weak_ptr<QXSubFormCellModel> m_modifiedLine;

    // The field rules, with the rule roles and bindings kept for them; the engine reaches the field
    // only through its view.
    QXFormFieldRuleView m_ruleFieldView { *this };
    QXFieldRuleEngine m_ruleEngine { m_ruleFieldView };
    qx::Value m_dataSourceControllersArray;
    qx::Value m_productNumberFieldId;
    qx::Value m_productFormId;
    qx::Value m_regexString;

    qx::Value m_entityFormId;
    qx::Value m_caption;
    qx::Value m_realCaption;
    qx::Value m_groupName;
    qx::Value m_dataLength;
    qx::Value m_expression;
    qx::Value m_emptyText;
    qx::Value m_defaultValue;
    qx::Value m_passiveAppearanceController;
    qx::Value m_passiveAppearanceRule;
    qx::Value m_passiveValueController;
    qx::Value m_passiveValueRule;
    qx::Value m_formulation;
    qx::Value m_passiveDataSourceController;
    qx::Value m_dataSourceType;
    qx::Value m_dataSource;
    qx::Value m_unit;
    qx::Value m_summary;
    qx::Value m_validateString;
    qx::Value m_validateExpression;
    qx::Value m_Nullable;
    qx::Value m_timeZone;
    qx::Value m_cameraOnly;
    qx::Value m_addWaterMark;
    qx::Value m_enableCodeScan;
    qx::Value m_remotePaging;

    qx::Value m_formInstanceId;
    qx::Value m_appearanceHash;
    qx::Value m_autoFillHash;
    qx::Value m_dataSourceHash;
    qx::Value m_controlNameHash;

    std::vector<std::shared_ptr<QXAttachmentsModel>> m_attachmentRecords;
    qx::Value m_tempValue;
    mutable std::mutex m_realDataSourceLock;
    qx::Value m_realDataSource;
    std::vector<std::shared_ptr<QXSubFormCellModel>> m_subFormLines;
    qx::Value m_productPropertiesDic { qx::Value::dictionary() };

    std::shared_ptr<QXSubFormRecord> m_subEntityFormDic;
    qx::Value m_expressionArray;
    double m_subFormLineHeight { 0 };
    int64_t m_totalSubFormLines { 0 };
    std::function<void()> m_fieldValueChangeBlock;
    qx::Value m_formTplId;
    qx::Value m_reportPickDic;
    qx::Value m_alertString;
    qx::Value m_listFieldId;

    // Replaced, never changed in place: a delivery holds the list it started with, so observers
    // run without the list being copied for every change of the flag.
    std::shared_ptr<const std::vector<IsModifyObserver>> m_isModifyObservers;
    // Each option-list load gets a number; an answer that is not for the latest load is dropped, so a
    // slow earlier answer never overwrites a newer search.
    uint64_t m_dataSourceLoadSerial { 0 };
};
