/*
 * Puts a form's field groups on screen through a table the view creates itself and serves as both
 * data source and delegate. The processor and the hosting controller are set from outside and held
 * weakly, so someone else must keep them alive; without a processor the table has no sections. The
 * owner sets both, then calls viewRefresh once the data is there, which is what makes the table
 * visible.
 */
#pragma once

#include "foundation/QXViewLifecycle.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/View.h"

#include <atomic>
#include <map>
#include <memory>
#include <vector>

class QXFormDataGroupModel;
class QXFormDataProcessor;
class QXFormHeadView;
namespace qx {
class TableView;
class ViewController;
}

// The table of one form's fields: one section per field group of the processor, a folding header
// per named group and one field cell per field, its class chosen by the control type. Every
// "ReloadTableView" schedules one reload 0.2 s later; every scroll posts "tableViewScrolling".
class QXFormDataRender : public qx::View, public qx::TableViewDataSource, public qx::TableViewDelegate, public QXViewLifecycle {
public:
    // In seconds, counted from the first post of a burst; later posts in the burst do not extend
    // it.
    static constexpr double reloadDelay = 0.2;

    QXFormDataRender();
    ~QXFormDataRender() override;

    std::string className() const override { return "QXFormDataRender"; }

    std::shared_ptr<QXFormDataProcessor> dataProcessor() const { return m_dataProcessor.lock(); }
    // Does not reload by itself: a table already shown keeps its old rows until the next reload.
    void setDataProcessor(const std::shared_ptr<QXFormDataProcessor>& processor) { m_dataProcessor = processor; }
    std::shared_ptr<qx::ViewController> viewController() const { return m_viewController.lock(); }
    void setViewController(const std::shared_ptr<qx::ViewController>& controller) { m_viewController = controller; }

    // Returns a new vector, but its elements are the processor's own groups, so changing a group
    // changes the model.
    std::vector<std::shared_ptr<QXFormDataGroupModel>> dataSourceArray() const;
    std::shared_ptr<qx::TableView> tableView();
    // The header made for a section, when there is one.
    std::shared_ptr<QXFormHeadView> headViewForSection(long section) const;

    void viewRefresh() override;
    void viewDidAppear() override;
    // Returns at once; the reload follows on the main queue after reloadDelay.
    void tableViewReloadData();
    void onHeadViewClicked(QXFormHeadView&);

    long numberOfSectionsInTableView(qx::TableView&) override;
    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::optional<double> tableViewHeightForHeaderInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForFooterInSection(qx::TableView&, long section) override;
    std::shared_ptr<qx::View> tableViewViewForHeaderInSection(qx::TableView&, long section) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;
    void scrollViewDidScroll(qx::ScrollView&) override;

    void layoutSubviews() override;

private:
    std::shared_ptr<QXFormDataGroupModel> groupAt(long section) const;

    std::weak_ptr<QXFormDataProcessor> m_dataProcessor;
    std::weak_ptr<qx::ViewController> m_viewController;
    std::shared_ptr<qx::TableView> m_tableView;
    // Headers by section index, not by group: when the groups change, the header of that index is
    // refreshed with the new group.
    std::map<std::string, std::shared_ptr<QXFormHeadView>> m_reuseHeadViewDic;
    // The callback captures a bare this, so it must not be called after the view is gone; the
    // subscription is held here to share the view's lifetime.
    qx::Subscription m_reloadObserver;
    // True from the first post until just before the reload runs. It is atomic because posts can
    // come from different threads, and exactly one of them may schedule the reload.
    std::atomic<bool> m_reloadPending { false };
};
