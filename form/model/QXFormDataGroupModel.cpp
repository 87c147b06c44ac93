/*
 * Keeps a titled group of fields in step with the notification that hides or shows groups, from
 * construction to destruction. A change of state asks the table to reload, and a dying group
 * unlinks its fields.
 */
#include "form/model/QXFormDataGroupModel.h"

#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormNotifications.h"
#include "platform/base/NotificationCenter.h"

using qx::Value;

QXFormDataGroupModel::QXFormDataGroupModel()
{
    // The observer is removed in the destructor before the group goes, so the raw pointer is safe.
    m_observer = qx::NotificationCenter::defaultCenter().subscribe(QXFormNotifications::hideFieldGroup,
        [this](const qx::Notification& notification) { onGroupHideChange(notification.value); });
}

QXFormDataGroupModel::~QXFormDataGroupModel()
{
    // Other owners may keep a field alive after the group, so each is unlinked while the list can
    // still be walked.
    for (auto& field : m_fieldsArray)
        field->unlinkFromForm();
    m_fieldsArray.clear();
}

void QXFormDataGroupModel::onGroupHideChange(const Value& object)
{
    // Every group hears the notification, so the name decides; groups with the same name change
    // together.
    if (object.get("groupName").stringValue() != m_groupName.stringValue())
        return;
    bool hide = object.get("isHidde").boolValue();
    // A repeated state ends here and causes no reload.
    if (hide == m_isHidde)
        return;
    m_isHidde = hide;
    qx::NotificationCenter::defaultCenter().post(QXFormNotifications::reloadTableView);
}

const QXModelFieldTable& QXFormDataGroupModel::fieldTable() const
{
    using T = QXFormDataGroupModel;
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXFormDataGroupModel");
        t.object<T>("groupName", &T::m_groupName).flag<T>("isfold", &T::m_isfold).flag<T>("isHidde", &T::m_isHidde);
        return t;
    }();
    return table;
}
