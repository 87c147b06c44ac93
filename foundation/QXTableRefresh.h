#pragma once

#include <functional>

namespace qx {
class TableView;
}

// The pull-down and pull-up refresh of the home screens' tables. Installing one where there is
// one already gives it the new action.
namespace QXTableRefresh {

void addRefreshHeader(qx::TableView&, std::function<void()> action);
// Installs the pull-up refresh with the action, or removes it when the action is empty.
void setRefreshFooter(qx::TableView&, std::function<void()> action);
void endHeaderRefreshing(qx::TableView&);
void endFooterRefreshing(qx::TableView&);

} // namespace QXTableRefresh
