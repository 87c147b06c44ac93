#pragma once

#include "foundation/QXHeadScrollViewDataSource.h"
#include "foundation/QXHeadScrollViewDelegate.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>

class QXFilterHistoryRender;
class QXFilterRender;
class QXHeadScrollView;
class QXReportDataProcessor;

// The query sheet of a report, titled "查询": a two-tab strip with "编辑查询" (the query panel,
// QXFilterRender) and "查询历史" (the history list, QXFilterHistoryRender, reloaded each time its
// tab is chosen). The bar's left button ("icon_close_filter") closes the sheet; a successful query
// or rerun closes it too.
//
// Entry (the report screen's menu "查询", and a load refused for want of required conditions):
//
//     auto sheet = QXReportFilterViewController::create(processor);   // held weakly
//     sheet->setFilterDoneBlock([] { /* the processor holds the new first page */ });
//     reportScreen->presentViewController(sheet, true);
//
// What the sheet changes lives in the processor: its conditions, query string, report instance id,
// first page and history.
class QXReportFilterViewController : public qx::ViewController, public QXHeadScrollViewDataSource, public QXHeadScrollViewDelegate {
public:
    using FilterDoneBlock = std::function<void()>;

    static constexpr double tabHeight = 44;

    static std::shared_ptr<QXReportFilterViewController> create(std::weak_ptr<QXReportDataProcessor>);
    QXReportFilterViewController();
    ~QXReportFilterViewController() override;

    std::string className() const override { return "QXReportFilterViewController"; }

    void viewDidLoad() override;

    std::shared_ptr<QXReportDataProcessor> dataProcessor() const { return m_dataProcessor.lock(); }
    void setDataProcessor(std::weak_ptr<QXReportDataProcessor> processor) { m_dataProcessor = std::move(processor); }
    // Called after a successful query or rerun, once the sheet has closed.
    void setFilterDoneBlock(FilterDoneBlock block) { m_filterDoneBlock = std::move(block); }
    std::shared_ptr<QXHeadScrollView> headScrollView();
    // The pages the strip made, or none before it made them.
    std::shared_ptr<QXFilterRender> filterRender() const;
    std::shared_ptr<QXFilterHistoryRender> historyRender() const;

    int64_t numberOfTabsForHeadScrollView(QXHeadScrollView&) override { return 2; }
    std::shared_ptr<qx::View> headScrollViewHeadCellViewForHeadAtIndex(QXHeadScrollView&, int64_t index) override;
    std::shared_ptr<qx::View> headScrollViewContentCellViewForContentAtIndex(QXHeadScrollView&, int64_t index) override;
    std::optional<double> headHeightForHeadScrollView(QXHeadScrollView&) override { return tabHeight; }
    std::optional<double> headScrollViewWidthForHeadCellAtIndex(QXHeadScrollView&, int64_t index) override;
    void headScrollView(QXHeadScrollView&, int64_t didSeletTabAtIndex) override;

private:
    std::weak_ptr<QXReportDataProcessor> m_dataProcessor;
    std::shared_ptr<QXHeadScrollView> m_headScrollView;
    std::weak_ptr<QXFilterRender> m_filterRender;
    std::weak_ptr<QXFilterHistoryRender> m_historyRender;
    FilterDoneBlock m_filterDoneBlock;
};
