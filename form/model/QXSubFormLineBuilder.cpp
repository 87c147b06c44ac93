#include "form/model/QXSubFormLineBuilder.h"

#include "form/model/QXFieldRuleSupport.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormTemplateModel.h"
#include "form/model/QXSubFormCellModel.h"
#include "foundation/QXCommonUtil.h"
#include "platform/base/Log.h"
#include "platform/base/UUID.h"

#include <stdexcept>

using qx::Value;

std::shared_ptr<QXFormFieldCellModel> QXSubFormLineBuilder::makeStandIn(const QXFormFieldCellModel& field)
{
    // Copies of what a line reads of its list field. The values are shared, not copied: none of them
    // is changed in place once the form is packaged. The stand-in has no table: the lines' fields
    // join the form's table when the field adopts them.
    auto standIn = std::make_shared<QXFormFieldCellModel>();
    standIn->m_buildsLinesApart = true;
    standIn->m_Id = field.m_Id;
    standIn->m_entityFormId = field.m_entityFormId;
    standIn->m_controlTypes = field.m_controlTypes;
    standIn->m_controlNameHash = field.m_controlNameHash;
    standIn->m_expression = field.m_expression;
    standIn->m_expressionArray = field.m_expressionArray;
    standIn->m_subEntityFormDic = field.m_subEntityFormDic;
    standIn->m_subFormLineHeight = field.m_subFormLineHeight;
    standIn->m_formInstanceId = field.m_formInstanceId;
    standIn->m_isHaveSetValue = field.m_isHaveSetValue;
    standIn->m_mySU = field.m_mySU;
    standIn->m_myR = field.m_myR;
    standIn->m_myU = field.m_myU;
    standIn->m_myC = field.m_myC;
    standIn->m_myD = field.m_myD;
    return standIn;
}

void QXSubFormLineBuilder::LinesBuiltApart::buildApart()
{
    // The records and lines as buildLines makes them for the same branch.
    replacing = standIn->isHaveSetValue();
    mySU = standIn->mySU();
    myU = standIn->myU();
    try {
        if (replacing) {
            Value list = lines.isArray() ? lines : Value::array();
            for (size_t i = 0; i < list.count(); ++i) {
                Value line = list.at(i).isDictionary() ? list.at(i).copy() : Value::dictionary();
                line.set("Id", qx::UUID::createString());
                line.set("OrderIndex", static_cast<int64_t>(i));
                line.set("Action", "create");
                built.push_back(QXSubFormCellModel::create(line, Value(), standIn, true, false));
            }
        } else if (lines.isArray()) {
            Value rights = Value::dictionary();
            for (auto& entry : roleAction.items()) {
                if (entry.isDictionary() && QXCommonUtil::checkNotNull(entry.get("Id")))
                    rights.set(entry.get("Id").stringValue(), entry);
            }
            for (size_t i = 0; i < lines.count(); ++i) {
                Value line = lines.at(i).isDictionary() ? lines.at(i).copy() : Value::dictionary();
                line.set("Action", "ignore");
                line.set("OrderIndex", static_cast<int64_t>(i));
                built.push_back(QXSubFormCellModel::create(line, rights, standIn, false, false));
            }
        }
    } catch (...) {
        // The field builds its lines in place instead, as it does when nothing was built apart.
        qx::Log::caughtException("the lines of list field " + standIn->Id().description() + " built apart");
        failed = true;
        built.clear();
    }
}

void QXSubFormLineBuilder::build(const Value& lines, const Value& roleAction, bool isCell, LinesBuiltApart* builtApart)
{
    try {
        // Lines built apart serve only the branch and the rights they were built for.
        if (builtApart
            && (builtApart->failed || !isCell || builtApart->replacing != m_field.m_isHaveSetValue
                || (!builtApart->replacing && (builtApart->mySU != m_field.m_mySU || builtApart->myU != m_field.m_myU))))
            builtApart = nullptr;
        size_t nextBuilt = 0;
        double accumulated = 60;
        m_field.m_height = 60;
        m_field.m_totalSubFormLines = 0;
        Value newValue = Value::array();
        std::vector<std::shared_ptr<QXSubFormCellModel>> newLines;
        std::vector<std::shared_ptr<QXSubFormCellModel>> deletedLines;
        bool isCopy = false;
        auto self = m_field.shared_from_this();

        auto countLine = [&](const std::shared_ptr<QXSubFormCellModel>& line) {
            ++m_field.m_totalSubFormLines;
            if (m_field.m_totalSubFormLines <= 20)
                accumulated += line->height() + 10;
            newLines.push_back(line);
        };
        // The line of the record: made here, or the next one built apart, which joins this field and
        // the form's table now. The record is the dictionary the line holds.
        auto makeLine = [&](Value& record, const Value& rights, bool isCreatedByReferenced) {
            if (!builtApart)
                return QXSubFormCellModel::create(record, rights, self, isCreatedByReferenced, false);
            auto line = builtApart->built.at(nextBuilt++);
            line->joinListField(self, &builtApart->replaced);
            record = line->dataDic();
            return line;
        };
        auto createLines = [&](const Value& list) {
            for (size_t i = 0; i < list.count(); ++i) {
                Value line;
                if (!builtApart) {
                    line = list.at(i).isDictionary() ? list.at(i).copy() : Value::dictionary();
                    line.set("Id", qx::UUID::createString());
                    line.set("OrderIndex", static_cast<int64_t>(i));
                    line.set("Action", "create");
                }
                auto made = makeLine(line, Value(), true);
                newValue.append(line);
                countLine(made);
                QXFormFieldCellModel::postReloadTableView();
            }
            isCopy = true;
        };

        if (m_field.m_isHaveSetValue) {
            // Each line's own delete action moves or removes it, so the lines to delete come from a
            // copy taken before the first deletion. A stored line deleted earlier waits among the lines
            // for the save; it is deleted once only.
            auto oldLines = m_field.subFormLines();
            for (auto& line : oldLines) {
                if (!line->isDeleted())
                    line->changeSubFormAction(1);
            }
            // The stored lines now marked "delete" must reach the server with the next save, or the
            // replaced lines would stay there beside the new ones; they wait after the new lines.
            for (auto& line : m_field.subFormLines()) {
                if (line->isDeleted())
                    deletedLines.push_back(line);
            }
            m_field.m_totalSubFormLines = 0;
            m_field.m_height = 60;
            createLines(lines.isArray() ? lines : Value::array());
            m_field.setIsModify(true);
        } else {
            m_field.m_isHaveSetValue = true;
            if (isCell && lines.isArray()) {
                Value rights = Value::dictionary();
                if (!builtApart) {
                    for (auto& entry : roleAction.items()) {
                        if (entry.isDictionary() && QXCommonUtil::checkNotNull(entry.get("Id")))
                            rights.set(entry.get("Id").stringValue(), entry);
                    }
                }
                for (size_t i = 0; i < lines.count(); ++i) {
                    Value line;
                    if (!builtApart) {
                        line = lines.at(i).isDictionary() ? lines.at(i).copy() : Value::dictionary();
                        line.set("Action", "ignore");
                        line.set("OrderIndex", static_cast<int64_t>(i));
                    }
                    auto made = makeLine(line, rights, false);
                    newValue.append(line);
                    countLine(made);
                    QXFormFieldCellModel::postReloadTableView();
                }
            } else if (lines.isArray() && !isCell) {
                createLines(lines);
                m_field.setIsModify(true);
            }
        }
        if (m_field.m_totalSubFormLines >= 1 && m_field.m_totalSubFormLines <= 20)
            accumulated += 20;
        else if (m_field.m_totalSubFormLines > 20)
            accumulated += 80;
        m_field.m_height = accumulated;
        m_field.m_value = newValue;
        newLines.insert(newLines.end(), deletedLines.begin(), deletedLines.end());
        if (builtApart) {
            for (auto& line : m_field.subFormLinesInPlace())
                builtApart->replaced.push_back(line);
        }
        m_field.setSubFormLines(std::move(newLines));
        m_field.countSubFormFieldsUsePassiveRule(isCopy, isCopy ? m_field.m_passiveMessageModel : nullptr, isCopy);
        QXFormFieldCellModel::postReloadTableView();
        m_field.m_passiveMessageModel = nullptr;
        m_field.m_isReceiver = false;
    } catch (...) {
        // An unexpected line shape ends the build; the earlier lines and value stay.
        qx::Log::caughtException("the lines of list field " + m_field.m_Id.description());
    }
}

void QXSubFormLineBuilder::buildDefaultLines()
{
    Value lines = Value::fromJSON(QXFieldRuleSupport::replaceAll(m_field.m_defaultValue.stringValue(), "\n", ""));
    if (!lines.isArray() || lines.empty()) {
        m_field.m_defaultValue = Value();
        return;
    }
    Value columns = m_field.m_subEntityFormDic && m_field.m_subEntityFormDic->subFormTemplate ? m_field.m_subEntityFormDic->subFormTemplate->fields() : Value::array();
    auto self = m_field.shared_from_this();
    m_field.setSubFormLines({});
    m_field.m_value = Value::array();
    m_field.m_totalSubFormLines = 0;
    m_field.m_height = 60;
    // Every cell of every line joins the form's field map: room for them all at once spares the map
    // growing step by step through a long list.
    if (auto map = m_field.formDicWithFieldId())
        map->reserve(map->size() + lines.count() * columns.count());
    for (size_t i = 0; i < lines.count(); ++i) {
        Value values = lines.at(i);
        if (!values.isArray())
            throw std::runtime_error("a default line is not a list");
        Value record = Value::dictionary({ { "Id", qx::UUID::createString() }, { "OrderIndex", static_cast<int64_t>(i) }, { "Action", "create" } });
        for (size_t j = 0; j < values.count() && j < columns.count(); ++j)
            record.set(columns.at(j).get("FieldName").stringValue(), values.at(j));
        m_field.m_value.append(record);
        auto line = QXSubFormCellModel::create(record, Value(), self, true, false);
        ++m_field.m_totalSubFormLines;
        if (m_field.m_totalSubFormLines <= 20)
            m_field.m_height += line->height() + 10;
        // Stored as it goes, so lines already made stay when a later one is malformed.
        m_field.appendSubFormLine(std::move(line));
    }
    if (m_field.m_totalSubFormLines >= 1 && m_field.m_totalSubFormLines <= 20)
        m_field.m_height += 20;
    else if (m_field.m_totalSubFormLines > 20)
        m_field.m_height += 80;
    m_field.setIsModify(true);
    // The summaries follow the lines, as they do whenever a list's lines change.
    m_field.countSubFormFieldsUsePassiveRule(true, nullptr, false);
    QXFormFieldCellModel::postReloadTableView();
}

