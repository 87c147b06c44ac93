/*
 * Shows a paged list of followed items and opens the screen that belongs to a tapped one. A load
 * asks for rows from the offset in m_positionFocusCont: offset 0 replaces m_focusItems, a higher
 * one appends to it, and a good answer then moves the offset on and sets or clears the pull-up
 * footer. Notifications and the pull-down header put the offset back to 0 before loading. The
 * table callbacks read m_focusItems by row number, so a changed vector is followed by a table
 * reload. Removing an item goes to the server and leaves the vector alone.
 */
#include "home/QXMyFocusViewController.h"

#include "form/model/QXFormNotifications.h"
#include "form/ui/QXFormListCellModel.h"
#include "form/ui/QXFormListViewController.h"
#include "form/ui/screen/QXFormDataViewController.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXTableRefresh.h"
#include "foundation/ViewControllerNewProperties.h"
#include "home/QXFocusTableViewCell.h"
#include "home/QXHomeScreenParts.h"
#include "home/QXPositionFocusModel.h"
#include "me/QXMeNotifications.h"
#include "net/QXFailureAlert.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXNetNotifications.h"
#include "net/QXRoleActionModel.h"
#include "net/QXSessionState.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "report/QXLandscapeReportViewController.h"
#include "report/QXReportChartViewController.h"
#include "report/QXReportDataViewController.h"
#include "report/model/QXReportCodes.h"
#include "report/model/QXReportListCellModel.h"
#include "workflow/QXWFDataViewController.h"
#include "workflow/QXWFListCellModel.h"
#include "workflow/QXWFListViewController.h"
#include "workflow/QXWorkflowNotifications.h"

using namespace qx;

QXMyFocusViewController::QXMyFocusViewController() = default;

QXMyFocusViewController::~QXMyFocusViewController()
{
}

void QXMyFocusViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::whiteColor());
    auto bar = ownBarWithTable(*this);
    // These names share one handler that fetches the first page again. The form notification
    // subscribed after the loop only redraws the rows already held.
    for (const char* name : { QXMeNotifications::userPositionChange, QXWorkflowNotifications::updateWorkFlow, QXWorkflowNotifications::wfDataSubmitDone, QXWorkflowNotifications::deleteWFInstance, QXFormNotifications::deleteFormInstance,
             QXNetNotifications::positionFocusChange, QXMeNotifications::userPortraitImageUpdate }) {
        m_observers.push_back(NotificationCenter::defaultCenter().subscribe(name, qx::weakLambda(this, [](QXMyFocusViewController& self, const Notification&) { self.freshPositionFocusData(); })));
    }
    // No request here: the models stay and the table draws them again.
    m_observers.push_back(NotificationCenter::defaultCenter().subscribe(QXFormNotifications::reloadTableView, qx::weakLambda(this, [](QXMyFocusViewController& self, const Notification&) { self.reloadTableView(); })));
    freshPositionFocusData();
    // Stays visible until the first page arrives or a load fails; both paths in getPositionFocus
    // hide it.
    bar->showProgress();
    setAnimationForTabBar(*this, false);
    setForbidNavSlideBack(*this, true);
    if (auto table = tableView(*this)) {
        table->setSeparatorInset(EdgeInsets { 0, 60, 0, 0 });
        // The pull-down spinner is ended by the answer in getPositionFocus, on success as well as
        // on failure.
        QXTableRefresh::addRefreshHeader(*table, qx::weakLambda(this, [](QXMyFocusViewController& self) {
            self.m_positionFocusCont = 0;
            self.getPositionFocus();
        }));
    }
}

void QXMyFocusViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // Draws the held rows again without a request. The detail screens opened from here were handed
    // the row's own model, so it may have changed while they were in front.
    if (auto table = tableView(*this))
        table->reloadData();
}

void QXMyFocusViewController::freshPositionFocusData()
{
    // Must come before the call, which reads the offset at once. With the old offset the answer
    // would be appended as a further page instead of replacing the list.
    m_positionFocusCont = 0;
    getPositionFocus();
}

std::vector<std::shared_ptr<QXPositionFocusModel>> QXMyFocusViewController::getFocusListData(const Value& rows)
{
    // One model for each element in the server's order, so a table row number is also the index
    // into the result. No elements give an empty vector.
    std::vector<std::shared_ptr<QXPositionFocusModel>> items;
    for (auto& row : rows.items())
        items.push_back(QXBaseModel::modelWithDicData<QXPositionFocusModel>(row));
    return items;
}

void QXMyFocusViewController::getPositionFocus()
{
    // While this is false the row count callback keeps the empty picture away, so a running load
    // does not look like an empty list.
    m_getPositionFocusDone = false;
    // Copied into the answer's handler, so that the answer is treated as the page it was asked
    // for, whatever the member holds by then.
    int64_t start = m_positionFocusCont;
    // The limit has to equal pageSize, because the offset moves on by pageSize after each good
    // answer. If they differed, rows would be skipped or fetched twice.
    QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::sessionDataEndpoint(),
        Value::dictionary({ { "action", "getPositionFocus" }, { "start", start }, { "limit", "10" } }),
        qx::weakLambda(this, [start](QXMyFocusViewController& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            if (!outcome.success()) {
                // The items shown stay, and a list that never arrived is not an empty one. A failed
                // further page ends its pull-up as well, so the list can be pulled again.
                self.m_getPositionFocusDone = true;
                if (auto table = tableView(self)) {
                    // The reload makes the row count callback run with the done flag set again, so
                    // the empty picture returns if an earlier first page had come back empty.
                    table->reloadData();
                    QXTableRefresh::endHeaderRefreshing(*table);
                    QXTableRefresh::endFooterRefreshing(*table);
                }
                if (auto bar = customNavigationBar(self))
                    bar->hideProgress();
                QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
                return;
            }
            const auto& envelope = answer.envelope;
            auto table = tableView(self);
            auto items = getFocusListData(envelope->data());
            // A further page goes behind the rows shown. Offset 0 replaces them all, which also
            // drops items the server no longer lists.
            if (start != 0) {
                self.m_focusItems.insert(self.m_focusItems.end(), items.begin(), items.end());
                if (table)
                    QXTableRefresh::endFooterRefreshing(*table);
            } else {
                self.m_focusItems = std::move(items);
                self.m_focusListArrived = true;
                if (auto bar = customNavigationBar(self))
                    bar->hideProgress();
                if (table)
                    QXTableRefresh::endHeaderRefreshing(*table);
            }
            // Moves on by the page size, not by the rows received. With a total of 23 the offset
            // becomes 10, then 20, both below 23, so the footer stays; after the third page it is
            // 30 and the footer goes.
            self.m_positionFocusCont = start + pageSize;
            if (table) {
                if (self.m_positionFocusCont < envelope->total().integerValue()) {
                    // Calls getPositionFocus without resetting the offset, so the pull-up
                    // continues where the last page ended.
                    QXTableRefresh::setRefreshFooter(*table, qx::weakLambda(&self, [](QXMyFocusViewController& again) { again.getPositionFocus(); }));
                } else
                    QXTableRefresh::setRefreshFooter(*table, nullptr);
            }
            self.m_getPositionFocusDone = true;
            // Comes after the items and both flags are set, since the reload asks for the row
            // count and decides on the empty picture from them.
            if (table)
                table->reloadData();
        }));
}

void QXMyFocusViewController::reloadTableView()
{
    // Queued on the main queue, so the table is looked up and reloaded in a later turn and not
    // inside the notification's own call.
    DispatchQueue::main()->async(qx::weakLambda(this, [](QXMyFocusViewController& self) {
        if (auto table = tableView(self))
            table->reloadData();
    }));
}

long QXMyFocusViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    // The row count callback also settles the empty picture: it is cleared at first and shown only
    // when no load is running, a first page has arrived and it held nothing. Code that changes one
    // of these must reload the table for the picture to follow.
    if (auto bar = customNavigationBar(*this)) {
        bar->showDataEmpty(false);
        if (m_getPositionFocusDone && m_focusListArrived && m_focusItems.empty())
            bar->showDataEmpty(true, ImageCatalog::named("icon_focus_empty"));
    }
    return static_cast<long>(m_focusItems.size());
}

std::optional<double> QXMyFocusViewController::tableViewHeightForRow(TableView&, const IndexPath& indexPath)
{
    // at() throws for a row beyond the vector instead of reading past its end.
    return m_focusItems.at(static_cast<size_t>(indexPath.row))->height();
}

std::shared_ptr<TableViewCell> QXMyFocusViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    // The cast gives null both when no cell waits for reuse and when the waiting one has another
    // type; either way a new cell is made under the same identifier.
    auto cell = std::dynamic_pointer_cast<QXFocusTableViewCell>(table.dequeueReusableCell(reuseIdentifier));
    if (!cell)
        cell = std::make_shared<QXFocusTableViewCell>(TableViewCellStyle::Subtitle, reuseIdentifier);
    // Needed for reused cells too, as they still show the row they served before.
    cell->refreshUIWithPositionFocusModel(m_focusItems.at(static_cast<size_t>(indexPath.row)));
    return cell;
}

void QXMyFocusViewController::tableViewDidSelectRow(TableView&, const IndexPath& indexPath)
{
    openFollowed(*m_focusItems.at(static_cast<size_t>(indexPath.row)));
}

void QXMyFocusViewController::openFollowed(const QXPositionFocusModel& item)
{
    auto* navigation = navigationController();
    // Without a navigation controller the screen is dropped and the tap does nothing.
    auto push = [navigation](std::shared_ptr<ViewController> screen) {
        if (navigation)
            navigation->pushViewController(std::move(screen), true);
    };
    // A single form or workflow opens only if the follow is not of the template kind and the data
    // model has the matching class. If either fails, the tap falls back to the template's list.
    bool hasInstance = item.focusType() != QXPositionFocusModel::FocusTypeTemplate;
    // An item whose type is not recognised has no value here and opens nothing.
    auto type = item.focusTplType();
    if (!type)
        return;
    switch (*type) {
    case FocusTplType::Form:
        if (auto row = std::dynamic_pointer_cast<QXFormListCellModel>(item.dataModel()); row && hasInstance) {
            auto screen = std::make_shared<QXFormDataViewController>();
            screen->setTitle(row->title().stringValue());
            screen->setFormTplId(item.tplId());
            screen->setFormInstanceId(row->Id());
            screen->setFormListModel(row);
            push(screen);
        } else {
            auto screen = std::make_shared<QXFormListViewController>();
            screen->setTitle(item.tplName().stringValue());
            screen->setFormTplId(item.tplId());
            push(screen);
        }
        break;
    case FocusTplType::Workflow:
        if (auto row = std::dynamic_pointer_cast<QXWFListCellModel>(item.dataModel()); row && hasInstance) {
            auto screen = std::make_shared<QXWFDataViewController>();
            screen->setTitle(row->WFTplName().stringValue());
            screen->setWfTplId(item.tplId());
            screen->setWfInstanceId(row->Id());
            screen->setWfListModel(row);
            push(screen);
        } else {
            auto screen = std::make_shared<QXWFListViewController>();
            screen->setTitle(item.tplName().stringValue());
            screen->setWFTplId(item.tplId());
            push(screen);
        }
        break;
    case FocusTplType::Report: {
        // The entry is keyed by the template id itself here, unlike the menu's report key.
        Value entry = QXSessionState::shared().integrateReportDic().get(item.tplId().stringValue());
        // Without a report model the screen gets an empty Value as its query.
        auto query = std::dynamic_pointer_cast<QXReportListCellModel>(item.dataModel());
        Value queryString = query ? query->data() : Value();
        // This kind is presented modally and needs no navigation controller. The break inside
        // leaves the switch, so the code below serves the other report types.
        if (reportTypeFromValue(entry.get("ReportType")) == QXReportType::Landscape) {
            auto screen = std::make_shared<QXLandscapeReportViewController>();
            screen->setTitle(item.tplName().stringValue());
            screen->setReportTplId(item.tplId());
            screen->setReportInstanceId(item.instanceId());
            screen->setQueryString(queryString);
            screen->setModalTransitionStyle(ModalTransitionStyle::FlipHorizontal);
            presentViewController(screen, true);
            break;
        }
        auto screen = std::make_shared<QXReportDataViewController>();
        screen->setTitle(item.tplName().stringValue());
        screen->setReportTplId(item.tplId());
        screen->setReportInstanceId(item.instanceId());
        screen->setQueryString(queryString);
        // What may be created from the report comes from the session's entry, not from the
        // followed item.
        screen->setEnableCreateAndDelete(entry.get("EnableCreateAndDelete").boolValue());
        screen->setObjTplId(entry.get("ObjTplId"));
        screen->setObjTplName(entry.get("ObjTplName"));
        screen->setCreateObjType(entry.get("CreateObjTplType").integerValue());
        screen->setObjRoleActionModel(QXBaseModel::modelWithDicData<QXRoleActionModel>(entry.get("RoleAction")));
        push(screen);
        break;
    }
    case FocusTplType::ReportGraph: {
        // Unlike the report case, the title is the item's own and the query is read from "Data" in
        // the item's raw data, with no session entry involved.
        auto screen = std::make_shared<QXReportChartViewController>();
        screen->setTitle(item.title().stringValue());
        screen->setReportTplId(item.tplId());
        screen->setReportInstanceId(item.instanceId());
        screen->setQueryString(item.data().get("Data"));
        screen->setGraphId(item.graphId());
        push(screen);
        break;
    }
    }
}

TableViewCellEditingStyle QXMyFocusViewController::tableViewEditingStyleForRow(TableView&, const IndexPath&)
{
    return TableViewCellEditingStyle::Delete;
}

void QXMyFocusViewController::tableViewCommitEditingStyle(TableView&, TableViewCellEditingStyle style, const IndexPath& indexPath)
{
    // Other editing styles are ignored; only Delete is offered by tableViewEditingStyleForRow.
    if (style != TableViewCellEditingStyle::Delete)
        return;
    // The row stays until the server agrees: the announced change then reloads the list.
    auto item = m_focusItems.at(static_cast<size_t>(indexPath.row));
    // No callback is passed, so nothing here reacts to the result directly; the list changes
    // through the notifications subscribed in viewDidLoad.
    QXInternetConnecter::removePositionFocusWithTplType(item->tplType(), item->tplId(), item->instanceId(), item->graphId(), nullptr);
}

std::string QXMyFocusViewController::tableViewTitleForDeleteConfirmationButton(TableView&, const IndexPath&)
{
    return "取消关注";
}
