#pragma once

#include "attendance/QXLocusPaoPaoViewDelegate.h"
#include "attendance/TrackConfigRecord.h"
#include "attendance/TrackPanelState.h"
#include "net/QXOutcome.h"
#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>
#include <vector>

class QXReportDataProcessor;
class QXReportLineModel;
class QXReportQueryModel;
class ReportQueryConditionTable;
class ReportQueryEditors;
namespace qx {
class Button;
class MapView;
class TableView;
class View;
}

// What both map services' track playback screens share: the configuration row of
// "地图轨迹功能配置" that drives them, the first load of their (summary) report, and the collapsible
// query panel at the bottom with its condition rows and their editors. Until the first load ends the
// screen shows only its navigation bar; then the map and the panel's 40-point handle appear. The
// handle opens the panel; pressed again it runs the query, closes the panel and redraws.
//
// Each variant supplies its map, its processors and how rows become marks, and answers the track
// point callout.
class QXLocusPlaybackViewController : public qx::ViewController, public QXLocusPaoPaoViewDelegate {
public:
    static constexpr double handleHeight = 40;
    static constexpr double panelDuration = 0.4;
    static constexpr double barHeight = 64;
    // The most of the room under the bar an open panel takes.
    static constexpr double panelShare = 0.618;

    QXLocusPlaybackViewController();
    ~QXLocusPlaybackViewController() override;

    void viewDidLoad() override;

    const qx::Value& configInstanceId() const { return m_configInstanceId; }
    void setConfigInstanceId(qx::Value value) { m_configInstanceId = std::move(value); }
    const TrackConfigRecord& configDatas() const { return m_configDatas; }
    const std::string& groupHeader() const { return m_groupHeader; }

    // The height of the open panel for conditions of these heights on a screen of this height: the
    // handle and every row, at most the panel's share of the room under the bar.
    static double filterWindowHeightFor(const std::vector<double>& rowHeights, double screenHeight);
    double filterWindowHeight() const { return m_filterWindowHeight; }

    TrackPanelState panelState() const;
    std::shared_ptr<qx::Button> filterButton() const { return m_filterButton; }
    std::shared_ptr<qx::View> filterWindow() const { return m_filterWindow; }
    std::shared_ptr<qx::TableView> queryColumnsTableView() const;
    std::shared_ptr<ReportQueryEditors> editors();
    // Hands a value being typed to its condition and closes the input, as the return key does; the
    // input stays open when the keyboard goes, so the bar's way back finishes it before it leaves.
    void finishTextInput();

    void filterBegin();
    void hideFilterWindow();

    // The callout's answers that both screens give: the row's pictures in the image browser, and the
    // row's own form or workflow instance.
    void paopaoViewClickedHeadImage(QXLocusPaoPaoView&) override;
    void paopaoViewTouchUpInside(QXLocusPaoPaoView&) override;

protected:
    // The configuration item this screen reads its row from.
    virtual const char* configItemName() const = 0;
    // The title of the handle while the panel is open.
    virtual std::string expandedTitle() const = 0;
    virtual std::string queryBusyTitle() const = 0;
    virtual std::shared_ptr<qx::MapView> mapViewForLayout() = 0;
    // The processor whose conditions the panel shows and whose query the handle runs.
    virtual std::shared_ptr<QXReportDataProcessor> queryProcessor() = 0;
    virtual void firstLoadFinished() = 0;
    // The first load failed: "查询失败" says so, with the server's message when it refused, and
    // nothing is drawn, so that it is not taken for an empty track; the panel is there to query again.
    virtual void firstLoadFailed(const QXOutcome&);
    virtual void queryFinished(const QXOutcome&) = 0;

    void createUI();
    void setPanelState(TrackPanelState);
    // A point's row in the rows of the processor, as the map's marks hold rows weakly.
    static std::shared_ptr<QXReportLineModel> rowOf(const QXLocusPaoPaoView&);

private:
    void editCondition(std::shared_ptr<qx::View> control, const std::string& headerName, const qx::Value& oldValue, int editType,
        const qx::Value& dataSource, std::function<void(const qx::Value&, const qx::Value&)> writer);

    qx::Value m_configInstanceId;
    TrackConfigRecord m_configDatas;
    std::string m_groupHeader;
    double m_filterWindowHeight { 0 };
    std::shared_ptr<qx::View> m_filterWindow;
    std::shared_ptr<qx::Button> m_filterButton;
    std::shared_ptr<ReportQueryConditionTable> m_conditionTable;
    std::shared_ptr<ReportQueryEditors> m_editors;
    bool m_createdUI { false };

protected:
    void setGroupHeader(std::string header) { m_groupHeader = std::move(header); }
};
