/*
 * Holds the state of one form field: its definition, value, rights, visibility, height and, for a
 * list field, its lines. A field is made through create, which reads the definition, resets the
 * state flags and then, if passive rules are in use, starts the rule engine. New values enter
 * through setValue, which sends lists and attachments down their own paths and stores the rest as
 * a plain value. A stored change marks the field as modified, tells the observers and the rule
 * engine, and asks for a table reload. The lines and the real data source share one lock; the
 * other state has none.
 */
#include "form/model/QXFormFieldCellModel.h"

#include "form/model/QXFieldRuleSupport.h"

#include "form/model/QXFormNotifications.h"
#include "form/model/QXProductDetailModel.h"
#include "form/model/QXSubFormCellModel.h"
#include "form/model/QXSubFormLineBuilder.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXScreenMetrics.h"
#include "net/QXSessionState.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Regex.h"
#include "platform/base/UUID.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <unordered_map>

using qx::Value;

namespace {

// The size test comes first because the subtraction is unsigned: with a suffix longer than the
// text it would wrap to a huge offset and compare would throw.
bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The value of a number field as the cells show it: no grouping, exactly `digits` fraction digits,
// rounded half to even as the formatter of the C library does.
std::string numberText(const Value& value, int digits)
{
    double number = value.doubleValue();
    // Infinity and NaN have no digits to print, so they show as 0. The digit count is held within
    // 0 to 15: a definition with -1 prints no fraction and one with 20 prints 15 digits.
    if (!std::isfinite(number))
        number = 0;
    return QXFieldRuleSupport::fixedText(number, std::clamp(digits, 0, 15));
}

} // namespace

QXFormFieldCellModel::QXFormFieldCellModel() = default;

// A use count of 1 means this field is the last holder of the sub-form record. While another
// holder remains, the maps are left as they are, since that holder still looks its columns up in
// them.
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

// The field must be owned by a shared_ptr before it is initialised: weak_from_this yields nothing
// inside a constructor, and setAttachmentsValue needs it to hand the field to the record factory.
std::shared_ptr<QXFormFieldCellModel> QXFormFieldCellModel::create(const Value& definition, int64_t lineNumber, bool isUsePassiveRules)
{
    auto field = std::make_shared<QXFormFieldCellModel>();
    field->initWithDicData(definition, lineNumber, isUsePassiveRules);
    return field;
}

// The order matters. The flags are reset after the definition is read, so the rule engine starts
// from a field that is unmodified and has had no value yet. The product check comes before the
// observers are added. The caption suffix waits until the end because it depends on caption, unit
// and number kind together.
void QXFormFieldCellModel::initWithDicData(const Value& definition, int64_t lineNumber, bool isUsePassiveRules)
{
    QXBaseModel::initWithDicData(definition);
    m_isUsePassiveRules = isUsePassiveRules;
    m_lineNumber = lineNumber;
    initBools();
    if (isUsePassiveRules) {
        checkProductIdentify();
        m_ruleEngine.passiveRuleCheckToAddObserver();
    }
    reSetRealCaption();
    countHeight(false);
}

// Lines go through setSubFormLines rather than a plain clear, so that lines held before lose their
// back pointer to this field.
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
    setSubFormLines({});
}

double QXFormFieldCellModel::screenWidth()
{
    return QXScreenMetrics::screenWidth();
}

// Measured once per process and then reused, so the short-text path in textHeight costs no layout
// at all. The huge box keeps the sample from wrapping.
double QXFormFieldCellModel::oneLineTextHeight()
{
    static const double lineHeight = QXScreenMetrics::textSize(Value("0"), { 100000, 100000 }, measuringPointSize).height;
    return lineHeight;
}

// Returns the height of a text wrapped at the given width. Example for the short path: at a point
// size of 15, ten plain ASCII characters need at most 150, so any width from 150 up gives one
// line. Longer texts, texts with control characters such as a line break, and non-ASCII texts are
// really laid out, with a width of at least 1.
double QXFormFieldCellModel::textHeight(const Value& text, double width)
{
    static const double unbounded = 100000;
    static constexpr double pointSize = measuringPointSize;
    // Most values are short ASCII texts (numbers, codes) that fit one line: no ASCII glyph of the
    // font is wider than its size, so such a text is one line high without laying it out. Every
    // changed value of every line is measured, which makes this the common case of a long list.
    if (text.isString() || text.isNumber()) {
        std::string printed = text.isString() ? std::string() : text.description();
        std::string_view shown = text.isString() ? std::string_view(text.asString()) : std::string_view(printed);
        bool oneLine = !shown.empty() && static_cast<double>(shown.size()) * pointSize <= width
            && std::all_of(shown.begin(), shown.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
        if (oneLine)
            return oneLineTextHeight();
    }
    // Laying a text out is dear, and the fields of a list's lines measure the same few texts (their
    // placeholders, repeated values) at the same widths, so each thread remembers what it measured.
    if (!text.isString())
        return QXScreenMetrics::textSize(text, { std::max(width, 1.0), unbounded }, pointSize).height;
    thread_local std::unordered_map<std::string, double> measured;
    std::string key = text.asString();
    // The separator keeps text and width apart in the key. Without it "项1" at width 20 and "项" at
    // width 120 would both become "项120.000000" and share one height.
    key += '\x1f';
    key += std::to_string(width);
    auto found = measured.find(key);
    if (found != measured.end())
        return found->second;
    double height = QXScreenMetrics::textSize(text, { std::max(width, 1.0), unbounded }, pointSize).height;
    // The memory is bounded by dropping everything at 4096 entries. That costs only new
    // measurements, as no entry holds anything that cannot be worked out again.
    if (measured.size() >= 4096)
        measured.clear();
    measured.emplace(std::move(key), height);
    return height;
}

namespace {

// Both are per thread: a hold delays only the reloads asked for on the thread that made it, so a
// ReloadsHeld must be destroyed on the thread that created it.
thread_local int reloadsHeld = 0;
thread_local bool reloadAskedWhileHeld = false;

} // namespace

// Reloads go through here rather than straight to the notification center, because only this path
// respects a hold. While one is active the request is just noted, however many fields ask.
void QXFormFieldCellModel::postReloadTableView()
{
    if (reloadsHeld > 0) {
        reloadAskedWhileHeld = true;
        return;
    }
    qx::NotificationCenter::defaultCenter().post(QXFormNotifications::reloadTableView);
}

QXFormFieldCellModel::ReloadsHeld::ReloadsHeld()
{
    ++reloadsHeld;
}

// Holds may nest, and only the end of the outermost one posts. With two nested holds and thirty
// requests the inner end brings the count to 1 and does nothing; the outer end brings it to 0 and
// posts a single reload. If nobody asked, nothing is posted.
QXFormFieldCellModel::ReloadsHeld::~ReloadsHeld()
{
    if (--reloadsHeld > 0 || !reloadAskedWhileHeld)
        return;
    // Cleared before posting, so that a request noted under a new hold during the post is not
    // wiped out afterwards.
    reloadAskedWhileHeld = false;
    // A destructor that lets an exception out ends the program, so a throwing receiver is logged
    // here instead.
    try {
        postReloadTableView();
    } catch (...) {
        qx::Log::caughtException("the table reload after a column's results");
    }
}

void QXFormFieldCellModel::setValue(const Value& newValue)
{
    try {
        auto type = controlType();
        if (type == QXControlTypeList)
            setListFieldValueInBackThread(newValue);
        else if (type == QXControlTypePictures || type == QXControlTypeAttachments)
            setAttachmentsValue(newValue);
        else {
            // A number is turned into its shown text before it is stored, so later comparisons see
            // the rounded form: 3.14159 with two tail digits is kept as "3.14". An empty value
            // skips this and stays empty. The branch returns early because setStoredFormValue asks
            // for the reload itself.
            Value value = newValue;
            if (QXCommonUtil::checkNotNull(value) && isNumberField())
                value = Value(numberText(value, m_tailDigits.intValue()));
            setStoredFormValue(value);
            return;
        }
        if (isNumberField())
            postReloadTableView();
    } catch (...) {
        // A value of an unexpected shape ends the setter; what was stored stays.
        qx::Log::caughtException("the value setter of field " + m_Id.description());
    }
}

// With passive rules, the first value counts as the loaded one: it is stored without marking the
// field as modified or sending a passive message. From the second on, the field is marked and the
// message sent even if the value is equal; only storing, measuring and the change block depend on
// a real difference. Without passive rules every call marks the field as modified.
void QXFormFieldCellModel::setStoredFormValue(const Value& value)
{
    try {
        if (m_isUsePassiveRules) {
            if (m_isHaveSetValue) {
                // Two strings are compared directly, which spares building their descriptions; any
                // other pair is compared by its printed form.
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
                m_ruleEngine.sendPassiveMessage();
            } else {
                m_isHaveSetValue = true;
                m_value = value;
                countHeight(false);
                m_ruleEngine.autoValues().checkAutoFillTitel();
            }
        } else {
            m_value = value;
            setIsModify(true);
            countHeight(true);
        }
        if (isNumberField())
            postReloadTableView();
    } catch (...) {
        // A value of an unexpected shape ends the setter; what was stored stays.
        qx::Log::caughtException("the value setter of field " + m_Id.description());
    }
}

// A shorter way to store a computed result than setValue: the value is taken as given, with no
// number formatting and no comparison with the old one. False means nothing was stored and the
// caller must use another setter; this happens without passive rules, before the first value, and
// for lists, pictures and attachments. True means the result was taken up, even if an exception
// was logged on the way.
bool QXFormFieldCellModel::storeColumnResult(const Value& value, bool sends)
{
    auto type = controlType();
    if (!m_isUsePassiveRules || !m_isHaveSetValue || type == QXControlTypeList || type == QXControlTypePictures || type == QXControlTypeAttachments)
        return false;
    try {
        // Asked before the value is overwritten, while the field still holds the old value and the
        // height that belongs to it.
        bool keepsHeight = keepsHeightFor(value);
        m_value = value;
        if (!keepsHeight)
            countHeight(true);
        if (m_fieldValueChangeBlock) {
            m_fieldValueChangeBlock();
            postReloadTableView();
        }
        // The flag is set directly and not through setIsModify, so the observers are told here but
        // the line this field belongs to is not marked.
        m_isModify = true;
        if (auto observers = m_isModifyObservers) {
            for (auto& observer : *observers)
                observer(true);
        }
        // With sends false the fields that depend on this one hear nothing of the new value from
        // this call.
        if (sends)
            m_ruleEngine.sendPassiveMessage();
        if (isNumberField())
            postReloadTableView();
    } catch (...) {
        qx::Log::caughtException("the value setter of field " + m_Id.description());
    }
    return true;
}

void QXFormFieldCellModel::setListFieldValueInBackThread(const Value& value)
{
    // Lines are built on the caller's queue: every model change stays on the one queue that owns the
    // form, and value, lines and height change together before the reload is posted.
    setListFieldValue(value);
}

void QXFormFieldCellModel::setListFieldValue(const Value& value)
{
    QXSubFormLineBuilder(*this).build(value, Value(), false);
}

void QXFormFieldCellModel::setListFieldCellValue(const Value& lines, const Value& roleAction)
{
    QXSubFormLineBuilder(*this).build(lines, roleAction, true);
}

void QXFormFieldCellModel::setListFieldCellValue(const Value& lines, const Value& roleAction, LinesBuiltApart* builtApart)
{
    QXSubFormLineBuilder(*this).build(lines, roleAction, true, builtApart);
}

// A value that is not an array is replaced by an empty one first, even if the record is none; a
// none record therefore only makes sure that an array is there.
void QXFormFieldCellModel::appendLineRecord(const Value& record)
{
    if (!m_value.isArray())
        m_value = Value::array();
    if (!record.isNone())
        m_value.append(record);
}

namespace {

// Kept inside a function so that it exists at the first call, even if the factory is registered
// while other static objects are still being built.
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

// Replaces the whole attachment list. Anything but an array gives an empty list, and items that
// are not dictionaries are skipped. The modified flag is not touched here and no passive message
// is sent.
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
            // The caption is written into a copy, so the caller's dictionaries stay as they were.
            Value attachment = item.copy();
            attachment.set("caption", m_caption);
            list.append(attachment);
            // Records are made only when a factory is registered and a shared_ptr owns this field.
            // The factory may return null for an attachment, so the records can be fewer than the
            // attachments and their indexes need not match.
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
            // Matches only a count at the very end of the caption. With three pictures,
            // "照片\n(共2张)" becomes "照片\n(共3张)", while a plain "照片" gets the count appended; without
            // this test each new list would add another count line.
            static const qx::Regex countEnding("\\n\\(共\\d+张\\)$");
            std::string caption = m_realCaption.stringValue();
            // A list that arrives without the empty value first (a reopened sub-form line) finds a
            // caption without the count: the count is added, not left out.
            if (countEnding.matchesAnywhere(caption))
                setRealCaption(Value(countEnding.replaceAll(caption, qx::Regex::escapedTemplate(count))));
            else
                setRealCaption(Value(caption + count));
        } else {
            setRealCaption(Value(m_caption.stringValue() + "\n(共0张)"));
        }
    }
    postReloadTableView();
}

// Also resets the shown caption, so a unit suffix or picture count added to it before is gone
// until reSetRealCaption or setAttachmentsValue runs again.
void QXFormFieldCellModel::setCaption(const Value& caption)
{
    m_caption = caption;
    setRealCaption(caption);
}

void QXFormFieldCellModel::setRealCaption(const Value& caption)
{
    m_realCaption = caption;
    // The caption gets a quarter of the screen width: on a screen 400 wide it wraps at 100, and 25
    // is added to the measured height. The field's height is only ever raised here, so a shorter
    // caption does not shrink it.
    m_captionHeight = textHeight(caption, screenWidth() * 2.5 / 10) + 25;
    if (m_height < m_captionHeight)
        m_height = m_captionHeight;
}

// Adds the unit to the shown caption, so "重量" with unit "kg" becomes "重量(kg)". The ending is
// tested first, which makes a second call harmless. The percent sign is used only when no unit is
// given.
void QXFormFieldCellModel::reSetRealCaption()
{
    std::string caption = m_realCaption.isNoneOrNull() ? std::string() : m_realCaption.stringValue();
    // The unit is compared as text: a unit such as "m(2)" or "$" must not be read as a pattern.
    if (QXCommonUtil::checkNotNull(m_unit)) {
        std::string suffix(1, '(');
        suffix.append(m_unit.stringValue()).push_back(')');
        if (!endsWith(caption, suffix))
            setRealCaption(Value(m_realCaption.description() + suffix));
    } else if (isNumberField() && numberKind() == QXNumberKind::Percentage) {
        if (!endsWith(caption, "(%)"))
            setRealCaption(Value(m_realCaption.description() + "(%)"));
    }
}

// Switching this on grants all four rights and locks them, as the setters below then ignore their
// argument. Switching it off unlocks them but leaves them granted until they are set again.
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
    // An unchanged value returns early to spare a table reload; setIsHidde does the same.
    if (m_isEnable == value)
        return;
    m_isEnable = value;
    postReloadTableView();
}

// The enabled state follows the argument in all cases, but the three rights change only while
// m_mySU is off. The read right is left alone.
void QXFormFieldCellModel::setEditable(bool editable)
{
    setIsEnable(editable);
    setMyC(editable);
    setMyD(editable);
    setMyU(editable);
}

void QXFormFieldCellModel::setIsHidde(bool value)
{
    if (m_isHidde == value)
        return;
    m_isHidde = value;
    postReloadTableView();
}

// Only true is passed on to the line: one field losing its mark does not mean that the line's
// other fields are unchanged. Observers hear both values.
void QXFormFieldCellModel::setIsModify(bool value)
{
    m_isModify = value;
    if (value) {
        if (auto line = m_modifiedLine.lock())
            line->setIsModify(true);
    }
    // The local pointer keeps this list alive during the loop, so an observer may add another one
    // or unlink the field without breaking the iteration. One added meanwhile is first called at
    // the next change.
    auto observers = m_isModifyObservers;
    if (!observers)
        return;
    for (auto& observer : *observers)
        observer(value);
}

// Builds a new list instead of growing the current one, because setIsModify or storeColumnResult
// may be walking that one right now.
void QXFormFieldCellModel::addIsModifyObserver(IsModifyObserver observer)
{
    auto observers = m_isModifyObservers ? std::make_shared<std::vector<IsModifyObserver>>(*m_isModifyObservers) : std::make_shared<std::vector<IsModifyObserver>>();
    observers->push_back(std::move(observer));
    m_isModifyObservers = std::move(observers);
}

// Keeps the text and its comma-separated parts in step. Empty parts are kept and nothing is
// trimmed: "a,,b" gives "a", "" and "b", and an empty string gives one empty part. A value that is
// not a string gives no parts.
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

// As in the setters that follow, the new value is stored before the engine is told: the bind call
// receives no argument, so the field must already hold it.
void QXFormFieldCellModel::setAppearanceHash(Value hash)
{
    m_appearanceHash = std::move(hash);
    m_ruleEngine.bindAppearanceHash();
}

void QXFormFieldCellModel::setDataSourceHash(Value hash)
{
    m_dataSourceHash = std::move(hash);
    m_ruleEngine.bindDataSourceHash();
}

void QXFormFieldCellModel::setAutoFillHash(Value hash)
{
    m_autoFillHash = std::move(hash);
    m_ruleEngine.bindAutoFillHash();
}

void QXFormFieldCellModel::setControlNameHash(Value hash)
{
    m_controlNameHash = std::move(hash);
    m_ruleEngine.bindControlNameHash();
}

void QXFormFieldCellModel::setSubEntityFormDic(std::shared_ptr<QXSubFormRecord> record)
{
    m_subEntityFormDic = std::move(record);
    m_ruleEngine.bindSubEntityForm();
}

void QXFormFieldCellModel::setSameLineFieldsDic(const QXFormFieldMapPointer& map)
{
    m_sameLineFieldsDic = map;
    m_ruleEngine.bindSameLineFields();
}

void QXFormFieldCellModel::setFormDicWithFieldId(const QXFormFieldMapPointer& map)
{
    m_formDicWithFieldId = map;
    m_ruleEngine.bindFormTable();
}

// Differs from setFormDicWithFieldId in the engine call: the engine joins the given map instead of
// binding the form table.
void QXFormFieldCellModel::joinFormTable(const QXFormFieldMapPointer& map)
{
    m_formDicWithFieldId = map;
    m_ruleEngine.joinFormTable(map);
}

// Compares the field with the session's products. A data source "F1.N2" makes it a number field if
// a product has form F1 and number field N2; a rule "F1.P3" makes it a property field if P3 is a
// property of the product with form F1. The first match wins and parts after the second are
// ignored. If both searches match, the form id of the second one stays.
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

// Gives null past the end. The count and this call lock separately, so the list can shrink between
// them and a caller looping by index must expect null.
std::shared_ptr<QXSubFormCellModel> QXFormFieldCellModel::subFormLineAt(size_t index) const
{
    std::lock_guard lock(m_realDataSourceLock);
    return index < m_subFormLines.size() ? m_subFormLines[index] : nullptr;
}

// Returns a copy, so callers can walk the lines without the lock while the list changes; the copy
// also keeps those lines alive.
std::vector<std::shared_ptr<QXSubFormCellModel>> QXFormFieldCellModel::subFormLines() const
{
    std::lock_guard lock(m_realDataSourceLock);
    return m_subFormLines;
}

// Old back pointers are cleared before new ones are set, since a line may be in both lists. Going
// from A, B to B, C leaves A with none and B and C pointing here; in the reverse order B would
// lose its pointer. A line that another list has taken over keeps that list's pointer.
void QXFormFieldCellModel::setSubFormLines(std::vector<std::shared_ptr<QXSubFormCellModel>> lines)
{
    std::vector<std::shared_ptr<QXSubFormCellModel>> previous;
    {
        std::lock_guard lock(m_realDataSourceLock);
        previous.swap(m_subFormLines);
        m_subFormLines = std::move(lines);
        for (auto& line : previous) {
            if (line->m_holdingList == this)
                line->m_holdingList = nullptr;
        }
        for (auto& line : m_subFormLines)
            line->m_holdingList = this;
    }
    // The previous lines are released here, outside the lock, as their teardown reads this field.
}

// Reads the line's back pointer instead of searching the list, so the cost does not grow with the
// number of lines. It relies on each change of the list updating that pointer under the same lock.
// Null gives false, but any other pointer must refer to a living line.
bool QXFormFieldCellModel::hasSubFormLine(const QXSubFormCellModel* line) const
{
    std::lock_guard lock(m_realDataSourceLock);
    return line && line->m_holdingList == this;
}

// The line must not be null, and nothing checks whether it is in the list already.
void QXFormFieldCellModel::appendSubFormLine(std::shared_ptr<QXSubFormCellModel> line)
{
    std::lock_guard lock(m_realDataSourceLock);
    line->m_holdingList = this;
    m_subFormLines.push_back(std::move(line));
}

// With moveToEnd the line is taken out and added again under a single lock, so no reader finds it
// missing in between. It is then added even if it was not in the list before.
void QXFormFieldCellModel::removeSubFormLine(const std::shared_ptr<QXSubFormCellModel>& line, bool moveToEnd)
{
    std::lock_guard lock(m_realDataSourceLock);
    std::erase(m_subFormLines, line);
    if (line->m_holdingList == this)
        line->m_holdingList = nullptr;
    if (moveToEnd) {
        line->m_holdingList = this;
        m_subFormLines.push_back(line);
    }
}

// Takes the field out of the form for good. The maps own their fields, so the caller needs its own
// shared_ptr, or an erase here could destroy the field while this method still runs.
void QXFormFieldCellModel::unlinkFromForm()
{
    if (auto map = formDicWithFieldId()) {
        auto found = map->find(m_Id.stringValue());
        // Another field may be registered under the same Id by now, so an entry is removed only if
        // it is this very field.
        if (found != map->end() && found->second.get() == this)
            map->erase(found);
    }
    if (auto map = sameLineFieldsDic()) {
        auto found = map->find(m_Id.stringValue());
        if (found != map->end() && found->second.get() == this)
            map->erase(found);
    }
    m_productPropertiesDic = Value::dictionary();
    m_ruleEngine.reset();
    if (controlType() == QXControlTypeList) {
        // The list is emptied before its lines are unlinked, so during their teardown they no
        // longer count as lines of this field. The local copy keeps them alive until that is done.
        auto lines = subFormLines();
        setSubFormLines({});
        for (auto& line : lines)
            line->unlinkFromForm();
        m_value = Value();
    }
    m_formDicWithFieldId.reset();
    m_isModifyObservers.reset();
}

// The field's own line is searched before the whole form, so a rule inside a list line finds the
// column of that same line even if the form table has an entry with the same id. Null means
// neither map knows the id.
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
    // Built once and shared by all fields. Entries made with custom go through a setter because
    // more than the member must follow: caption height, expression parts or rule bindings. The
    // flag and object entries name the bare member, so writing isModify this way tells no
    // observer. A new member whose setter does extra work belongs under custom.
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
