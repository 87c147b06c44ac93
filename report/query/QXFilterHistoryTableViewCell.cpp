/*
 * Builds a table row with a title and a delete button, and carries out the deletion. The button's
 * action climbs the view tree to the row and calls deleteFilterHistory, which sends the current
 * model's id to the processor. The answer comes back through weak references, turns the button on
 * again, reports the outcome and reloads the table.
 */
#include "report/query/QXFilterHistoryTableViewCell.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXProgressHUD.h"
#include "net/QXFailureAlert.h"
#include "net/QXOutcome.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportListCellModel.h"

using namespace qx;

QXFilterHistoryTableViewCell::QXFilterHistoryTableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier))
{
    // Positions come from the screen width, not the row's own. At 375 points the title spans 20 to
    // 315 and the button 325 to 375, so they do not overlap.
    double width = Screen::mainScreen().size().width;
    m_titleLabel = std::make_shared<Label>(Rect(20, 5, width - 80, 40));
    m_titleLabel->setBackgroundColor(Color::clearColor());
    m_titleLabel->setFont(Font::systemFontOfSize(15));
    m_titleLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    contentView()->addSubview(m_titleLabel);

    m_deleteButton = std::make_shared<Button>(Rect(width - 50, 0, 50, 50));
    m_deleteButton->setBackgroundColor(Color::clearColor());
    m_deleteButton->setImage(ImageCatalog::named("icon_report_ghost_close"));
    m_deleteButton->setImageEdgeInsets(EdgeInsets { 15, 15, 15, 15 });
    // The row is not shared yet while it is made, so the action finds it through the button.
    m_deleteButton->addTarget(this, "deleteFilterHistory:", ControlEventTouchUpInside, [](Control& sender) {
        // The button sits in the content view, so its direct parent is not the row and the walk
        // has to go on until the cast succeeds.
        for (auto view = sender.superview(); view; view = view->superview()) {
            if (auto row = std::dynamic_pointer_cast<QXFilterHistoryTableViewCell>(view)) {
                row->deleteFilterHistory(static_cast<Button&>(sender));
                return;
            }
        }
    });
    contentView()->addSubview(m_deleteButton);
}

QXFilterHistoryTableViewCell::~QXFilterHistoryTableViewCell() = default;

void QXFilterHistoryTableViewCell::setListModel(std::shared_ptr<QXReportListCellModel> model)
{
    m_listModel = std::move(model);
    // A missing model or name writes an empty string, so the title of an earlier entry does not
    // stay on the row.
    m_titleLabel->setText(m_listModel && QXCommonUtil::checkNotNull(m_listModel->name()) ? m_listModel->name().description() : std::string());
}

// Left empty without calling the base class, so selection changes nothing on the row.
void QXFilterHistoryTableViewCell::setSelected(bool, bool)
{
}

void QXFilterHistoryTableViewCell::deleteFilterHistory(Button& sender)
{
    auto processor = m_dataProcessor.lock();
    if (!processor || !m_listModel || !sender.isUserInteractionEnabled())
        return;
    sender.setUserInteractionEnabled(false);
    // The request may outlast the list, so the callback holds nothing strongly and tests each
    // pointer before use.
    std::weak_ptr<Button> weakButton = qx::sharedFrom(&sender);
    std::weak_ptr<TableView> weakTable = m_tableView;
    std::weak_ptr<QXReportDataProcessor> weakProcessor = processor;
    processor->deleteFilterHistoryDatasWithIds(m_listModel->Id(), qx::weakOrNull(weakButton, weakTable, weakProcessor, [](const std::shared_ptr<Button>& button, const std::shared_ptr<TableView>& table, const std::shared_ptr<QXReportDataProcessor>& processor, const QXOutcome& outcome) {
        if (button)
            button->setUserInteractionEnabled(true);
        if (processor && outcome.success())
            QXProgressHUD::hudCompleteWithTitle(Value("已删除"));
        else {
            // A transport failure is the sender's to tell.
            QXFailureAlert::showUnlessTold("删除失败", outcome.success() ? QXOutcome::failed() : outcome);
        }
        // The table reloads after a failure as well as a success.
        if (table)
            table->reloadData();
    }));
}
