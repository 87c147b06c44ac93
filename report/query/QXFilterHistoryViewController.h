#pragma once

#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>

class QXFilterHistoryRender;
class QXReportDataProcessor;

// The query history of one report on a screen of its own: the history list under the own bar,
// whose left button ("icon_close_filter") dismisses the screen. Picking an entry runs it again and
// closes the screen.
//
// Entry (the report screen's menu "查询历史"):
//
//     auto history = QXFilterHistoryViewController::create(processor);   // held weakly
//     history->setTitle("查询历史");
//     history->setFilterDoneBlock([] { /* the processor holds the saved query's first page */ });
//     reportScreen->presentViewController(history, true);
class QXFilterHistoryViewController : public qx::ViewController {
public:
    using FilterDoneBlock = std::function<void()>;

    static std::shared_ptr<QXFilterHistoryViewController> create(std::weak_ptr<QXReportDataProcessor>);
    QXFilterHistoryViewController();
    ~QXFilterHistoryViewController() override;

    std::string className() const override { return "QXFilterHistoryViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    std::shared_ptr<QXReportDataProcessor> dataProcessor() const { return m_dataProcessor.lock(); }
    void setDataProcessor(std::weak_ptr<QXReportDataProcessor> processor) { m_dataProcessor = std::move(processor); }
    const std::shared_ptr<QXFilterHistoryRender>& dataRender() const { return m_dataRender; }
    void setDataRender(std::shared_ptr<QXFilterHistoryRender> render) { m_dataRender = std::move(render); }
    // Called after a successful rerun, once the screen has closed.
    void setFilterDoneBlock(FilterDoneBlock block) { m_filterDoneBlock = std::move(block); }

private:
    std::weak_ptr<QXReportDataProcessor> m_dataProcessor;
    std::shared_ptr<QXFilterHistoryRender> m_dataRender;
    FilterDoneBlock m_filterDoneBlock;
};
