#include "form/model/QXSubFormCellModel.h"

#include "form/model/QXFieldRuleSupport.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormNotifications.h"
#include "form/model/QXFormTemplateModel.h"
#include "foundation/QXCommonUtil.h"
#include "net/QXDataService.h"
#include "net/QXServerNotices.h"
#include "platform/base/NotificationCenter.h"
#include "platform/runtime/WeakCallback.h"

#include <algorithm>

using qx::Value;

namespace {

bool isKeptColumn(const Value& definition)
{
    return definition.get("Caption").stringValue().find("备用字段") == std::string::npos && !definition.get("Hidden").boolValue();
}

bool isFileColumn(const QXFormFieldCellModel& field)
{
    return field.controlType() == QXControlTypePictures || field.controlType() == QXControlTypeAttachments;
}

} // namespace

QXSubFormCellModel::QXSubFormCellModel() = default;

QXSubFormCellModel::~QXSubFormCellModel()
{
    stopObservingSaveDone();
}

std::shared_ptr<QXSubFormCellModel> QXSubFormCellModel::create(const Value& dataDic, const Value& subRoleActionDic,
    const std::shared_ptr<QXFormFieldCellModel>& fatherField, bool isCreatedByReferenced, bool isShowing)
{
    auto line = std::make_shared<QXSubFormCellModel>();
    line->initWithDataDic(dataDic, subRoleActionDic, fatherField, isCreatedByReferenced, isShowing);
    return line;
}

void QXSubFormCellModel::initWithDataDic(const Value& dataDic, const Value& subRoleActionDic,
    const std::shared_ptr<QXFormFieldCellModel>& father, bool isCreatedByReferenced, bool isShowing)
{
    m_fatherFieldModel = father;
    m_dataDic = dataDic;
    m_Id = dataDic.get("Id");
    m_lineHeight = father->subFormLineHeight();
    m_isShowing = isShowing;
    m_haveRefreshData = false;
    bool isCreated = dataDic.get("Action").stringValue() == "create";
    int64_t lineNumber = dataDic.get("OrderIndex").integerValue() + 1;
    auto formMap = father->formDicWithFieldId();
    std::string lineId = m_Id.stringValue();
    std::weak_ptr<QXSubFormCellModel> weakSelf = weak_from_this();

    Value columns;
    if (auto& record = father->subEntityFormDic(); record && record->subFormTemplate)
        columns = record->subFormTemplate->fields();
    for (auto& definition : columns.items()) {
        if (!isKeptColumn(definition))
            continue;
        auto field = QXFormFieldCellModel::create(definition, lineNumber, true);
        std::string fieldId = field->Id().stringValue();
        // A line built apart from its form has no table yet: its fields join the form's table when
        // the list field adopts the line (joinListField).
        if (!father->buildsLinesApart())
            field->setFormDicWithFieldId(formMap);
        if (formMap)
            (*formMap)[lineId + fieldId] = field;
        field->setFormInstanceId(isCreated ? Value() : m_Id);
        field->setListFieldId(father->Id());
        field->setSameLineFieldsDic(m_sameLineFieldsDic);
        (*m_sameLineFieldsDic)[fieldId] = field;
        field->setFormTplId(father->entityFormId());
        field->setControlNameHash(father->controlNameHash());
        if (subRoleActionDic.isDictionary()) {
            Value entry = subRoleActionDic.get(fieldId);
            field->setMyR(entry.get("R").boolValue());
            field->setMyU((entry.get("U").boolValue() && father->myU()) || father->mySU());
        }
        if (followsCondition(field->appearanceMode()))
            m_appearanceFollowsValues = true;
        m_fieldsArray.push_back(field);
        field->setModifiedLine(weakSelf);
    }

    if (isCreated) {
        if (isShowing) {
            for (auto& field : m_fieldsArray) {
                field->autoFillDefaultValue();
                if (QXCommonUtil::checkNotNull(field->value()))
                    m_dataDic.set(field->fieldName().stringValue(), field->value());
            }
        } else if (isCreatedByReferenced) {
            for (auto& field : m_fieldsArray) {
                Value value = m_dataDic.get(field->fieldName().stringValue());
                if (!QXCommonUtil::checkNotNull(value)) {
                    if (QXCommonUtil::checkNotNull(field->groupName()))
                        value = m_dataDic.get(field->groupName().stringValue() + "-" + field->caption().stringValue());
                    else
                        value = m_dataDic.get(field->caption().stringValue());
                }
                if (QXCommonUtil::checkNotNull(value)) {
                    field->setValue(value);
                    field->setIsModify(true);
                }
            }
            setIsModify(true);
        }
        m_haveRefreshData = true;
    } else {
        // A stored line is filled as the line screen fills it, but its files are asked for only when
        // something shows them (loadFileColumns).
        m_isShowing = true;
        fillValueColumns();
    }
    refreshDataDic();

    m_saveDoneObserver = qx::NotificationCenter::defaultCenter().subscribe(
        QXFormNotifications::saveSubFormDone + father->Id().stringValue(), qx::weakLambda(this, [](QXSubFormCellModel& self, const qx::Notification& notification) {
            Value number = notification.value.isDictionary() ? notification.value.get("lastSenderlineNumber") : notification.value;
            self.saveSubForm(number.integerValue());
        }));
}

void QXSubFormCellModel::joinListField(const std::shared_ptr<QXFormFieldCellModel>& father, std::vector<std::shared_ptr<void>>* replaced)
{
    m_fatherFieldModel = father;
    auto formMap = father->formDicWithFieldId();
    std::string lineId = m_Id.stringValue();
    auto place = [&](const std::string& key, const std::shared_ptr<QXFormFieldCellModel>& field) {
        auto& slot = (*formMap)[key];
        if (replaced && slot && slot != field)
            replaced->push_back(std::move(slot));
        slot = field;
    };
    bool controlledFromOutside = false;
    for (auto& field : m_fieldsArray) {
        field->joinFormTable(formMap);
        if (formMap)
            place(lineId + field->Id().stringValue(), field);
        if (followsCondition(field->appearanceMode()) && !m_sameLineFieldsDic->contains(field->passiveAppearanceController().stringValue()))
            controlledFromOutside = true;
    }
    // A stored line's fields stand in the table under their own ids too, as fillFieldsData puts them.
    if (formMap && !hasAction("create")) {
        for (auto& field : m_fieldsArray) {
            if (!isFileColumn(*field))
                place(field->Id().stringValue(), field);
        }
    }
    // A field shown by a field outside the line could not see it apart from the form: it looks now. A
    // group it shows or hides hears this answer after the blind one, as both wait for the fill's
    // publication in order.
    if (controlledFromOutside)
        checkAppearance();
}

void QXSubFormCellModel::stopObservingSaveDone()
{
    m_saveDoneObserver.cancel();
}

void QXSubFormCellModel::fillFieldsData()
{
    m_isShowing = true;
    fillValueColumns();
    askFileColumns();
}

void QXSubFormCellModel::fillValueColumns()
{
    for (auto& field : m_fieldsArray) {
        if (isFileColumn(*field))
            continue;
        field->setIsHaveSetValue(false);
        field->setValue(m_dataDic.get(field->fieldName().stringValue()));
        if (!m_haveRefreshData)
            field->setIsModify(false);
        if (auto map = field->formDicWithFieldId())
            (*map)[field->Id().stringValue()] = field;
    }
}

bool QXSubFormCellModel::loadFileColumns(std::function<void(const QXOutcome&)> arrived)
{
    if (m_fileColumns == FileColumns::NotAsked && !askFileColumns())
        m_fileColumns = FileColumns::Arrived;
    // The answers may have come at once.
    if (m_fileColumns != FileColumns::Asking)
        return false;
    if (arrived)
        m_fileWaiters.push_back(std::move(arrived));
    return true;
}

bool QXSubFormCellModel::askFileColumns()
{
    auto father = fatherFieldModel();
    Value listInstanceId = father ? father->formInstanceId() : Value();
    std::weak_ptr<QXSubFormCellModel> weakSelf = weak_from_this();
    bool asked = false;
    for (auto& field : m_fieldsArray) {
        if (!isFileColumn(*field) || !QXCommonUtil::checkNotNull(field->formInstanceId()) || field->isModify())
            continue;
        asked = true;
        m_fileColumns = FileColumns::Asking;
        ++m_fileAnswersAwaited;
        std::weak_ptr<QXFormFieldCellModel> weakField = field;
        QXDataService::getFormAttachmentsWithFormTplId(field->entityFormId(), field->formInstanceId(), field->fieldName(),
            qx::weakOrNull(weakSelf, weakField, [listInstanceId](const std::shared_ptr<QXSubFormCellModel>& self, const std::shared_ptr<QXFormFieldCellModel>& field, const Value& list, const QXOutcome& outcome) {
                if (!self)
                    return;
                if (field && outcome.success()) {
                    Value files = list;
                    if (field->controlType() == QXControlTypeAttachments && files.isArray()) {
                        for (Value file : files.items())
                            file.set("instanceId", listInstanceId);
                    }
                    field->setValue(files);
                    self->refreshDataDic();
                }
                self->fileColumnAnswered(outcome);
            }));
    }
    return asked;
}

void QXSubFormCellModel::fileColumnAnswered(const QXOutcome& outcome)
{
    if (!outcome.success() && !m_fileFailure)
        m_fileFailure = outcome;
    if (m_fileAnswersAwaited > 0)
        --m_fileAnswersAwaited;
    if (m_fileAnswersAwaited > 0)
        return;
    QXOutcome result = m_fileFailure.value_or(QXOutcome::succeeded());
    m_fileFailure.reset();
    m_fileColumns = result.success() ? FileColumns::Arrived : FileColumns::NotAsked;
    auto waiters = std::move(m_fileWaiters);
    m_fileWaiters.clear();
    for (auto& waiter : waiters)
        waiter(result);
}

void QXSubFormCellModel::refreshDataDic()
{
    m_orderIndex = m_dataDic.get("OrderIndex").integerValue() + 1;
    m_allImages = Value::array();
    // Every rule result in a line refreshes the whole line, so a long list runs this for each of
    // its lines: the keys are read in place and each column's kind is read once.
    std::string keyText;
    for (auto& field : m_fieldsArray)
        storeInRecord(*field, keyText);
    m_expressions.clear();
    auto father = fatherFieldModel();
    Value expressionIds = father ? father->expressionArray() : Value();
    bool hasExpression = father && QXCommonUtil::checkNotNull(father->expression());
    if (hasExpression) {
        for (auto& id : expressionIds.items()) {
            auto found = m_sameLineFieldsDic->find(id.stringValue());
            if (found != m_sameLineFieldsDic->end())
                m_expressions.push_back(found->second);
        }
    } else {
        m_expressions = m_fieldsArray;
    }
    checkAppearance();
}

void QXSubFormCellModel::storeInRecord(const QXFormFieldCellModel& field, std::string& keyText)
{
    const Value& fieldName = field.fieldName();
    const std::string& key = fieldName.isString() ? fieldName.asString() : (keyText = fieldName.stringValue());
    const Value& value = field.value();
    bool fileColumn = isFileColumn(field);
    // A picture or attachment column without files is an empty column: the record holds text or
    // a number per column, never the empty file list itself.
    bool isEmptyFileColumn = fileColumn && value.isArray() && value.empty();
    // A column is stored in line after line, and every line's record keeps its keys in one order:
    // the key is looked for where it stood in the record before.
    thread_local std::string lastKey;
    thread_local size_t place = Value::npos;
    if (key != lastKey) {
        lastKey = key;
        place = Value::npos;
    }
    // A stored column of files whose list has not come keeps what the record holds: a line changed
    // before its files were asked for is sent with the column as the server gave it, not emptied.
    if (fileColumn && value.isNoneOrNull() && !field.isModify() && QXCommonUtil::checkNotNull(field.formInstanceId()))
        return;
    if (QXCommonUtil::checkNotNull(value) && !isEmptyFileColumn) {
        if (fileColumn && QXCommonUtil::checkNotNull(field.formInstanceId()) && value.count() > 0)
            m_dataDic.set(key, field.formInstanceId(), place);
        else
            m_dataDic.set(key, value, place);
        if (field.controlType() == QXControlTypePictures && value.count() > 0) {
            m_firstImage = value.at(0);
            if (field.isModify())
                setIsModify(true);
            for (auto& image : value.items())
                m_allImages.append(image);
        }
    } else {
        m_dataDic.set(key, "", place);
    }
}

bool QXSubFormCellModel::storeComputedCell(const std::shared_ptr<QXFormFieldCellModel>& cell)
{
    auto father = fatherFieldModel();
    // The record's action is read once, before the cell's key is written.
    const Value* action = storedAction();
    std::string actionText = action && !action->isString() ? action->stringValue() : std::string();
    std::string_view actionName = action && action->isString() ? std::string_view(action->asString()) : std::string_view(actionText);
    bool isCreated = actionName == "create";
    bool isUpdated = actionName == "update";
    bool isOwnCell = cell && std::find(m_fieldsArray.begin(), m_fieldsArray.end(), cell) != m_fieldsArray.end();
    // Whether the list holds the line is read as hasSubFormLine reads it, but without the list's lock:
    // the lines change only on the main queue, where a column's results are stored.
    bool isHeld = father && m_holdingList == father.get();
    if (!father || !isOwnCell || !m_haveRefreshData || isFileColumn(*cell) || (isCreated && !isHeld)) {
        changeSubFormAction(0);
        return false;
    }
    father->appendLineRecord(Value());
    std::string keyText;
    storeInRecord(*cell, keyText);
    // The full path recounts the card from the columns' appearance as well; so does this one where a
    // column's appearance can follow the new value. Otherwise the recount would find what the line's
    // making found, at the price of reading every field of every line of a long list.
    if (m_appearanceFollowsValues)
        checkAppearance();
    if (!isCreated && !isUpdated) {
        // One stored text serves every line: a column's results mark line after line.
        static const Value update("update");
        m_dataDic.set("Action", update);
    }
    setIsModify(true);
    return true;
}

const Value* QXSubFormCellModel::storedAction() const
{
    // Every line's record keeps its keys in one order: the key is looked for where it was found in
    // the line before.
    thread_local size_t place = 0;
    return m_dataDic.find("Action", place);
}

bool QXSubFormCellModel::isText(const Value& value, std::string_view text)
{
    return value.isString() ? value.asString() == text : value.stringValue() == text;
}

bool QXSubFormCellModel::hasAction(std::string_view action) const
{
    const Value* stored = storedAction();
    return stored && isText(*stored, action);
}

void QXSubFormCellModel::checkAppearance()
{
    m_visibleLineNum = 0;
    for (auto& field : m_fieldsArray) {
        field->checkAppearance();
        if (!field->isHidde() && std::find(m_expressions.begin(), m_expressions.end(), field) != m_expressions.end())
            ++m_visibleLineNum;
    }
    int64_t rows = m_visibleLineNum;
    double padding = 30;
    if (rows <= 3) {
        rows = 3;
        padding = 20;
    }
    m_height = (m_lineHeight + 0.5) * static_cast<double>(rows) + padding - 0.5;
}

void QXSubFormCellModel::reSetOrderIndex(int64_t position)
{
    m_dataDic.set("OrderIndex", position);
    if (m_dataDic.get("Action").stringValue() != "create")
        m_dataDic.set("Action", "update");
    setIsModify(true);
    for (auto& field : m_fieldsArray)
        field->setLineNumber(position + 1);
    refreshDataDic();
}

void QXSubFormCellModel::markCreatedLineStored()
{
    if (hasAction("create"))
        m_dataDic.set("Action", "update");
}

void QXSubFormCellModel::changeSubFormAction(int action)
{
    auto father = fatherFieldModel();
    if (!father) {
        setIsModify(true);
        return;
    }
    auto self = shared_from_this();
    bool isCreated = m_dataDic.get("Action").stringValue() == "create";
    if (action == 0) {
        father->appendLineRecord(Value());
        m_haveRefreshData = true;
        refreshDataDic();
        // Every rule result on a line stores it again, so this path runs once per line of the list:
        // it must not copy or search the whole line list.
        if (isCreated && !father->hasSubFormLine(this)) {
            // Deleted stored lines stay among the lines until the form is saved; they are not counted.
            const auto& lines = father->subFormLinesInPlace();
            auto n = static_cast<int64_t>(std::count_if(lines.begin(), lines.end(), [](auto& line) { return !line->isDeleted(); }));
            father->appendSubFormLine(self);
            father->appendLineRecord(m_dataDic);
            if (n <= 19)
                father->setHeight(father->height() + m_height + 10 + (n == 0 ? 20 : 0));
            else if (n == 20)
                father->setHeight(father->height() + 60);
            father->setTotalSubFormLines(n + 1);
        } else if (!isCreated) {
            m_dataDic.set("Action", "update");
        }
    } else {
        int64_t m = father->totalSubFormLines() - 1;
        father->setTotalSubFormLines(m);
        if (m == 20)
            father->setHeight(father->height() - 60);
        else if (m >= 0 && m <= 19)
            father->setHeight(father->height() - (m_height + 10) - (m == 0 ? 20 : 0));
        if (!isCreated) {
            auto formMap = father->formDicWithFieldId();
            for (auto& field : m_fieldsArray) {
                std::string fieldId = field->Id().stringValue();
                if (formMap) {
                    auto found = formMap->find(m_Id.stringValue() + fieldId);
                    if (found != formMap->end() && found->second == field)
                        formMap->erase(found);
                }
                m_sameLineFieldsDic->erase(fieldId);
                field->mutableProductPropertiesDic() = Value::dictionary();
                m_dataDic.remove(field->fieldName().stringValue());
            }
            m_fieldsArray.clear();
            m_expressions.clear();
            Value value = father->value();
            size_t index = value.isArray() ? value.items().size() : 0;
            for (size_t i = 0; i < index; ++i) {
                if (value.at(i).isSameObject(m_dataDic)) {
                    value.removeAt(i);
                    break;
                }
            }
            m_dataDic.set("Action", "delete");
            stopObservingSaveDone();
        } else {
            Value value = father->value();
            for (size_t i = 0; i < value.count(); ++i) {
                if (value.at(i).isSameObject(m_dataDic)) {
                    value.removeAt(i);
                    break;
                }
            }
        }
        // A deleted stored line waits after the others until the form is saved.
        father->removeSubFormLine(self, !isCreated);
    }
    setIsModify(true);
}

void QXSubFormCellModel::saveSubForm(int64_t lastSenderlineNumber)
{
    if (m_dataDic.get("OrderIndex").integerValue() + 1 == lastSenderlineNumber && !m_isShowing)
        changeSubFormAction(0);
}

bool QXSubFormCellModel::checkNoNullableField()
{
    std::string missing;
    for (auto& field : m_fieldsArray) {
        if (!field->Nullable().boolValue() && !QXCommonUtil::checkNotNull(field->value()))
            missing.append("[").append(field->caption().stringValue()).append("]\n");
    }
    if (missing.empty())
        return true;
    QXServerNotices::alertWithTitle("添加失败", "必填项\n" + missing + "未填写");
    return false;
}

void QXSubFormCellModel::setIsModify(bool value)
{
    m_isModify = value;
    if (value) {
        if (auto father = fatherFieldModel())
            father->setIsModify(true);
    }
    auto observers = m_isModifyObservers;
    if (!observers)
        return;
    for (auto& entry : *observers)
        entry.second(value);
}

uint64_t QXSubFormCellModel::addIsModifyObserver(IsModifyObserver observer)
{
    uint64_t token = m_nextObserverToken++;
    using List = std::vector<std::pair<uint64_t, IsModifyObserver>>;
    auto observers = m_isModifyObservers ? std::make_shared<List>(*m_isModifyObservers) : std::make_shared<List>();
    observers->emplace_back(token, std::move(observer));
    m_isModifyObservers = std::move(observers);
    return token;
}

void QXSubFormCellModel::removeIsModifyObserver(uint64_t token)
{
    if (!m_isModifyObservers)
        return;
    auto observers = std::make_shared<std::vector<std::pair<uint64_t, IsModifyObserver>>>(*m_isModifyObservers);
    std::erase_if(*observers, [token](auto& entry) { return entry.first == token; });
    m_isModifyObservers = std::move(observers);
}

void QXSubFormCellModel::unlinkFromForm()
{
    if (m_unlinked)
        return;
    m_unlinked = true;
    stopObservingSaveDone();
    m_sameLineFieldsDic->clear();
    auto father = fatherFieldModel();
    auto formMap = father ? father->formDicWithFieldId() : nullptr;
    for (auto& field : m_fieldsArray) {
        if (formMap) {
            auto found = formMap->find(m_Id.stringValue() + field->Id().stringValue());
            if (found != formMap->end() && found->second == field)
                formMap->erase(found);
            auto bare = formMap->find(field->Id().stringValue());
            if (bare != formMap->end() && bare->second == field)
                formMap->erase(bare);
        }
        field->mutableProductPropertiesDic() = Value::dictionary();
        m_dataDic.remove(field->fieldName().stringValue());
    }
    m_fieldsArray.clear();
    m_expressions.clear();
    m_fatherFieldModel.reset();
}

const QXModelFieldTable& QXSubFormCellModel::fieldTable() const
{
    using T = QXSubFormCellModel;
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXSubFormCellModel");
        t.flag<T>("haveRefreshData", &T::m_haveRefreshData)
            .flag<T>("isModify", &T::m_isModify)
            .flag<T>("isShowing", &T::m_isShowing)
            .object<T>("Id", &T::m_Id)
            .object<T>("dataDic", &T::m_dataDic)
            .number<T>("height", &T::m_height)
            .number<T>("lineHeight", &T::m_lineHeight)
            .number<T>("visibleLineNum", &T::m_visibleLineNum)
            .number<T>("orderIndex", &T::m_orderIndex)
            .object<T>("firstImage", &T::m_firstImage)
            .object<T>("allImages", &T::m_allImages);
        return t;
    }();
    return table;
}

const std::shared_ptr<QXFormFieldCellModel>& QXLineColumn::cellIn(const QXSubFormCellModel& line)
{
    static const std::shared_ptr<QXFormFieldCellModel> none;
    const auto& fields = line.fieldsArray();
    if (m_place < fields.size()) {
        const auto& cell = fields[m_place];
        if (cell && !m_storedId.isNone() && cell->Id() == m_storedId)
            return cell;
    }
    // The template the line was made from: its fields are the line's columns.
    auto father = line.fatherFieldModel();
    const auto& record = father ? father->subEntityFormDic() : nullptr;
    const auto& lineTemplate = record ? record->subFormTemplate : nullptr;
    if (m_absentFrom && m_absentFrom == lineTemplate)
        return none;
    const auto& map = line.sameLineFieldsDic();
    if (!map)
        return none;
    auto found = map->find(m_id);
    if (found == map->end() || !found->second) {
        // A small map is searched key by key, so a look-up that fails reads every cell's entry:
        // an id that is no column of the template is not looked for again.
        if (lineTemplate) {
            bool isColumn = false;
            for (auto& definition : lineTemplate->fields().items())
                isColumn = isColumn || definition.get("Id").stringValue() == m_id;
            if (!isColumn)
                m_absentFrom = lineTemplate;
        }
        return none;
    }
    auto place = std::find(fields.begin(), fields.end(), found->second);
    if (place != fields.end()) {
        m_place = static_cast<size_t>(place - fields.begin());
        m_storedId = found->second->Id();
    }
    return found->second;
}
