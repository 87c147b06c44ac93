// The drop-down lists of the log-on screen: remembered tenants, the remembered users of the tenant
// in the tenant field, and the remembered servers after an add-server row.

#include "logon/QXLogonViewController.h"

#include "foundation/QXCommonUtil.h"
#include "foundation/QXFilesManager.h"
#include "foundation/QXLabel.h"
#include "logon/QXAddServerViewController.h"
#include "foundation/QXCheckBox.h"
#include "net/QXSessionState.h"
#include "logon/QXUsersListTableViewCell.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

using namespace qx;

namespace {

constexpr const char* pickerReuseIdentifier = "reuseCell";

double rowHeight()
{
    return Screen::mainScreen().size().width / 320 * 40;
}

Value record()
{
    return QXSessionState::shared().rememberedUserDic();
}

std::string addServerText()
{
    return QXCommonUtil::getLocalizedStringWithKey("addServers");
}

} // namespace

void QXLogonViewController::showSelectTableView(View& button)
{
    view()->endEditing(true);
    m_dataSourceArray = Value::array();
    Size screen = Screen::mainScreen().size();
    Rect anchor;
    int tag = button.tag();
    if (tag == 0) {
        std::string tenant = tenantNameTextField()->text();
        for (auto& key : record()["usersMap"].keys()) {
            if (key != tenant)
                m_dataSourceArray.append(Value(key));
        }
        anchor = tenantNameTextField()->convertRectTo(tenantNameTextField()->bounds(), view().get());
    } else if (tag == 1) {
        std::string tenant = tenantNameTextField()->text();
        if (tenant.empty())
            return;
        std::string user = userNameTextField()->text();
        for (auto& key : record()["usersMap"][tenant].keys()) {
            if (key != user)
                m_dataSourceArray.append(Value(key));
        }
        anchor = userNameTextField()->convertRectTo(userNameTextField()->bounds(), view().get());
    } else if (tag == 2) {
        m_dataSourceArray.append(Value(addServerText()));
        Value list = record()["urlMap"]["urlDicList"];
        for (size_t i = 0; i < list.count(); ++i)
            m_dataSourceArray.append(list.at(i));
        Value current = record()["urlMap"]["currentUrlDic"];
        for (size_t i = 1; i < m_dataSourceArray.count(); ++i) {
            if (m_dataSourceArray.at(i)["name"] == current["name"]) {
                m_dataSourceArray.removeAt(i);
                break;
            }
        }
    } else
        return;

    size_t rows = m_dataSourceArray.count();
    double height = rows <= 4 ? static_cast<double>(rows) * rowHeight() : screen.height / 480 * 150;
    auto table = selectTableView();
    Rect start;
    Rect end;
    if (tag == 2) {
        double bottom = screen.height - screen.width / 320 * 30;
        start = Rect(10, bottom, screen.width - 20, 0);
        end = Rect(10, bottom - height, screen.width - 20, height);
    } else {
        start = Rect(anchor.x() - 10, anchor.maxY(), anchor.width(), 0);
        end = Rect(anchor.x() - 10, anchor.maxY(), anchor.width(), height);
    }
    table->setFrame(start);
    view()->addSubview(coverView());
    view()->addSubview(table);
    table->setTag(tag);
    table->reloadData();
    // The rows are laid out again at the full height: laid out while the list was still growing,
    // only the first would show.
    View::animate(0.3, [table, end] { table->setFrame(end); }, [table](bool) { table->setNeedsLayout(); });
}

void QXLogonViewController::dismissCoverView()
{
    if (m_coverView)
        m_coverView->removeFromSuperview();
    if (m_selectTableView)
        m_selectTableView->removeFromSuperview();
    view()->endEditing(true);
}

long QXLogonViewController::tableViewNumberOfRowsInSection(TableView& table, long)
{
    if (&table != m_selectTableView.get())
        return 0;
    return static_cast<long>(m_dataSourceArray.count());
}

std::optional<double> QXLogonViewController::tableViewHeightForRow(TableView&, const IndexPath&)
{
    return rowHeight();
}

std::shared_ptr<TableViewCell> QXLogonViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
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
        double inset = (side - 20) / 2;
        button = std::make_shared<Button>(ButtonType::Custom);
        button->setImage(ImageCatalog::named("icon_delete_gray"));
        button->setContentEdgeInsets(EdgeInsets { inset, inset, inset, inset });
        std::weak_ptr<QXLogonViewController> weakSelf = protectedThis();
        button->addAction(ControlEventTouchUpInside, qx::weakLambda(weakSelf, [](QXLogonViewController& self, Control& sender) {
            self.onDeleteUserButtonClicked(sender);
        }));
    }
    button->setTag(static_cast<int>(indexPath.row));
    button->setFrame(Rect(table.frame().width() - rowHeight(), 0, rowHeight(), rowHeight()));

    Value row = m_dataSourceArray.at(static_cast<size_t>(indexPath.row));
    if (table.tag() == 2) {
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

void QXLogonViewController::tableViewDidSelectRow(TableView& table, const IndexPath& indexPath)
{
    if (&table != m_selectTableView.get())
        return;
    Value row = m_dataSourceArray.at(static_cast<size_t>(indexPath.row));
    if (table.tag() == 0) {
        tenantNameTextField()->setText(row.stringValue());
        userNameTextField()->setText({});
        passwordTextField()->setText({});
        rememberMeCheckBox()->setChecked(true);
        autoLogonCheckBox()->setChecked(true);
    } else if (table.tag() == 1) {
        std::string password = record()["usersMap"][tenantNameTextField()->text()][row.stringValue()].stringValue();
        userNameTextField()->setText(row.stringValue());
        passwordTextField()->setText(password);
        rememberMeCheckBox()->setChecked(true);
        autoLogonCheckBox()->setChecked(!password.empty());
    } else if (indexPath.row > 0) {
        QXSessionState::shared().setBaseUrl(row["url"]);
        m_baseUrlChanged = true;
        updateServersLabel(row);
        Value urlMap = record()["urlMap"];
        if (urlMap.isDictionary())
            urlMap.set("currentUrlDic", row);
    } else {
        auto page = std::make_shared<QXAddServerViewController>();
        std::weak_ptr<QXLogonViewController> weakSelf = protectedThis();
        page->setAddServerDoneBlock(qx::weakLambda(weakSelf, [](QXLogonViewController& self, const Value& server) {
            QXSessionState::shared().setBaseUrl(server["url"]);
            self.updateServersLabel(server);
        }));
        presentViewController(page, true);
    }
    dismissCoverView();
}

void QXLogonViewController::onDeleteUserButtonClicked(View& button)
{
    auto table = selectTableView();
    size_t row = static_cast<size_t>(button.tag());
    if (row >= m_dataSourceArray.count())
        return;
    Value picked = m_dataSourceArray.at(row);
    Value rec = record();
    Value usersMap = rec["usersMap"];
    Value usersList = rec["usersList"];
    auto forgetUsers = [&](const std::string& tenant, const std::optional<std::string>& user) {
        if (!usersList.isArray())
            return;
        for (size_t i = usersList.count(); i-- > 0;) {
            Value entry = usersList.at(i);
            if (entry["tenantName"].stringValue() != tenant || (user && entry["userName"].stringValue() != *user))
                continue;
            usersList.removeAt(i);
            QXFilesManager::deleteAllForDocumentsDir(QXFilesManager::getDirectoryForDocuments(tenant + "/" + entry["userName"].stringValue()));
        }
    };

    if (table->tag() == 0) {
        std::string tenant = picked.stringValue();
        forgetUsers(tenant, std::nullopt);
        if (usersMap.isDictionary())
            usersMap.remove(tenant);
    } else if (table->tag() == 1) {
        std::string tenant = tenantNameTextField()->text();
        std::string user = picked.stringValue();
        forgetUsers(tenant, user);
        // A user without a list entry still has a folder of its own to empty.
        QXFilesManager::deleteAllForDocumentsDir(QXFilesManager::getDirectoryForDocuments(tenant + "/" + user));
        Value tenantUsers = usersMap[tenant];
        if (tenantUsers.isDictionary()) {
            tenantUsers.remove(user);
            if (tenantUsers.empty()) {
                usersMap.remove(tenant);
                tenantNameTextField()->setText({});
            }
        }
    } else {
        Value list = rec["urlMap"]["urlDicList"];
        for (size_t i = list.isArray() ? list.count() : 0; i-- > 0;) {
            Value entry = list.at(i);
            if (entry["name"] == picked["name"] && entry["url"] == picked["url"])
                list.removeAt(i);
        }
    }
    writeRememberedUsers();
    m_dataSourceArray.removeAt(row);
    table->reloadData();
}
