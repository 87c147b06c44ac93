/*
 * Fills, shows and edits one shared drop-down table from the remembered-users record. Opening a
 * list builds its rows, tags the table with the list's number and animates it open over a clear
 * cover; the table then calls back for row counts, heights and cells, and those callbacks read the
 * same rows and tag. A tapped row goes to the delegate and closes the list, while a delete button
 * edits the record, saves it and reloads the table with the list still open. The rows and the tag
 * must therefore change together, before the table is reloaded.
 */
#include "logon/QXLogonPicker.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXFilesManager.h"
#include "foundation/QXRememberedUsersFile.h"
#include "logon/QXLogonPickerDelegate.h"
#include "logon/QXUsersListTableViewCell.h"
#include "net/QXSessionState.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"

using namespace qx;

namespace {

constexpr const char* pickerReuseIdentifier = "reuseCell";

// Scales with the screen width: 40 points on a screen 320 wide, 46.875 on one 375 wide.
double rowHeight()
{
    return Screen::mainScreen().size().width / 320 * 40;
}

// Fetched from the session at each use, so a list opened after a log-on or a deletion shows the
// record as it stands then.
Value record()
{
    return QXSessionState::shared().rememberedUserDic();
}

std::string addServerText()
{
    return QXCommonUtil::getLocalizedStringWithKey("addServers");
}

} // namespace

QXLogonPicker::QXLogonPicker(std::weak_ptr<QXLogonPickerDelegate> delegate)
    : m_delegate(std::move(delegate))
{
}

QXLogonPicker::~QXLogonPicker() = default;

// Made at first use and kept for later openings. The picker must already be owned by a shared
// pointer here, because otherwise weak_from_this() is empty and the table gets no data source or
// delegate.
std::shared_ptr<TableView> QXLogonPicker::selectTableView()
{
    if (!m_selectTableView) {
        m_selectTableView = std::make_shared<TableView>(Rect(), TableViewStyle::Plain);
        m_selectTableView->setDataSource(weak_from_this());
        m_selectTableView->setTableDelegate(weak_from_this());
        m_selectTableView->setBorderWidth(0.5);
        m_selectTableView->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1.0));
    }
    return m_selectTableView;
}

std::shared_ptr<View> QXLogonPicker::coverView()
{
    if (!m_coverView) {
        m_coverView = std::make_shared<View>(Rect(Point(), Screen::mainScreen().size()));
        m_coverView->setBackgroundColor(Color::clearColor());
        auto tap = std::make_shared<TapGestureRecognizer>();
        // The callback holds the picker weakly, so the cover, which the picker owns, does not keep
        // its owner alive in a cycle.
        tap->addAction(qx::weakLambda(this, [](QXLogonPicker& self, GestureRecognizer&) {
            self.dismiss();
        }));
        m_coverView->addGestureRecognizer(tap);
    }
    return m_coverView;
}

// Builds the rows first, then computes a closed and an open frame and animates between them. An
// unknown list returns before a view is touched.
void QXLogonPicker::show(int list, View& host, const Rect& anchor, const std::string& tenant, const std::string& user)
{
    m_rows = Value::array();
    m_tenant = tenant;
    Size screen = Screen::mainScreen().size();
    if (list == static_cast<int>(List::Tenants)) {
        for (auto& key : record()["usersMap"].keys()) {
            if (key != tenant)
                m_rows.append(Value(key));
        }
    } else if (list == static_cast<int>(List::Users)) {
        if (tenant.empty())
            return;
        for (auto& key : record()["usersMap"][tenant].keys()) {
            if (key != user)
                m_rows.append(Value(key));
        }
    } else if (list == static_cast<int>(List::Servers)) {
        // The add-server text takes row 0, so servers start at row 1. The cell, selection and
        // current-server code all depend on that offset.
        m_rows.append(Value(addServerText()));
        Value servers = record()["urlMap"]["urlDicList"];
        for (size_t i = 0; i < servers.count(); ++i)
            m_rows.append(servers.at(i));
        Value current = record()["urlMap"]["currentUrlDic"];
        // Starts at 1 to pass over the add-server text. Removing a row shifts the ones after it,
        // and the loop stops at the first server with the current one's name.
        for (size_t i = 1; i < m_rows.count(); ++i) {
            if (m_rows.at(i)["name"] == current["name"]) {
                m_rows.removeAt(i);
                break;
            }
        }
    } else
        return;

    size_t rows = m_rows.count();
    // Up to four rows get their exact height; more get a fixed share of the screen and scroll. On
    // a 320 by 480 screen, three rows give 120 points and six give 150.
    double height = rows <= 4 ? static_cast<double>(rows) * rowHeight() : screen.height / 480 * 150;
    auto table = selectTableView();
    Rect start;
    Rect end;
    if (list == static_cast<int>(List::Servers)) {
        // The table's lower edge stays put while its top moves up. On a 320 by 480 screen the edge
        // is at 450, so three rows grow from y 450 with height 0 to y 330 with height 120.
        double bottom = screen.height - screen.width / 320 * 30;
        start = Rect(10, bottom, screen.width - 20, 0);
        end = Rect(10, bottom - height, screen.width - 20, height);
    } else {
        start = Rect(anchor.x() - 10, anchor.maxY(), anchor.width(), 0);
        end = Rect(anchor.x() - 10, anchor.maxY(), anchor.width(), height);
    }
    table->setFrame(start);
    auto cover = coverView();
    cover->setFrame(host.frame());
    // The cover goes in before the table, so the table lies above it and its rows get their own
    // taps; taps beside the table reach the cover.
    host.addSubview(cover);
    host.addSubview(table);
    // The tag must be set before the reload, since the cells read it to tell servers from plain
    // names.
    table->setTag(list);
    table->reloadData();
    // The rows are laid out again at the full height: laid out while the list was still growing,
    // only the first would show.
    View::animate(0.3, [table, end] { table->setFrame(end); }, [table](bool) { table->setNeedsLayout(); });
}

void QXLogonPicker::dismiss()
{
    // The host is looked up before the views are removed, as they have no superview afterwards.
    // The table is asked when the cover has none.
    std::shared_ptr<View> host = m_coverView ? m_coverView->superview() : nullptr;
    if (!host && m_selectTableView)
        host = m_selectTableView->superview();
    if (m_coverView)
        m_coverView->removeFromSuperview();
    if (m_selectTableView)
        m_selectTableView->removeFromSuperview();
    if (host)
        host->endEditing(true);
}

long QXLogonPicker::tableViewNumberOfRowsInSection(TableView& table, long)
{
    if (&table != m_selectTableView.get())
        return 0;
    return static_cast<long>(m_rows.count());
}

std::optional<double> QXLogonPicker::tableViewHeightForRow(TableView&, const IndexPath&)
{
    return rowHeight();
}

std::shared_ptr<TableViewCell> QXLogonPicker::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    Size screen = Screen::mainScreen().size();
    auto cell = std::dynamic_pointer_cast<QXUsersListTableViewCell>(table.dequeueReusableCell(pickerReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<QXUsersListTableViewCell>(TableViewCellStyle::Subtitle, pickerReuseIdentifier);
        cell->textLabel()->setFont(Font::systemFontOfSize(screen.height / 480 * 15));
    }
    // The delete button is made once per cell and kept while the cell is reused.
    auto button = cell->deleteButton();
    if (!button) {
        double side = rowHeight();
        // Leaves a 20 point square for the picture whatever the row height: a 40 point row gets
        // insets of 10 on each side.
        double inset = (side - 20) / 2;
        button = std::make_shared<Button>(ButtonType::Custom);
        button->setImage(ImageCatalog::named("icon_delete_gray"));
        button->setContentEdgeInsets(EdgeInsets { inset, inset, inset, inset });
        button->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXLogonPicker& self, Control& sender) {
            self.onDeleteUserButtonClicked(sender);
        }));
    }
    // Set on each pass, because a reused cell may now stand for another row and the delete handler
    // finds its row by this tag.
    button->setTag(static_cast<int>(indexPath.row));
    button->setFrame(Rect(table.frame().width() - rowHeight(), 0, rowHeight(), rowHeight()));

    Value row = m_rows.at(static_cast<size_t>(indexPath.row));
    if (table.tag() == static_cast<int>(List::Servers)) {
        // The add-server row is a plain text, hence the dictionary check before its name is read.
        // That row and the server with the built-in name get no delete button, so neither can be
        // forgotten from the list.
        bool isDefault = row.isDictionary() && row["name"].stringValue() == QXCommonUtil::getLocalizedStringWithKey("serversQXBPM");
        if (indexPath.row == 0 || isDefault) {
            cell->setDeleteButton(nullptr);
            cell->textLabel()->setText(indexPath.row == 0 ? addServerText() : row["name"].stringValue());
            return cell;
        }
        cell->textLabel()->setText(row["name"].stringValue());
    } else
        cell->textLabel()->setText(row.stringValue());
    cell->setDeleteButton(button);
    return cell;
}

// Reports the pick according to the table's tag, then closes the list even when the delegate is
// gone. For a user, the password is looked up under the tenant the list was opened for.
void QXLogonPicker::tableViewDidSelectRow(TableView& table, const IndexPath& indexPath)
{
    if (&table != m_selectTableView.get())
        return;
    Value row = m_rows.at(static_cast<size_t>(indexPath.row));
    if (auto delegate = m_delegate.lock()) {
        if (table.tag() == static_cast<int>(List::Tenants))
            delegate->logonPickerPickedTenant(row.stringValue());
        else if (table.tag() == static_cast<int>(List::Users))
            delegate->logonPickerPickedUser(row.stringValue(), record()["usersMap"][m_tenant][row.stringValue()].stringValue());
        else if (indexPath.row > 0)
            delegate->logonPickerPickedServer(row);
        else
            delegate->logonPickerAskedToAddServer();
    }
    dismiss();
}

// Edits the record through the nested values taken from it, then writes the session's record, so
// it relies on those values sharing their storage with the record.
void QXLogonPicker::onDeleteUserButtonClicked(View& button)
{
    auto table = selectTableView();
    size_t row = static_cast<size_t>(button.tag());
    // The tag dates from when the cell was filled, so a row past the end of the current rows is
    // ignored.
    if (row >= m_rows.count())
        return;
    Value picked = m_rows.at(row);
    Value rec = record();
    Value usersMap = rec["usersMap"];
    Value usersList = rec["usersList"];
    // Without a user, all entries of the tenant match; with one, just that user's. Each match
    // loses its list entry and has its folder emptied.
    auto forgetUsers = [&](const std::string& tenant, const std::optional<std::string>& user) {
        if (!usersList.isArray())
            return;
        // Runs from the end so that a removal does not shift entries still to be visited: three
        // entries are seen as 2, 1, 0.
        for (size_t i = usersList.count(); i-- > 0;) {
            Value entry = usersList.at(i);
            if (entry["tenantName"].stringValue() != tenant || (user && entry["userName"].stringValue() != *user))
                continue;
            usersList.removeAt(i);
            QXFilesManager::deleteAllForDocumentsDir(QXFilesManager::getDirectoryForDocuments(tenant + "/" + entry["userName"].stringValue()));
        }
    };

    if (table->tag() == static_cast<int>(List::Tenants)) {
        std::string tenant = picked.stringValue();
        forgetUsers(tenant, std::nullopt);
        if (usersMap.isDictionary())
            usersMap.remove(tenant);
    } else if (table->tag() == static_cast<int>(List::Users)) {
        std::string user = picked.stringValue();
        forgetUsers(m_tenant, user);
        // A user without a list entry still has a folder of its own to empty.
        QXFilesManager::deleteAllForDocumentsDir(QXFilesManager::getDirectoryForDocuments(m_tenant + "/" + user));
        Value tenantUsers = usersMap[m_tenant];
        if (tenantUsers.isDictionary()) {
            tenantUsers.remove(user);
            // A tenant does not stay in the map without users. The delegate hears of it because
            // this tenant's name is the one in the field.
            if (tenantUsers.empty()) {
                usersMap.remove(m_tenant);
                if (auto delegate = m_delegate.lock())
                    delegate->logonPickerForgotTenant();
            }
        }
    } else {
        Value servers = rec["urlMap"]["urlDicList"];
        // Name and address must both match, so a server that shares just the name stays. A missing
        // list counts as zero entries.
        for (size_t i = servers.isArray() ? servers.count() : 0; i-- > 0;) {
            Value entry = servers.at(i);
            if (entry["name"] == picked["name"] && entry["url"] == picked["url"])
                servers.removeAt(i);
        }
    }
    QXRememberedUsersFile::write(QXSessionState::shared().rememberedUserDic());
    // The row leaves the table's own rows too, and the reload gives the remaining buttons their
    // new row tags.
    m_rows.removeAt(row);
    table->reloadData();
}
