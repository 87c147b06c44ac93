/*
 * Attaches pull-to-refresh controls to a table and ends their refreshing state. The table itself
 * holds the controls, so nothing is stored here: each call asks the table for its header or footer
 * and creates one only when there is none. An installed control reports a pull through its
 * value-changed event, which runs the stored action; the end calls do nothing on a table without
 * that control.
 */
#include "foundation/QXTableRefresh.h"

#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableView.h"

using namespace qx;

namespace QXTableRefresh {

namespace {

void setAction(RefreshControl& control, std::function<void()> action)
{
    // Earlier registrations go first; otherwise a second install would run the old action as well
    // as the new one.
    control.removeTarget(nullptr, {}, ControlEventValueChanged);
    control.addAction(ControlEventValueChanged, [action = std::move(action)](Control&) { action(); });
}

} // namespace

void addRefreshHeader(TableView& table, std::function<void()> action)
{
    auto header = table.refreshHeader();
    if (!header) {
        header = std::make_shared<RefreshControl>(RefreshControl::Position::Top);
        table.setRefreshHeader(header);
    }
    setAction(*header, std::move(action));
}

void setRefreshFooter(TableView& table, std::function<void()> action)
{
    // The footer stops refreshing before the table lets go of it.
    if (!action) {
        if (auto footer = table.refreshFooter())
            footer->endRefreshing();
        table.setRefreshFooter(nullptr);
        return;
    }
    auto footer = table.refreshFooter();
    if (!footer) {
        footer = std::make_shared<RefreshControl>(RefreshControl::Position::Bottom);
        table.setRefreshFooter(footer);
    }
    setAction(*footer, std::move(action));
}

void endHeaderRefreshing(TableView& table)
{
    if (auto header = table.refreshHeader())
        header->endRefreshing();
}

void endFooterRefreshing(TableView& table)
{
    if (auto footer = table.refreshFooter())
        footer->endRefreshing();
}

} // namespace QXTableRefresh
