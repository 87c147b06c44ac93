#include "form/model/QXFormFieldCellModel.h"

#include "form/model/QXFieldRuleSupport.h"

#include "form/model/QXFormNotifications.h"
#include "form/model/QXProductDetailModel.h"
#include "form/model/QXSubFormCellModel.h"
#include "foundation/QXCommonUtil.h"
#include "net/QXSessionState.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Regex.h"
#include "platform/base/UUID.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

using qx::Value;

namespace {

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The value of a number field as the cells show it: no grouping, exactly `digits` fraction digits,
// rounded half to even as the formatter of the C library does.
std::string numberText(const Value& value, int digits)
{
    double number = value.doubleValue();
    if (!std::isfinite(number))
        number = 0;
    return QXFieldRuleSupport::fixedText(number, std::clamp(digits, 0, 15));
}

} // namespace

QXFormFieldCellModel::QXFormFieldCellModel() = default;

QXFormFieldCellModel::~QXFormFieldCellModel()
{
    // A list field's column models refer to each other through the sub-form maps; a field that goes
    // takes its column models out of them, so the sub-form record does not keep them alive.
    if (m_subEntityFormDic && m_subEntityFormDic.use_count() == 1) {
        for (auto& [id, column] : *m_subEntityFormDic->subFormFieldsDic) {
            if (auto map = column->formDicWithFieldId())
                map->erase(id);
        }
        m_subEntityFormDic->sameLineFieldsDic->clear();
        m_subEntityFormDic->subFormFieldsDic->clear();
    }
}

std::shared_ptr<QXFormFieldCellModel> QXFormFieldCellModel::create(const Value& definition, int64_t lineNumber, bool isUsePassiveRules)
{
    auto field = std::make_shared<QXFormFieldCellModel>();
    field->initWithDicData(definition, lineNumber, isUsePassiveRules);
    return field;
}

void QXFormFieldCellModel::initWithDicData(const Value& definition, int64_t lineNumber, bool isUsePassiveRules)
{
    QXBaseModel::initWithDicData(definition);
    m_isUsePassiveRules = isUsePassiveRules;
    m_lineNumber = lineNumber;
    initBools();
    if (isUsePassiveRules) {
        checkProductIdentify();
        passiveRuleCheckToAddObserver();
    }
    reSetRealCaption();
    countHeight(false);
}

void QXFormFieldCellModel::initBools()
{
    m_isModify = false;
    m_isHidde = false;
    m_isEnable = true;
    m_myC = m_myD = m_myR = m_myU = true;
    m_mySU = false;
    m_isHaveSetValue = false;
    m_errorValue = false;
    m_isReceiver = false;
    m_subFormLines.clear();
}

double QXFormFieldCellModel::screenWidth()
{
    return qx::Screen::mainScreen().size().width;
}

double QXFormFieldCellModel::textHeight(const Value& text, double width)
{
    static const double unbounded = 100000;
    static const qx::Font font = qx::Font::systemFontOfSize(13);
    // Most values are short ASCII texts (numbers, codes) that fit one line: no ASCII glyph of the
    // font is wider than its size, so such a text is one line high without laying it out. Every
    // changed value of every line is measured, which makes this the common case of a long list.
    if (text.isString() || text.isNumber()) {
        std::string shown = text.description();
        bool oneLine = !shown.empty() && static_cast<double>(shown.size()) * font.pointSize() <= width
            && std::all_of(shown.begin(), shown.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
        if (oneLine) {
            static const double lineHeight = QXCommonUtil::countSizeWithText(Value("0"), { unbounded, unbounded }, font).height;
            return lineHeight;
        }
    }
    // Laying a text out is dear, and the fields of a list's lines measure the same few texts (their
    // placeholders, repeated values) at the same widths, so each thread remembers what it measured.
    if (!text.isString())
        return QXCommonUtil::countSizeWithText(text, { std::max(width, 1.0), unbounded }, font).height;
    thread_local std::unordered_map<std::string, double> measured;
    std::string key = text.asString();
    key += '\x1f';
    key += std::to_string(width);
    auto found = measured.find(key);
    if (found != measured.end())
        return found->second;
    double height = QXCommonUtil::countSizeWithText(text, { std::max(width, 1.0), unbounded }, font).height;
    if (measured.size() >= 4096)
        measured.clear();
    measured.emplace(std::move(key), height);
    return height;
}

void QXFormFieldCellModel::postReloadTableView()
{
    qx::NotificationCenter::defaultCenter().post(QXFormNotifications::reloadTableView);
}

void QXFormFieldCellModel::setValue(const Value& newValue)
{
    try {
        QXControlType type = controlType();
        if (type == QXControlTypeList)
            setListFieldValueInBackThread(newValue);
        else if (type == QXControlTypePictures || type == QXControlTypeAttachments)
            setAttachmentsValue(newValue);
        else {
            Value value = newValue;
            if (QXCommonUtil::checkNotNull(value) && isNumberField())
                value = Value(numberText(value, m_tailDigits.intValue()));
            if (m_isUsePassiveRules) {
                if (m_isHaveSetValue) {
                    bool changed = m_value.isString() && value.isString() ? m_value.asString() != value.asString() : m_value.description() != value.description();
                    if (changed) {
                        m_value = value;
                        countHeight(true);
                        if (m_fieldValueChangeBlock) {
                            m_fieldValueChangeBlock();
                            postReloadTableView();
                        }
                    }
                    setIsModify(true);
                    sendPassiveMessage();
                } else {
                    m_isHaveSetValue = true;
                    m_value = value;
                    countHeight(false);
                    checkAutoFillTitel();
                }
            } else {
                m_value = value;
                setIsModify(true);
                countHeight(true);
            }
        }
        if (isNumberField())
            postReloadTableView();
    } catch (...) {
        // A value of an unexpected shape ends the setter; what was stored stays.
        qx::Log::caughtException("the value setter of field " + m_Id.description());
    }
}

void QXFormFieldCellModel::setListFieldValueInBackThread(const Value& value)
{
    // Lines are built on the caller's queue: every model change stays on the one queue that owns the
    // form, and value, lines and height change together before the reload is posted.
    setListFieldValue(value);
}

void QXFormFieldCellModel::setListFieldValue(const Value& value)
{
    buildLines(value, Value(), false);
}

void QXFormFieldCellModel::setListFieldCellValue(const Value& lines, const Value& roleAction)
{
    buildLines(lines, roleAction, true);
}

void QXFormFieldCellModel::setListFieldCellValue(const Value& lines, const Value& roleAction, LinesBuiltApart* builtApart)
{
    buildLines(lines, roleAction, true, builtApart);
}

std::shared_ptr<QXFormFieldCellModel> QXFormFieldCellModel::makeLinesStandIn() const
{
    // Copies of what a line reads of its list field. The values are shared, not copied: none of them
    // is changed in place once the form is packaged. The stand-in has no table: the lines' fields
    // join the form's table when the field adopts them.
    auto standIn = std::make_shared<QXFormFieldCellModel>();
    standIn->m_buildsLinesApart = true;
    standIn->m_Id = m_Id;
    standIn->m_entityFormId = m_entityFormId;
    standIn->m_controlTypes = m_controlTypes;
    standIn->m_controlNameHash = m_controlNameHash;
    standIn->m_expression = m_expression;
    standIn->m_expressionArray = m_expressionArray;
    standIn->m_subEntityFormDic = m_subEntityFormDic;
    standIn->m_subFormLineHeight = m_subFormLineHeight;
    standIn->m_formInstanceId = m_formInstanceId;
    standIn->m_isHaveSetValue = m_isHaveSetValue;
    standIn->m_mySU = m_mySU;
    standIn->m_myR = m_myR;
    standIn->m_myU = m_myU;
    standIn->m_myC = m_myC;
    standIn->m_myD = m_myD;
    return standIn;
}

void QXFormFieldCellModel::LinesBuiltApart::buildApart()
{
    // The records and lines as buildLines makes them for the same branch.
    replacing = standIn->m_isHaveSetValue;
    mySU = standIn->m_mySU;
    myU = standIn->m_myU;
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
        qx::Log::caughtException("the lines of list field " + standIn->m_Id.description() + " built apart");
        failed = true;
        built.clear();
    }
}

void QXFormFieldCellModel::appendLineRecord(const Value& record)
{
    if (!m_value.isArray())
        m_value = Value::array();
    if (!record.isNone())
        m_value.append(record);
}

void QXFormFieldCellModel::buildLines(const Value& lines, const Value& roleAction, bool isCell, LinesBuiltApart* builtApart)
{
    try {
        // Lines built apart serve only the branch and the rights they were built for.
        if (builtApart
            && (builtApart->failed || !isCell || builtApart->replacing != m_isHaveSetValue
                || (!builtApart->replacing && (builtApart->mySU != m_mySU || builtApart->myU != m_myU))))
            builtApart = nullptr;
        size_t nextBuilt = 0;
        double accumulated = 60;
        m_height = 60;
        m_totalSubFormLines = 0;
        Value newValue = Value::array();
        std::vector<std::shared_ptr<QXSubFormCellModel>> newLines;
        std::vector<std::shared_ptr<QXSubFormCellModel>> deletedLines;
        bool isCopy = false;
        auto self = shared_from_this();

        auto countLine = [&](const std::shared_ptr<QXSubFormCellModel>& line) {
            ++m_totalSubFormLines;
            if (m_totalSubFormLines <= 20)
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
                postReloadTableView();
            }
            isCopy = true;
        };

        if (m_isHaveSetValue) {
            // Each line's own delete action moves or removes it, so the lines to delete come from a
            // copy taken before the first deletion. A stored line deleted earlier waits among the lines
            // for the save; it is deleted once only.
            auto oldLines = subFormLines();
            for (auto& line : oldLines) {
                if (!line->isDeleted())
                    line->changeSubFormAction(1);
            }
            // The stored lines now marked "delete" must reach the server with the next save, or the
            // replaced lines would stay there beside the new ones; they wait after the new lines.
            for (auto& line : subFormLines()) {
                if (line->isDeleted())
                    deletedLines.push_back(line);
            }
            m_totalSubFormLines = 0;
            m_height = 60;
            createLines(lines.isArray() ? lines : Value::array());
            setIsModify(true);
        } else {
            m_isHaveSetValue = true;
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
                    postReloadTableView();
                }
            } else if (lines.isArray() && !isCell) {
                createLines(lines);
                setIsModify(true);
            }
        }
        if (m_totalSubFormLines >= 1 && m_totalSubFormLines <= 20)
            accumulated += 20;
        else if (m_totalSubFormLines > 20)
            accumulated += 80;
        m_height = accumulated;
        m_value = newValue;
        newLines.insert(newLines.end(), deletedLines.begin(), deletedLines.end());
        if (builtApart) {
            for (auto& line : subFormLinesInPlace())
                builtApart->replaced.push_back(line);
        }
        setSubFormLines(std::move(newLines));
        countSubFormFieldsUsePassiveRule(isCopy, isCopy ? m_passiveMessageModel : nullptr, isCopy);
        postReloadTableView();
        m_passiveMessageModel = nullptr;
        m_isReceiver = false;
    } catch (...) {
        // An unexpected line shape ends the build; the earlier lines and value stay.
        qx::Log::caughtException("the lines of list field " + m_Id.description());
    }
}

namespace {

QXFormFieldCellModel::AttachmentRecordFactory& attachmentRecordFactory()
{
    static QXFormFieldCellModel::AttachmentRecordFactory factory;
    return factory;
}

} // namespace

void QXFormFieldCellModel::setAttachmentRecordFactory(AttachmentRecordFactory factory)
{
    attachmentRecordFactory() = std::move(factory);
}

void QXFormFieldCellModel::setAttachmentsValue(const Value& given)
{
    Value list = Value::array();
    std::vector<std::shared_ptr<QXAttachmentsModel>> records;
    auto& factory = attachmentRecordFactory();
    auto self = weak_from_this().lock();
    if (QXCommonUtil::checkNotNull(given) && given.isArray()) {
        for (auto& item : given.items()) {
            if (!item.isDictionary())
                continue;
            Value attachment = item.copy();
            attachment.set("caption", m_caption);
            list.append(attachment);
            if (factory && self) {
                if (auto record = factory(attachment, self))
                    records.push_back(std::move(record));
            }
        }
    }
    m_value = list;
    m_attachmentRecords = std::move(records);
    // The shown caption goes through its setter, which measures it: the count's second line makes
    // the caption, and so the cell, taller.
    if (controlType() == QXControlTypePictures) {
        if (!list.empty()) {
            std::string count = "\n(共" + std::to_string(given.count()) + "张)";
            setRealCaption(Value(qx::Regex("\\n\\(共\\d+张\\)$").replaceAll(m_realCaption.stringValue(), qx::Regex::escapedTemplate(count))));
        } else {
            setRealCaption(Value(m_caption.stringValue() + "\n(共0张)"));
        }
    }
    postReloadTableView();
}

void QXFormFieldCellModel::setCaption(const Value& caption)
{
    m_caption = caption;
    setRealCaption(caption);
}

void QXFormFieldCellModel::setRealCaption(const Value& caption)
{
    m_realCaption = caption;
    m_captionHeight = textHeight(caption, screenWidth() * 2.5 / 10) + 25;
    if (m_height < m_captionHeight)
        m_height = m_captionHeight;
}

void QXFormFieldCellModel::reSetRealCaption()
{
    std::string caption = m_realCaption.isNoneOrNull() ? std::string() : m_realCaption.stringValue();
    // The unit is compared as text: a unit such as "m(2)" or "$" must not be read as a pattern.
    if (QXCommonUtil::checkNotNull(m_unit)) {
        std::string suffix(1, '(');
        suffix.append(m_unit.stringValue()).push_back(')');
        if (!endsWith(caption, suffix))
            setRealCaption(Value(m_realCaption.description() + suffix));
    } else if (isNumberField() && QXCommonUtil::checkNotNull(m_numType) && m_numType.intValue() == 3) {
        if (!endsWith(caption, "(%)"))
            setRealCaption(Value(m_realCaption.description() + "(%)"));
    }
}

void QXFormFieldCellModel::setMySU(bool value)
{
    m_mySU = value;
    if (value)
        m_myR = m_myU = m_myC = m_myD = true;
}

void QXFormFieldCellModel::setMyR(bool value)
{
    if (!m_mySU)
        m_myR = value;
}

void QXFormFieldCellModel::setMyU(bool value)
{
    if (!m_mySU)
        m_myU = value;
}

void QXFormFieldCellModel::setMyC(bool value)
{
    if (!m_mySU)
        m_myC = value;
}

void QXFormFieldCellModel::setMyD(bool value)
{
    if (!m_mySU)
        m_myD = value;
}

void QXFormFieldCellModel::setIsEnable(bool value)
{
    if (m_isEnable == value)
        return;
    m_isEnable = value;
    postReloadTableView();
}

void QXFormFieldCellModel::setIsHidde(bool value)
{
    if (m_isHidde == value)
        return;
    m_isHidde = value;
    postReloadTableView();
}

void QXFormFieldCellModel::setIsModify(bool value)
{
    m_isModify = value;
    auto observers = m_isModifyObservers;
    if (!observers)
        return;
    for (auto& observer : *observers)
        observer(value);
}

void QXFormFieldCellModel::addIsModifyObserver(IsModifyObserver observer)
{
    auto observers = m_isModifyObservers ? std::make_shared<std::vector<IsModifyObserver>>(*m_isModifyObservers) : std::make_shared<std::vector<IsModifyObserver>>();
    observers->push_back(std::move(observer));
    m_isModifyObservers = std::move(observers);
}

void QXFormFieldCellModel::setExpression(Value value)
{
    m_expression = value;
    Value parts = Value::array();
    if (value.isString()) {
        std::string text = value.asString();
        size_t start = 0;
        while (true) {
            auto comma = text.find(',', start);
            parts.append(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    m_expressionArray = parts;
}

void QXFormFieldCellModel::checkProductIdentify()
{
    m_isProductNumberField = false;
    m_isProductPropertyField = false;
    auto split = [](const Value& text) {
        std::vector<std::string> parts;
        if (!QXCommonUtil::checkNotNull(text))
            return parts;
        std::string s = text.stringValue();
        size_t start = 0;
        while (true) {
            auto dot = s.find('.', start);
            parts.push_back(s.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        return parts;
    };
    auto& products = QXSessionState::shared().productsArray();
    auto source = split(m_dataSource);
    if (source.size() >= 2) {
        for (auto& record : products) {
            auto product = std::dynamic_pointer_cast<QXProductDetailModel>(record);
            if (!product || product->productFormId().stringValue() != source[0] || product->productNumberFieldId().stringValue() != source[1])
                continue;
            m_isProductNumberField = true;
            m_productNumberFieldId = product->productNumberFieldId();
            m_productFormId = product->productFormId();
            m_productPropertiesDic = Value::dictionary();
            break;
        }
    }
    auto rule = split(m_passiveValueRule);
    if (rule.size() >= 2) {
        for (auto& record : products) {
            auto product = std::dynamic_pointer_cast<QXProductDetailModel>(record);
            if (!product || product->productFormId().stringValue() != rule[0] || product->isProductPropertieField(Value(rule[1])).isNone())
                continue;
            m_isProductPropertyField = true;
            m_productFormId = product->productFormId();
            break;
        }
    }
}

Value QXFormFieldCellModel::realDataSource() const
{
    std::lock_guard lock(m_realDataSourceLock);
    return m_realDataSource;
}

void QXFormFieldCellModel::setRealDataSource(Value value)
{
    std::lock_guard lock(m_realDataSourceLock);
    m_realDataSource = std::move(value);
}

size_t QXFormFieldCellModel::subFormLineCount() const
{
    std::lock_guard lock(m_realDataSourceLock);
    return m_subFormLines.size();
}

std::shared_ptr<QXSubFormCellModel> QXFormFieldCellModel::subFormLineAt(size_t index) const
{
    std::lock_guard lock(m_realDataSourceLock);
    return index < m_subFormLines.size() ? m_subFormLines[index] : nullptr;
}

std::vector<std::shared_ptr<QXSubFormCellModel>> QXFormFieldCellModel::subFormLines() const
{
    std::lock_guard lock(m_realDataSourceLock);
    return m_subFormLines;
}

void QXFormFieldCellModel::setSubFormLines(std::vector<std::shared_ptr<QXSubFormCellModel>> lines)
{
    std::vector<std::shared_ptr<QXSubFormCellModel>> previous;
    {
        std::lock_guard lock(m_realDataSourceLock);
        previous.swap(m_subFormLines);
        m_subFormLines = std::move(lines);
        m_subFormLineSet.clear();
        for (auto& line : m_subFormLines)
            m_subFormLineSet.insert(line.get());
    }
    // The previous lines are released here, outside the lock, as their teardown reads this field.
}

bool QXFormFieldCellModel::hasSubFormLine(const QXSubFormCellModel* line) const
{
    std::lock_guard lock(m_realDataSourceLock);
    return m_subFormLineSet.contains(line);
}

void QXFormFieldCellModel::appendSubFormLine(std::shared_ptr<QXSubFormCellModel> line)
{
    std::lock_guard lock(m_realDataSourceLock);
    m_subFormLineSet.insert(line.get());
    m_subFormLines.push_back(std::move(line));
}

void QXFormFieldCellModel::removeSubFormLine(const std::shared_ptr<QXSubFormCellModel>& line, bool moveToEnd)
{
    std::lock_guard lock(m_realDataSourceLock);
    std::erase(m_subFormLines, line);
    m_subFormLineSet.erase(line.get());
    if (moveToEnd) {
        m_subFormLineSet.insert(line.get());
        m_subFormLines.push_back(line);
    }
}

void QXFormFieldCellModel::unlinkFromForm()
{
    if (auto map = formDicWithFieldId()) {
        auto found = map->find(m_Id.stringValue());
        if (found != map->end() && found->second.get() == this)
            map->erase(found);
    }
    if (auto map = sameLineFieldsDic()) {
        auto found = map->find(m_Id.stringValue());
        if (found != map->end() && found->second.get() == this)
            map->erase(found);
    }
    m_productPropertiesDic = Value::dictionary();
    m_rules.reset();
    if (controlType() == QXControlTypeList) {
        auto lines = subFormLines();
        setSubFormLines({});
        for (auto& line : lines)
            line->unlinkFromForm();
        m_value = Value();
    }
    m_formDicWithFieldId.reset();
    m_isModifyObservers.reset();
}

std::shared_ptr<QXFormFieldCellModel> QXFormFieldCellModel::findControllerField(const std::string& id) const
{
    if (auto map = sameLineFieldsDic()) {
        auto found = map->find(id);
        if (found != map->end())
            return found->second;
    }
    if (auto map = formDicWithFieldId()) {
        auto found = map->find(id);
        if (found != map->end())
            return found->second;
    }
    return nullptr;
}

const QXModelFieldTable& QXFormFieldCellModel::fieldTable() const
{
    using T = QXFormFieldCellModel;
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXFormFieldCellModel");
        t.flag<T>("isProductNumberField", &T::m_isProductNumberField)
            .flag<T>("isProductPropertyField", &T::m_isProductPropertyField)
            .flag<T>("isModify", &T::m_isModify)
            .flag<T>("isHidde", &T::m_isHidde)
            .flag<T>("isEnable", &T::m_isEnable)
            .flag<T>("isHaveSetValue", &T::m_isHaveSetValue)
            .object<T>("Id", &T::m_Id)
            .object<T>("entityFormId", &T::m_entityFormId)
            .object<T>("controlTypes", &T::m_controlTypes)
            .custom<T>("caption", [](const T& r) { return r.m_caption; }, [](T& r, const Value& v) { r.setCaption(v); })
            .custom<T>("realCaption", [](const T& r) { return r.m_realCaption; }, [](T& r, const Value& v) { r.setRealCaption(v); })
            .object<T>("groupName", &T::m_groupName)
            .object<T>("fieldName", &T::m_fieldName)
            .object<T>("dataType", &T::m_dataType)
            .object<T>("dataLength", &T::m_dataLength)
            .custom<T>("expression", [](const T& r) { return r.m_expression; }, [](T& r, const Value& v) { r.setExpression(v); })
            .object<T>("emptyText", &T::m_emptyText)
            .object<T>("defaultValue", &T::m_defaultValue)
            .object<T>("passiveAppearanceMode", &T::m_passiveAppearanceMode)
            .object<T>("passiveAppearanceController", &T::m_passiveAppearanceController)
            .object<T>("passiveAppearanceRule", &T::m_passiveAppearanceRule)
            .object<T>("passiveValueType", &T::m_passiveValueType)
            .object<T>("passiveValueController", &T::m_passiveValueController)
            .object<T>("passiveValueRule", &T::m_passiveValueRule)
            .object<T>("formulation", &T::m_formulation)
            .object<T>("passiveDataSourceController", &T::m_passiveDataSourceController)
            .object<T>("dataSourceType", &T::m_dataSourceType)
            .object<T>("dataSource", &T::m_dataSource)
            .object<T>("numType", &T::m_numType)
            .object<T>("unit", &T::m_unit)
            .object<T>("tailDigits", &T::m_tailDigits)
            .object<T>("summary", &T::m_summary)
            .custom<T>("validateString", [](const T& r) { return r.m_validateString; }, [](T& r, const Value& v) { r.setValidateString(v); })
            .object<T>("validateExpression", &T::m_validateExpression)
            .object<T>("Nullable", &T::m_Nullable)
            .object<T>("timeZone", &T::m_timeZone)
            .object<T>("cameraOnly", &T::m_cameraOnly)
            .object<T>("addWaterMark", &T::m_addWaterMark)
            .object<T>("enableCodeScan", &T::m_enableCodeScan)
            .object<T>("remotePaging", &T::m_remotePaging)
            .object<T>("formInstanceId", &T::m_formInstanceId)
            .custom<T>("appearanceHash", [](const T& r) { return r.m_appearanceHash; }, [](T& r, const Value& v) { r.setAppearanceHash(v); })
            .custom<T>("autoFillHash", [](const T& r) { return r.m_autoFillHash; }, [](T& r, const Value& v) { r.setAutoFillHash(v); })
            .custom<T>("dataSourceHash", [](const T& r) { return r.m_dataSourceHash; }, [](T& r, const Value& v) { r.setDataSourceHash(v); })
            .custom<T>("controlNameHash", [](const T& r) { return r.m_controlNameHash; }, [](T& r, const Value& v) { r.setControlNameHash(v); })
            .object<T>("tempValue", &T::m_tempValue)
            .object<T>("formTplId", &T::m_formTplId)
            .object<T>("reportPickDic", &T::m_reportPickDic)
            .object<T>("listFieldId", &T::m_listFieldId);
        return t;
    }();
    return table;
}
