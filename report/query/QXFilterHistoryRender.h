#pragma once

#include "foundation/QXViewLifecycle.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <vector>

class QXOutcome;
class QXReportDataProcessor;
class QXReportListCellModel;

namespace qx {
class Button;
class ImageView;
class TableView;
}

// The query history of a report: the queries saved under a title, always as the processor's
// history list holds them now, read again from the server each time the list shows and on a pull. A tap on an entry runs that query again; each row deletes its entry;
// the floating bar, present while there are entries, deletes them all after a question. An empty
// history shows the empty picture.
//
// Entry (the second tab of the query sheet and the content of the history screen):
//
//     auto history = QXFilterHistoryRender::create();
//     history->setDataProcessor(processor);   // held weakly
//     history->setCloseBlock([screen](std::function<void()> done) { screen->dismissViewControllerAnimated(true, done); });
//     history->setFilterDoneBlock([] { /* the processor holds the saved query's first page */ });
//     history->viewDidAppear();               // reloads and reads again; the host calls it on every showing
//
// A successful rerun runs the close block (without one, the application's current screen is
// dismissed), then shows "筛选完成" and calls the filter-done block; a failed one alerts "筛选失败"
// with the server's message and keeps the list.
class QXFilterHistoryRender : public qx::View, public qx::TableViewDataSource, public qx::TableViewDelegate, public QXViewLifecycle {
public:
    using CloseBlock = std::function<void(std::function<void()> completion)>;
    using FilterDoneBlock = std::function<void()>;

    static constexpr double rowHeight = 50;

    static std::shared_ptr<QXFilterHistoryRender> create();
    QXFilterHistoryRender();
    ~QXFilterHistoryRender() override;

    std::string className() const override { return "QXFilterHistoryRender"; }

    std::shared_ptr<QXReportDataProcessor> dataProcessor() const { return m_dataProcessor.lock(); }
    void setDataProcessor(std::weak_ptr<QXReportDataProcessor> processor) { m_dataProcessor = std::move(processor); }
    void setCloseBlock(CloseBlock block) { m_closeBlock = std::move(block); }
    void setFilterDoneBlock(FilterDoneBlock block) { m_filterDoneBlock = std::move(block); }

    // The processor's history list.
    std::vector<std::shared_ptr<QXReportListCellModel>> dataSourceArray() const;
    const std::shared_ptr<qx::TableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<qx::ImageView>& emptyImageView() const { return m_emptyImageView; }
    const std::shared_ptr<qx::View>& bottomActionWindow() const { return m_bottomActionWindow; }
    const std::shared_ptr<qx::Button>& clearButton() const { return m_clearButton; }

    // Shows the list at once and reads it again from the server, as a pull on the list does: saves
    // from elsewhere (another screen, another device) show.
    void viewDidAppear() override;
    void readHistory();
    // Asks before deleting every entry.
    void clearFilterHistory(qx::Button&);

    void layoutSubviews() override;

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override { return rowHeight; }
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;

private:
    void build();
    void rerun(const std::shared_ptr<QXReportListCellModel>&);
    void finishRerun(const QXOutcome&);

    std::weak_ptr<QXReportDataProcessor> m_dataProcessor;
    CloseBlock m_closeBlock;
    FilterDoneBlock m_filterDoneBlock;
    std::shared_ptr<qx::TableView> m_tableView;
    std::shared_ptr<qx::ImageView> m_emptyImageView;
    std::shared_ptr<qx::View> m_bottomActionWindow;
    std::shared_ptr<qx::Button> m_clearButton;
    // A rerun runs once at a time: taps on the list wait for its answer.
    bool m_filtering { false };
};
