#pragma once

#include "foundation/QXViewLifecycle.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/View.h"
#include "report/QXReportTableViewCell.h"
#include "report/model/ReportSettingType.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qx {
class Button;
class ImageView;
class TableView;
class ViewController;
}
class QXBounceMenuItem;
class QXOutcome;
class QXReportChartViewController;
class QXReportDataProcessor;
class QXReportFilterViewController;
class QXReportLineModel;
class QXReportTplModel;

// One report shown portrait: a list of row cards with pull-down reload and pull-up paging, a pane
// of pinned rows above it with a divider the user drags, a floating button that opens the action
// menu, and picking rows into the temporary folder. It owns the report's processor, which does
// every request and holds the template, the query and the rows; the sheets it opens share it.
class QXReportDataRender : public qx::View,
                           public qx::TableViewDataSource,
                           public qx::TableViewDelegate,
                           public QXReportTableViewCellDelegate,
                           public QXViewLifecycle {
public:
    // What the query sheet and the history run once a query's first page is in: the list shows it
    // from its first row, with the paging footer renewed.
    std::function<void()> redrawAfterQuery();
    static constexpr const char* reuseIdentifier = "reportTableViewCell";
    static constexpr double rowPadding = 60;
    static constexpr double paneDuration = 0.3;
    static constexpr double flyOffDuration = 1.2;

    // The tags of the action menu's entries; 0 to 4 are also the column chooser's kinds.
    enum ReportActionTag : int {
        ActionHide = 0,
        ActionHighlight = 1,
        ActionSortDescending = 2,
        ActionSortAscending = 3,
        ActionStatistics = 4,
        ActionChart = 5,
        ActionQuery = 6,
        ActionLandscape = 7,
        ActionQueryHistory = 8,
    };

    static std::shared_ptr<QXReportDataRender> create();
    QXReportDataRender();
    ~QXReportDataRender() override;

    std::string className() const override { return "QXReportDataRender"; }

    const std::shared_ptr<QXReportDataProcessor>& dataProcessor() const { return m_dataProcessor; }
    std::shared_ptr<qx::ViewController> viewController() const { return m_viewController.lock(); }
    void setViewController(std::weak_ptr<qx::ViewController> controller) { m_viewController = std::move(controller); }
    bool enableFilter() const { return m_enableFilter; }
    void setEnableFilter(bool value) { m_enableFilter = value; }
    bool enableDataPicker() const { return m_enableDataPicker; }
    void setEnableDataPicker(bool value) { m_enableDataPicker = value; }
    bool enableLandscape() const { return m_enableLandscape; }
    void setEnableLandscape(bool value) { m_enableLandscape = value; }

    std::shared_ptr<qx::TableView> reportTableView();
    std::shared_ptr<qx::TableView> frozenListTableView();
    std::shared_ptr<qx::ImageView> splitMarkImageView();
    std::shared_ptr<qx::ImageView> animationFreezeOne();
    std::shared_ptr<qx::Button> actionButton();
    const std::vector<std::shared_ptr<QXReportLineModel>>& beFrozenLines() const { return m_beFrozenLines; }
    bool navSlideStatusChange() const { return m_navSlideStatusChange; }

    std::shared_ptr<QXReportTplModel> reportTplModel() const;
    int64_t dataCount() const;
    int64_t total() const;
    // The menu entries the action menu offers now, in order, as (tag, title, icon).
    struct MenuEntry {
        int tag;
        const char* title;
        const char* icon;
    };
    std::vector<MenuEntry> menuEntries() const;
    // The chart screen the menu presents, made and loading its page once a report with graphs has
    // loaded; null before that and for a report without graphs.
    const std::shared_ptr<QXReportChartViewController>& preparedChartScreen() const { return m_chartScreen; }

    void layoutSubviews() override;

    // The finish block gets the load's outcome.
    void loadReportDataWithReportTplId(const qx::Value& reportTplId, const qx::Value& queryString,
        std::function<void(const QXOutcome&)> finishBlock);
    // Whether the rows shown came from a load, reload or page that succeeded: the grid's own loads
    // (the first one, pulling down, sorting, the next page) keep it.
    bool lastLoadSucceeded() const { return m_lastLoadSucceeded; }
    void viewDidAppear() override;
    void reloadReportData();
    void reloadReportTableView();
    // What the list shows where a load that succeeded found no row.
    static constexpr const char* noRowsText = "暂无数据";
    // Whether the list shows that it has no row.
    bool showsNoRows() const { return m_noRowsNotice && !m_noRowsNotice->isHidden(); }
    void showMenu(qx::Button& sender);
    void menuAction(QXBounceMenuItem&);
    void menuActionWithTag(int tag);
    void openSettingWithType(ReportSettingType, const std::string& title, std::function<void(const qx::Value&)> setDoneBlock);

    void portraitReportCellFrozenChange(QXReportTableViewCell&, const std::shared_ptr<QXReportLineModel>&) override;
    void portraitReportCellPickedReportData(QXReportTableViewCell&, const std::shared_ptr<QXReportLineModel>&) override;
    // Pins or releases a row as the compare button does once its fold has ended.
    void frozenChangeWithReportLine(const std::shared_ptr<QXReportLineModel>&);

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;

    void touchesBegan(const qx::TouchList&) override;
    void touchesMoved(const qx::TouchList&) override;
    void touchesEnded(const qx::TouchList&) override;

private:
    void createUI();
    // Reloads the list and shows whether it has any row.
    void showRows();
    void addRefreshHeader();
    void addRefreshFooter();
    void changeFrozenLines();
    void changedNavSlideStatus();
    // The query sheet for this report; after a query it redraws the rows and the footer.
    std::shared_ptr<QXReportFilterViewController> filterSheet();
    void observe(const char* name, std::function<void(QXReportDataRender&)>);
    std::shared_ptr<QXReportLineModel> lineAt(qx::TableView&, long row) const;
    // Makes the menu's chart screen and starts loading its page when the report has graphs.
    void prepareCharts();
    std::shared_ptr<QXReportChartViewController> chartScreen();

    std::shared_ptr<QXReportDataProcessor> m_dataProcessor;
    std::weak_ptr<qx::ViewController> m_viewController;
    bool m_enableFilter { true };
    bool m_enableDataPicker { true };
    bool m_enableLandscape { true };
    std::shared_ptr<qx::TableView> m_reportTableView;
    std::shared_ptr<qx::TableView> m_frozenListTableView;
    std::shared_ptr<qx::View> m_noRowsNotice;
    std::shared_ptr<qx::ImageView> m_splitMarkImageView;
    std::shared_ptr<qx::ImageView> m_animationFreezeOne;
    std::shared_ptr<qx::Button> m_actionButton;
    std::vector<std::shared_ptr<QXReportLineModel>> m_beFrozenLines;
    bool m_isFirstShow { true };
    bool m_lastLoadSucceeded { true };
    bool m_uiCreated { false };
    bool m_navSlideStatusChange { false };
    qx::Point m_oldPoint;
    std::vector<qx::Subscription> m_observers;
    // One chart screen, and so one page, for the report screen's life.
    std::shared_ptr<QXReportChartViewController> m_chartScreen;
};
