/*
 * Turns a control type into a class name, and a class name into a cell through one process-wide
 * map of factories. A table asks cellForField, which takes a waiting cell from the table's reuse
 * queue or has makeCell build one, and then refreshes it with the field. The map is shared, so
 * each read or write of it happens under its mutex. Code that adds a class should register it
 * before a cell of that class is requested, since until then makeCell falls back to the label
 * cell.
 */
#include "form/ui/screen/QXFormFieldCellRegistry.h"

#include "form/ui/cells/QXFormAttachmentsFieldCell.h"
#include "form/ui/cells/QXFormAddressFieldCell.h"
#include "form/ui/cells/QXFormChooseFieldCell.h"
#include "form/ui/cells/QXFormDateFieldCell.h"
#include "form/ui/cells/QXFormSelectFieldCell.h"
#include "form/ui/cells/QXFormImageFieldCell.h"
#include "form/ui/cells/QXFormInputFieldCell.h"
#include "form/ui/cells/QXFormLabelFieldCell.h"
#include "form/ui/subform/QXFormListFieldCell.h"
#include "form/model/QXControlType.h"
#include "form/model/QXFormFieldCellModel.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/TableView.h"

#include <map>
#include <mutex>

using namespace qx;

namespace {

template<typename Cell>
QXFormFieldCellRegistry::Factory factoryOf()
{
    // The lambda captures nothing: the cell class is fixed by the template argument, and style and
    // identifier come in with each call.
    return [](TableViewCellStyle style, const std::string& identifier) { return std::make_shared<Cell>(style, identifier); };
}

struct Registry {
    std::mutex lock;
    std::map<std::string, QXFormFieldCellRegistry::Factory> factories {
        { "QXFormInputFieldCell", factoryOf<QXFormInputFieldCell>() },
        { "QXFormSelectFieldCell", factoryOf<QXFormSelectFieldCell>() },
        { "QXFormDateFieldCell", factoryOf<QXFormDateFieldCell>() },
        { "QXFormAddressFieldCell", factoryOf<QXFormAddressFieldCell>() },
        { "QXFormLabelFieldCell", factoryOf<QXFormLabelFieldCell>() },
        { "QXFormImageFieldCell", factoryOf<QXFormImageFieldCell>() },
        { "QXFormChooseFieldCell", factoryOf<QXFormChooseFieldCell>() },
        { "QXFormAttachmentsFieldCell", factoryOf<QXFormAttachmentsFieldCell>() },
        { "QXFormListFieldCell", factoryOf<QXFormListFieldCell>() },
    };
};

Registry& registry()
{
    // Built on first use, which C++ makes thread-safe for a local static, and never deleted, so it
    // can still be used while other statics are being destroyed.
    static Registry* shared = new Registry;
    return *shared;
}

} // namespace

std::string QXFormFieldCellRegistry::fieldCellClassForControlType(int controlType)
{
    return fieldCellClassForControlType(controlTypeFromValue(qx::Value(static_cast<int64_t>(controlType))));
}

std::string QXFormFieldCellRegistry::fieldCellClassForControlType(std::optional<QXControlType> controlType)
{
    // An empty optional means the number had no matching type; it must be caught before the
    // dereference in the switch.
    if (!controlType)
        return "QXFormLabelFieldCell";
    switch (*controlType) {
    case QXControlTypeText:
    case QXControlTypeMultilineText:
        return "QXFormInputFieldCell";
    case QXControlTypeSelect:
    case QXControlTypeTextWithOptions:
    case QXControlTypeSearchableSelect:
        return "QXFormSelectFieldCell";
    case QXControlTypeDate:
        return "QXFormDateFieldCell";
    case QXControlTypeLabel:
        return "QXFormLabelFieldCell";
    case QXControlTypePictures:
        return "QXFormImageFieldCell";
    case QXControlTypeCheckBoxes:
    case QXControlTypeRadio:
        return "QXFormChooseFieldCell";
    case QXControlTypeAddress:
        return "QXFormAddressFieldCell";
    case QXControlTypeList:
        return "QXFormListFieldCell";
    case QXControlTypeAttachments:
        return "QXFormAttachmentsFieldCell";
    case QXControlTypeNeverShown:
        // Leaves the switch for the label cell below, which also catches an enum value without a
        // case.
        break;
    }
    return "QXFormLabelFieldCell";
}

void QXFormFieldCellRegistry::registerFieldCellClass(const std::string& className, Factory factory)
{
    std::lock_guard guard(registry().lock);
    // Assigning through the index replaces an earlier factory of that name. The factory must be
    // callable, because makeCell runs whatever it finds here.
    registry().factories[className] = std::move(factory);
}

bool QXFormFieldCellRegistry::hasFactory(const std::string& className)
{
    std::lock_guard guard(registry().lock);
    return registry().factories.count(className) > 0;
}

std::shared_ptr<QXBaseFormFieldTableViewCell> QXFormFieldCellRegistry::makeCell(const std::string& className, TableViewCellStyle style)
{
    // Copied out under the lock and called after it is released, so a cell constructor that comes
    // back to this registry does not deadlock on the non-recursive mutex.
    Factory factory;
    {
        std::lock_guard guard(registry().lock);
        auto found = registry().factories.find(className);
        factory = found != registry().factories.end() ? found->second : registry().factories["QXFormLabelFieldCell"];
    }
    return factory(style, className);
}

std::shared_ptr<QXBaseFormFieldTableViewCell> QXFormFieldCellRegistry::cellForField(TableView& table, const std::shared_ptr<QXFormFieldCellModel>& field)
{
    std::string className = fieldCellClassForControlType(field->controlType());
    // The cast gives null both when the table has no waiting cell and when the waiting one is of
    // another kind; either way a new cell is made.
    auto cell = std::dynamic_pointer_cast<QXBaseFormFieldTableViewCell>(table.dequeueReusableCell(className));
    if (!cell) {
        cell = makeCell(className, TableViewCellStyle::Subtitle);
        cell->setFormTableView(qx::sharedFrom(&table));
    }
    cell->refreshWithFieldModel(field);
    return cell;
}
