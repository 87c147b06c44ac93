// What the log-on screen does with its drop-down lists (QXLogonPicker): it opens them from the
// arrow buttons of the tenant and user fields and from the servers bar, and fills its fields or
// changes the server with what is picked.

#include "logon/QXLogonViewController.h"

#include "foundation/QXCheckBox.h"
#include "logon/QXAddServerViewController.h"
#include "logon/QXLogonPicker.h"
#include "net/QXSessionState.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

using namespace qx;

// Builds the list on first use and keeps it for later openings. The list gets only a weak
// reference to this screen as its delegate, since the screen owns it and a strong one would form a
// cycle.
std::shared_ptr<QXLogonPicker> QXLogonViewController::picker()
{
    if (!m_picker)
        m_picker = std::make_shared<QXLogonPicker>(qx::weakFrom(this));
    return m_picker;
}

std::shared_ptr<TableView> QXLogonViewController::selectTableView()
{
    return picker()->selectTableView();
}

std::shared_ptr<View> QXLogonViewController::coverView()
{
    return picker()->coverView();
}

const Value& QXLogonViewController::dataSourceArray() const
{
    // A const call must not build the picker, so before first use it returns this shared empty
    // array, static because the result is a reference.
    static const Value none = Value::array();
    return m_picker ? m_picker->rows() : none;
}

void QXLogonViewController::showSelectTableView(View& button)
{
    view()->endEditing(true);
    int tag = button.tag();
    // Tag 0 is the tenant arrow and tag 1 the user arrow; any other tag has no field and passes an
    // empty anchor.
    auto field = tag == 0 ? tenantNameTextField() : tag == 1 ? userNameTextField() : nullptr;
    // The list is shown in this screen's view, so the field's bounds are converted to that view's
    // coordinates.
    Rect anchor = field ? field->convertRectTo(field->bounds(), view().get()) : Rect();
    picker()->show(tag, *view(), anchor, tenantNameTextField()->text(), userNameTextField()->text());
}

void QXLogonViewController::dismissCoverView()
{
    // Tests the member instead of calling picker(), so dismissing never builds a list.
    if (m_picker)
        m_picker->dismiss();
    view()->endEditing(true);
}

void QXLogonViewController::logonPickerPickedTenant(const std::string& tenant)
{
    tenantNameTextField()->setText(tenant);
    // The old user and password belonged to the previous tenant.
    userNameTextField()->setText({});
    passwordTextField()->setText({});
    rememberMeCheckBox()->setChecked(true);
    autoLogonCheckBox()->setChecked(true);
}

void QXLogonViewController::logonPickerPickedUser(const std::string& user, const std::string& password)
{
    userNameTextField()->setText(user);
    passwordTextField()->setText(password);
    rememberMeCheckBox()->setChecked(true);
    // A user remembered without a password unticks automatic log-on, even if a tenant pick has
    // just ticked it.
    autoLogonCheckBox()->setChecked(!password.empty());
}

void QXLogonViewController::logonPickerPickedServer(const Value& server)
{
    QXSessionState::shared().setBaseUrl(server["url"]);
    m_baseUrlChanged = true;
    updateServersLabel(server);
    // The pick changes the record in memory only; the file keeps the server it had.
    Value urlMap = QXSessionState::shared().rememberedUserDic()["urlMap"];
    // Without a urlMap dictionary the pick is not recorded, though the base URL and label have
    // already changed.
    if (urlMap.isDictionary())
        urlMap.set("currentUrlDic", server);
}

void QXLogonViewController::logonPickerAskedToAddServer()
{
    auto page = std::make_shared<QXAddServerViewController>();
    // The server changes only when the page runs this block.
    page->setAddServerDoneBlock(qx::weakLambda(this, [](QXLogonViewController& self, const Value& server) {
        QXSessionState::shared().setBaseUrl(server["url"]);
        self.updateServersLabel(server);
    }));
    presentViewController(page, true);
}

void QXLogonViewController::logonPickerForgotTenant()
{
    tenantNameTextField()->setText({});
}
