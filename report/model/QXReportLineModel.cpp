/*
 * Turns a row dictionary and its column prototypes into a block of cells, then answers questions
 * about the row from those cells and from the instance text in m_dataObjs. build fills the cells,
 * counts the visible ones and sets the height; the default instance, the data links and the value
 * maps are worked out only when asked for, guarded by pending flags or by a none value. Files are
 * requested during build and arrive later through attachmentsArrived, which may find the row or
 * cell gone. The hide and highlight changes rewrite the cell flags, recount, recompute the height
 * and then ask tables to reload.
 */
#include "report/model/QXReportLineModel.h"

#include "attachments/QXAttachmentsModel.h"
#include "form/model/QXFormNotifications.h"
#include "foundation/QXScreenMetrics.h"
#include "net/QXDataService.h"
#include "platform/base/NotificationCenter.h"
#include "platform/runtime/WeakCallback.h"
#include "report/model/QXReportFieldModel.h"
#include "report/model/QXReportNotifications.h"
#include "report/model/QXReportTplModel.h"
#include "report/model/ReportDataLinkTarget.h"
#include "report/model/ReportText.h"

using qx::Value;

// The default instance and the two value maps are read through their accessors, not their fields,
// so a reader of the table gets the worked-out value even when nobody asked for it before.
const QXModelFieldTable& QXReportLineModel::fieldTable() const
{
    using T = QXReportLineModel;
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXReportLineModel");
        t.custom<T>("defaultDataObj", [](const T& r) { return r.defaultDataObj(); }, [](T& r, const Value& v) {
             // Without clearing the flag, the next read of defaultDataObj would parse the
             // instances and could replace the value stored here.
             r.m_defaultDataObjPending = false;
             r.m_defaultDataObj = v;
         })
            .flag<T>("isFrozen", &T::m_isFrozen)
            .number<T>("height", &T::m_height)
            .number<T>("lineHeight", &T::m_lineHeight)
            .number<T>("visibleLineNum", &T::m_visibleLineNum)
            .flag<T>("isForPick", &T::m_isForPick)
            .object<T>("Id", &T::m_Id)
            .object<T>("tempFolderName", &T::m_tempFolderName)
            .object<T>("dataObjs", &T::m_dataObjs)
            .object<T>("valueForCaptionDic", &T::m_valueForCaptionDic)
            .custom<T>("valueForFieldMapDic", [](const T& r) { return r.valueForFieldMapDic(); }, [](T& r, const Value& v) { r.m_valueForFieldMapDic = v; })
            .custom<T>("valueForHeaderDic", [](const T& r) { return r.valueForHeaderDic(); }, [](T& r, const Value& v) { r.m_valueForHeaderDic = v; });
        return t;
    }();
    return table;
}

namespace {

// A template id can be present and still mean "none": emptyId is the marker for that, so both
// tests are needed before following a link.
bool isRealId(const Value& id)
{
    return ReportText::isPresent(id) && id.stringValue() != QXReportTplModel::emptyId;
}

bool canRead(const Value& instance)
{
    Value rights = instance.get("roleAction");
    return rights.get("R").boolValue() || rights.get("SU").boolValue();
}

// The extra key goes on a copy, so the instance in the caller's list is not tagged with a type
// that belongs to one use of it.
Value instanceCopy(const Value& instance, const char* key, int64_t type)
{
    Value copy = instance.copy();
    copy.set(key, type);
    return copy;
}

} // namespace

// A column with Hidden set yields no prototype, so its cell does not exist in the row at all. A
// column the user hides keeps its cell, marked hidden, and can be shown again.
QXReportLineModel::FieldPrototypes QXReportLineModel::fieldPrototypesWithColumns(const Value& columns)
{
    FieldPrototypes prototypes;
    for (auto& column : columns.items()) {
        if (column.isDictionary() && !column.get("Hidden").boolValue())
            prototypes.push_back(QXBaseModel::modelWithDicData<QXReportFieldModel>(column));
    }
    return prototypes;
}

std::shared_ptr<QXReportLineModel> QXReportLineModel::initWithColumns(const Value& columns, const Value& values,
    const Value& hiddenMap, const Value& highlightedMap)
{
    return initWithFieldPrototypes(fieldPrototypesWithColumns(columns), values, hiddenMap, highlightedMap);
}

// The row must already be owned by a shared_ptr when build runs, because build and
// fetchAttachments take weak_from_this; in a constructor that would be empty.
std::shared_ptr<QXReportLineModel> QXReportLineModel::initWithFieldPrototypes(const FieldPrototypes& prototypes, const Value& values,
    const Value& hiddenMap, const Value& highlightedMap)
{
    auto row = std::make_shared<QXReportLineModel>();
    row->build(prototypes, values, hiddenMap, highlightedMap);
    return row;
}

namespace {

// The instances come as JSON text. Anything that is not a string, or does not parse to a
// dictionary, gives none, which the callers treat as a row without instances.
Value parsedDataObjs(const Value& dataObjsText)
{
    Value dataObjs = dataObjsText.isString() ? Value::fromJSON(dataObjsText.asString()) : Value();
    return dataObjs.isDictionary() ? dataObjs : Value();
}

} // namespace

// Resets what is derived from the cells, then makes one cell per prototype in column order. The
// flags, the value and the visible count are set cell by cell, and the height comes last because
// it depends on the final count.
void QXReportLineModel::build(const FieldPrototypes& prototypes, const Value& values, const Value& hiddenMap, const Value& highlightedMap)
{
    m_isFrozen = false;
    m_dataObjs = values.get("dataObjs");
    // Every row measures the same font; measuring it once spares a text layout per row.
    static const double lineHeight = QXScreenMetrics::lineHeight(13) + 12;
    m_lineHeight = lineHeight;
    m_visibleLineNum = 0;
    m_reportFields.clear();
    m_reportFields.reserve(prototypes.size());
    // None means "not made yet" for both maps; the accessors fill them on first use.
    m_valueForHeaderDic = Value();
    m_valueForFieldMapDic = Value();
    m_allImages.clear();
    m_defaultDataObj = Value();
    m_defaultDataObjPending = true;
    m_dataLinksPending = true;
    // The cells get a weak reference because the row owns them; a strong one would form a cycle
    // and keep the row alive for good.
    std::weak_ptr<const QXReportLineModel> self = weak_from_this();
    // The instances are read only for a cell whose files must be fetched now; the links wait.
    Value dataObjs;
    bool dataObjsRead = false;

    // The cells of a row live in one block: a page makes tens of thousands of them, and one
    // allocation per row instead of one per cell is much of the cost of building and freeing them.
    auto cells = std::make_shared<std::vector<QXReportFieldModel>>();
    cells->reserve(prototypes.size());
    for (auto& prototype : prototypes)
        cells->push_back(*prototype);
    // Pointers to the cells are taken only in this second loop, once the vector is full, since
    // adding a cell could move the others and leave earlier pointers dangling.
    for (auto& cell : *cells) {
        // This pointer shares ownership of the whole vector but points at one cell, so anyone who
        // keeps a single cell keeps the entire block in memory.
        std::shared_ptr<QXReportFieldModel> field(cells, &cell);
        const std::string& fieldMap = field->fieldMap().isString() ? field->fieldMap().asString() : field->fieldMap().stringValue();
        const std::string& header = field->header().isString() ? field->header().asString() : field->header().stringValue();
        bool hasFieldMap = ReportText::isPresent(field->fieldMap());
        bool hasHeader = ReportText::isPresent(field->header());
        // Hiding matches the field map or the header, while highlighting below looks at the field
        // map alone.
        field->setIsHidden((hasFieldMap && hiddenMap.contains(fieldMap)) || (hasHeader && hiddenMap.contains(header)));
        field->setIsHighlight(hasFieldMap && highlightedMap.contains(fieldMap));
        Value raw = hasFieldMap ? values.get(fieldMap) : Value();
        // The header is tried only when the field map gave no value at all; a value found under
        // the field map wins even if it is blank.
        if (raw.isNone() && hasHeader)
            raw = values.get(header);
        if (field->isFileColumn() && ReportText::isPresent(raw)) {
            // The instance text is parsed at most once per build, and not at all for a row without
            // a filled file cell.
            if (!dataObjsRead) {
                dataObjs = parsedDataObjs(m_dataObjs);
                dataObjsRead = true;
            }
            fetchAttachments(field, raw, dataObjs);
        }
        field->setValue(raw);
        if (!field->isHidden())
            ++m_visibleLineNum;
        field->setPendingLinkRow(self);
        m_reportFields.push_back(std::move(field));
    }
    computeHeight();
}

// The last readable instance wins, as the loop does not stop at a match: with forms A (readable),
// B (not) and C (readable), the result is C. Workflow instances count only when there are no form
// instances, so a row whose forms are all unreadable gives none.
const Value& QXReportLineModel::defaultDataObj() const
{
    if (!m_defaultDataObjPending)
        return m_defaultDataObj;
    // Cleared before the search, so a row with no readable instance is not parsed again on each
    // call.
    m_defaultDataObjPending = false;
    Value dataObjs = parsedDataObjs(m_dataObjs);
    Value forms = dataObjs.get("formInstances");
    if (forms.count() > 0) {
        for (auto& instance : forms.items()) {
            if (instance.isDictionary() && canRead(instance))
                m_defaultDataObj = instanceCopy(instance, "objType", static_cast<int64_t>(ReportDataObjectType::Form));
        }
    } else {
        for (auto& instance : dataObjs.get("wfInstances").items()) {
            if (instance.isDictionary() && canRead(instance))
                m_defaultDataObj = instanceCopy(instance, "objType", static_cast<int64_t>(ReportDataObjectType::Workflow));
        }
    }
    return m_defaultDataObj;
}

// Only the enabled flag of a cell is set here. Cells whose column has no data link dictionary are
// left untouched.
void QXReportLineModel::resolveDataLinks() const
{
    if (!m_dataLinksPending)
        return;
    m_dataLinksPending = false;
    Value dataObjs = parsedDataObjs(m_dataObjs);
    for (auto& field : m_reportFields) {
        if (!field->dataLink().isDictionary())
            continue;
        // The target is made to see whether there is one, and dropped: the cell asks the row for
        // it again when it is tapped.
        field->setEnableDataLink(!linkTarget(*field, dataObjs).isNone());
    }
}

// The links are resolved first so that the cell's enabled flag is settled, then the target is
// worked out afresh on each call; nothing is stored in the cell.
Value QXReportLineModel::linkTargetForField(const QXReportFieldModel& field) const
{
    resolveDataLinks();
    if (!field.dataLink().isDictionary())
        return Value();
    return linkTarget(field, parsedDataObjs(m_dataObjs));
}

// Blank values are skipped, so a later blank cell does not wipe out an earlier one with the same
// key. Both maps become dictionaries even if no cell has a value, which keeps the accessors from
// building them again and again.
void QXReportLineModel::makeValueMaps() const
{
    m_valueForHeaderDic = Value::dictionary();
    m_valueForFieldMapDic = Value::dictionary();
    for (auto& field : m_reportFields) {
        if (!ReportText::isPresent(field->value()))
            continue;
        if (ReportText::isPresent(field->header()))
            m_valueForHeaderDic.set(field->header().stringValue(), field->value());
        if (ReportText::isPresent(field->fieldMap()))
            m_valueForFieldMapDic.set(field->fieldMap().stringValue(), field->value());
    }
}

const Value& QXReportLineModel::valueForHeaderDic() const
{
    if (m_valueForHeaderDic.isNone())
        makeValueMaps();
    return m_valueForHeaderDic;
}

const Value& QXReportLineModel::valueForFieldMapDic() const
{
    if (m_valueForFieldMapDic.isNone())
        makeValueMaps();
    return m_valueForFieldMapDic;
}

// Searches the cells directly, without making the two maps. Walking backwards finds the later cell
// first, and the two separate passes let a header match in the first cell beat a field map match
// in the last. A matching cell with a blank value is passed over, and the search goes on.
Value QXReportLineModel::displayValueForKey(const std::string& key) const
{
    // As the two maps read: the header first over every cell, then the field map; of two cells with
    // the same key the later one counts.
    if (key.empty())
        return {};
    for (auto it = m_reportFields.rbegin(); it != m_reportFields.rend(); ++it) {
        auto& field = *it;
        if (field->header().isString() && field->header().asString() == key && ReportText::isPresent(field->value()))
            return field->value();
    }
    for (auto it = m_reportFields.rbegin(); it != m_reportFields.rend(); ++it) {
        auto& field = *it;
        if (field->fieldMap().isString() && field->fieldMap().asString() == key && ReportText::isPresent(field->value()))
            return field->value();
    }
    return {};
}

// Fewer than four visible cells still get the room of three lines. With a line height of 30, zero
// to three cells give 3 * 30 + 20 = 110, and four give 4 * 30 + 25 = 145.
void QXReportLineModel::computeHeight()
{
    double l = m_lineHeight;
    m_height = m_visibleLineNum < 4 ? 3 * l + 20 : static_cast<double>(m_visibleLineNum) * l + 25;
}

// Strips the picture and attachment markers from the cell text and uses the rest as the file name.
// One request goes out for each instance whose template is the cell's form, so one cell can
// receive several answers.
void QXReportLineModel::fetchAttachments(const std::shared_ptr<QXReportFieldModel>& field, const Value& rawValue, const Value& dataObjs)
{
    std::string name = ReportText::replacingAll(rawValue.stringValue(), QXReportFieldModel::pictureMarker, "");
    name = ReportText::replacingAll(name, QXReportFieldModel::attachmentMarker, "");
    std::string formId = field->formId().stringValue();
    // The request may outlive the row or the cell, for instance when a page is dropped while files
    // load; the answer is then ignored.
    std::weak_ptr<QXReportLineModel> weakSelf = weak_from_this();
    std::weak_ptr<QXReportFieldModel> weakField = field;
    auto ask = [&](const Value& tplId, const Value& instanceId) {
        QXDataService::getFormAttachmentsWithFormTplId(tplId, instanceId, Value(name), qx::weakOrNull(weakSelf, weakField, [](const std::shared_ptr<QXReportLineModel>& self, const std::shared_ptr<QXReportFieldModel>& cell, const Value& result, const QXOutcome& outcome) {
            if (self && cell && outcome.success())
                self->attachmentsArrived(cell, result);
        }));
    };
    for (auto& instance : dataObjs.get("formInstances").items()) {
        if (instance.get("tplId").stringValue() == formId) {
            ask(instance.get("tplId"), instance.get("instanceId"));
            // A form that matches is asked for itself, and its sub forms are not searched.
            continue;
        }
        for (auto& sub : instance.get("subFormInstances").items()) {
            if (sub.get("tplId").stringValue() == formId && ReportText::isPresent(sub.get("instanceId")))
                ask(sub.get("tplId"), sub.get("instanceId"));
        }
    }
}

void QXReportLineModel::attachmentsArrived(const std::shared_ptr<QXReportFieldModel>& field, const Value& list)
{
    std::vector<std::shared_ptr<QXAttachmentsModel>> records;
    for (auto& item : list.items())
        records.push_back(QXBaseModel::modelWithDicData<QXAttachmentsModel>(item));
    // A cell whose files come from two instances keeps the files of both answers.
    field->appendAttachmentsList(records);
    if (records.empty())
        return;
    // Taken before the assignment, which makes the same test false. The notification waits until
    // m_allImages is filled too, so its listeners see both, and it goes out only for the first
    // picture.
    bool firstImageSet = !m_firstImage;
    if (firstImageSet)
        m_firstImage = records.front();
    m_allImages.insert(m_allImages.end(), records.begin(), records.end());
    if (firstImageSet)
        qx::NotificationCenter::defaultCenter().postFromSender(QXReportNotifications::reportLineFirstImageSet, this);
    qx::NotificationCenter::defaultCenter().post(QXFormNotifications::reloadTableView);
}

// Resolving first clears the pending flag; otherwise a later resolveDataLinks would overwrite the
// flags set here from the caller's instances with those from the row's own.
void QXReportLineModel::addDataLinkTargetForReportFieldsWithDataObjs(const Value& dataObjs) const
{
    resolveDataLinks();
    linkFields(dataObjs);
}

void QXReportLineModel::linkFields(const Value& dataObjs) const
{
    for (auto& field : m_reportFields) {
        // The cell gets its target now, so it no longer needs to ask the row for it.
        field->setPendingLinkRow({});
        if (!field->dataLink().isDictionary())
            continue;
        Value target = linkTarget(*field, dataObjs);
        field->setEnableDataLink(!target.isNone());
        if (!target.isNone())
            field->setLinkTargetObj(target);
    }
}

// Gives the instance or report a cell leads to, tagged with its linkType, or none. The default
// action takes precedence over a linked report, and a cell with a real form id never falls back to
// the workflow list, even when no form matches.
Value QXReportLineModel::linkTarget(const QXReportFieldModel& field, const Value& dataObjs) const
{
    const Value& link = field.dataLink();
    if (!link.isDictionary() || !link.get("EnableDataLink").boolValue())
        return Value();
    Value target;
    if (link.get("LinkToDefaultAction").boolValue()) {
        // Here the first match is taken, unlike in defaultDataObj.
        auto firstMatching = [](const Value& instances, const Value& tplId, ReportLinkType type) {
            for (auto& instance : instances.items()) {
                if (instance.isDictionary() && instance.get("tplId").stringValue() == tplId.stringValue())
                    return instanceCopy(instance, "linkType", static_cast<int64_t>(type));
            }
            return Value();
        };
        if (isRealId(field.formId()))
            target = firstMatching(dataObjs.get("formInstances"), field.formId(), ReportLinkType::FormInstance);
        else if (isRealId(field.WFTplId()))
            target = firstMatching(dataObjs.get("wfInstances"), field.WFTplId(), ReportLinkType::WorkflowInstance);
    } else if (isRealId(link.get("LinkToReportTpl"))) {
        target = Value::dictionary({ { "linkType", static_cast<int64_t>(ReportLinkType::Report) }, { "tplId", link.get("LinkToReportTpl") } });
        if (ReportText::isPresent(link.get("LinkToReportTplName")))
            target.set("title", link.get("LinkToReportTplName"));
        // The conditions are written straight to text, each value through the JSON writer: the
        // link is worked out for every row a list shows.
        std::string queryString = "[";
        for (auto& entry : link.get("DataLinkQueryMapping").items()) {
            // The opening bracket is one character, so a longer text means an entry was already
            // written and a comma is due.
            if (queryString.size() > 1)
                queryString += ',';
            queryString += '{';
            if (ReportText::isPresent(entry.get("Id"))) {
                queryString += "\"Id\":";
                queryString += entry.get("Id").toJSON();
                queryString += ',';
            }
            std::string key = entry.get("FieldMap").stringValue();
            Value value = displayValueForKey(key);
            queryString += "\"Operator\":\"=\",\"DestValue\":";
            // A cell without a value still yields its condition, with an empty string to compare
            // with.
            queryString += value.isNone() ? std::string("\"\"") : value.toJSON();
            queryString += ",\"StartValue\":\"\",\"EndValue\":\"\"}";
        }
        queryString += ']';
        target.set("queryString", queryString);
    }
    return target;
}

// The map is the full set of hidden columns, not a change to it: a cell that is missing from it
// becomes visible again. Hiding a cell also drops its highlight.
void QXReportLineModel::hideStatusChange(const Value& hiddenMap)
{
    m_visibleLineNum = 0;
    for (auto& field : m_reportFields) {
        if (hiddenMap.contains(field->fieldMap().stringValue())) {
            field->setIsHidden(true);
            field->setIsHighlight(false);
        } else {
            field->setIsHidden(false);
            ++m_visibleLineNum;
        }
    }
    computeHeight();
    qx::NotificationCenter::defaultCenter().post(QXFormNotifications::reloadTableView);
}

// Highlighting forces a hidden cell to show, but losing the highlight does not hide it again.
void QXReportLineModel::highlightStatusChange(const Value& highlightedMap)
{
    for (auto& field : m_reportFields) {
        if (highlightedMap.contains(field->fieldMap().stringValue())) {
            field->setIsHighlight(true);
            field->setIsHidden(false);
        } else
            field->setIsHighlight(false);
    }
    // Counted in a second pass because the first one may have shown cells that were hidden before.
    m_visibleLineNum = 0;
    for (auto& field : m_reportFields) {
        if (!field->isHidden())
            ++m_visibleLineNum;
    }
    // The height must be current before the reload is posted, as tables lay rows out from it.
    computeHeight();
    qx::NotificationCenter::defaultCenter().post(QXFormNotifications::reloadTableView);
}

// Anything other than a dictionary is stored unchanged. Otherwise headers are exchanged for
// captions: with {"Qty": "Amount"} and a Qty cell holding 3109, the result is {"Amount": 3109}.
// Headers without a value, and blank captions, are left out.
void QXReportLineModel::setValueForCaptionDic(const Value& captionForHeader)
{
    if (captionForHeader.isNoneOrNull())
        return;
    if (!captionForHeader.isDictionary()) {
        m_valueForCaptionDic = captionForHeader;
        return;
    }
    // A form reads a number from the value it is given, so a numeric column hands on the number the
    // report gave, not its shown text ("3,109" would read as 3).
    Value fillValues = Value::dictionary();
    for (auto& field : m_reportFields) {
        const Value& value = field->isNumeric() && ReportText::isPresent(field->rawValue()) ? field->rawValue() : field->value();
        if (ReportText::isPresent(value) && ReportText::isPresent(field->header()))
            fillValues.set(field->header().stringValue(), value);
    }
    Value map = Value::dictionary();
    for (auto& [header, caption] : captionForHeader.entries()) {
        Value value = fillValues.get(header);
        if (ReportText::isPresent(value) && ReportText::isPresent(caption))
            map.set(caption.stringValue(), value);
    }
    m_valueForCaptionDic = map;
}
