#pragma once

#include "platform/base/Value.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

#include <memory>
#include <string>

class QXLogonPickerDelegate;
namespace qx {
struct Rect;
class TableView;
class View;
}

// The drop-down lists of the log-on screen, drawn from the remembered-users record: the remembered
// tenants, the remembered users of the tenant in the tenant field, and the remembered servers after
// an add-server row. One table serves all three, its tag telling which list is open, with a clear
// cover behind it that closes it when tapped.
//
// The list owns its rows, the table and the cover. A pick is handed to the delegate (the screen
// fills its fields or changes the server) and closes the list; a row's delete button forgets that
// tenant (with its users' folders), user (with its folder) or server in the record and rewrites the
// record's file at once.
class QXLogonPicker : public qx::TableViewDataSource, public qx::TableViewDelegate, public std::enable_shared_from_this<QXLogonPicker> {
public:
    enum class List : int {
        Tenants = 0,
        Users = 1,
        Servers = 2,
    };

    explicit QXLogonPicker(std::weak_ptr<QXLogonPickerDelegate>);
    ~QXLogonPicker() override;

    // Opens a list over the host view. The tenants and users grow down from the anchor (the field's
    // frame in the host); the servers grow up from the servers bar at the bottom. The tenant and
    // user in the fields are left out of their lists, as is the current server; the users' list
    // needs a tenant. `list` is the tag of the button that asked; an unknown tag opens nothing.
    void show(int list, qx::View& host, const qx::Rect& anchor, const std::string& tenant, const std::string& user);
    // Closes the list and puts the keyboard away.
    void dismiss();
    // Forgets the row whose delete button was tapped (the button's tag is its row).
    void onDeleteUserButtonClicked(qx::View& button);

    // The open list's rows; emptied at the next opening.
    const qx::Value& rows() const { return m_rows; }
    std::shared_ptr<qx::TableView> selectTableView();
    std::shared_ptr<qx::View> coverView();

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;

private:
    std::weak_ptr<QXLogonPickerDelegate> m_delegate;
    qx::Value m_rows { qx::Value::array() };
    // The tenant in the tenant field when the list opened: the users' list is this tenant's.
    std::string m_tenant;
    std::shared_ptr<qx::TableView> m_selectTableView;
    std::shared_ptr<qx::View> m_coverView;
};
