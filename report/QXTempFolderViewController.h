/*
 * Declares a screen that answers for two tables over one set of row models. Its opener sets the
 * processor, button name, caption values and fill block, then shows it; viewDidLoad starts the
 * load that fills m_dataSourceArray. Pinned rows are the same objects listed again in
 * m_beFrozenLines, so a change to a line shows in both tables. The non-const view getters make
 * their view on first call, so code should go through them and not read the members, which may
 * still be null.
 */
#pragma once

#include "platform/base/Subscription.h"
#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"
#include "report/QXReportTableViewCell.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qx {
class Button;
class ImageView;
class TableView;
class View;
}
class QXReportDataProcessor;
class QXReportLineModel;

// The temporary folder of a report: the rows the user collected, a pinned list on top for
// comparing rows, taking single rows out, emptying the folder, and the bottom button that closes
// the screen and hands the rows to its opener, which fills a form with them or creates one.
class QXTempFolderViewController : public qx::ViewController, public QXReportTableViewCellDelegate {
public:
    static constexpr const char* reuseIdentifier = "reportTableViewCell";
    static constexpr double bottomBarHeight = 50;
    static constexpr double paneDuration = 0.3;
    static constexpr double flyOffDuration = 1.2;

    QXTempFolderViewController();
    ~QXTempFolderViewController() override;

    std::string className() const override { return "QXTempFolderViewController"; }

    void viewDidLoad() override;

    // Gives null once the processor has gone, so check the result at each use, above all in
    // callbacks.
    std::shared_ptr<QXReportDataProcessor> dataProcessor() const { return m_dataProcessor.lock(); }
    void setDataProcessor(std::weak_ptr<QXReportDataProcessor> processor) { m_dataProcessor = std::move(processor); }
    const std::string& fillToFormButtonName() const { return m_fillToFormButtonName; }
    void setFillToFormButtonName(std::string name) { m_fillToFormButtonName = std::move(name); }
    const qx::Value& captionFormHeaderDic() const { return m_captionFormHeaderDic; }
    // Handed to each line as it is built, so set it before the load ends; rows already built do
    // not pick up a later value.
    void setCaptionFormHeaderDic(qx::Value value) { m_captionFormHeaderDic = std::move(value); }
    // Runs after the screen has been dismissed and may be left empty.
    void setFillToFormBlock(std::function<void()> block) { m_fillToFormBlock = std::move(block); }

    const std::vector<std::shared_ptr<QXReportLineModel>>& dataSourceArray() const { return m_dataSourceArray; }
    const std::vector<std::shared_ptr<QXReportLineModel>>& beFrozenLines() const { return m_beFrozenLines; }
    bool haveLoadData() const { return m_haveLoadData; }
    std::shared_ptr<qx::TableView> mainTableView() const;
    std::shared_ptr<qx::TableView> frozenListTableView();
    std::shared_ptr<qx::ImageView> splitMarkImageView();
    std::shared_ptr<qx::ImageView> animationFreezeOne();
    std::shared_ptr<qx::Button> fillToFormButton();
    // Null until viewDidLoad has made the button.
    std::shared_ptr<qx::Button> clearButton() const { return m_clearButton; }

    void fillToForm(qx::Button&);
    void clearTempFolderButtonClicked(qx::Button&);
    // Redraws the main table from the rows in memory, without a new request.
    void reloadTempFolderTableView();

    void portraitReportCellFrozenChange(QXReportTableViewCell&, const std::shared_ptr<QXReportLineModel>&) override;
    void portraitReportCellPickedReportData(QXReportTableViewCell&, const std::shared_ptr<QXReportLineModel>&) override;
    // Pins or releases a row as the compare button does once its fold has ended.
    void frozenChangeWithReportLine(const std::shared_ptr<QXReportLineModel>&);
    // Takes a row out of the folder as its pick button does.
    void removeReportLine(const std::shared_ptr<QXReportLineModel>&, std::function<void()> whenRemoved = nullptr);

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;

    void touchesBegan(const qx::TouchList&) override;
    void touchesMoved(const qx::TouchList&) override;
    void touchesEnded(const qx::TouchList&) override;

private:
    // The load's success path calls this before the table reloads.
    void prepareRows();
    void layoutLists();
    void releaseLine(const std::shared_ptr<QXReportLineModel>&);
    void storeRows();
    std::shared_ptr<QXReportLineModel> lineAt(qx::TableView&, long row) const;

    // Weak, so the screen does not extend the processor's life.
    std::weak_ptr<QXReportDataProcessor> m_dataProcessor;
    std::string m_fillToFormButtonName;
    qx::Value m_captionFormHeaderDic;
    std::function<void()> m_fillToFormBlock;
    // The folder's rows in server order, pinned ones included; the main table's row numbers index
    // this list.
    std::vector<std::shared_ptr<QXReportLineModel>> m_dataSourceArray;
    // The pinned rows, newest first.
    std::vector<std::shared_ptr<QXReportLineModel>> m_beFrozenLines;
    // Becomes true only after a successful load, so it tells an empty folder from a pending or
    // failed request.
    bool m_haveLoadData { false };
    // The last touch position the split has followed, in the coordinates of the screen's view.
    qx::Point m_oldPoint;
    std::shared_ptr<qx::TableView> m_frozenListTableView;
    std::shared_ptr<qx::ImageView> m_splitMarkImageView;
    std::shared_ptr<qx::ImageView> m_animationFreezeOne;
    std::shared_ptr<qx::View> m_actionView;
    std::shared_ptr<qx::Button> m_fillToFormButton;
    std::shared_ptr<qx::Button> m_clearButton;
    // Kept as a member so that the reload subscription lasts as long as the screen.
    qx::Subscription m_reloadObserver;
};
