/*
 * Builds one row for a queued download and turns its two buttons into calls on the shared download
 * queue. The constructor lays the views out once from the screen width; refreshWithModel then
 * stores the request, looks up its record and derives the status text, the icon and
 * m_showsRunning. operateTask reads that flag, so a tap follows the last refresh and not the
 * record's state at the moment of the tap. deleteRequest calls the queue first and the delegate
 * second.
 */
#include "attachments/QXFileDownloadingTableViewCell.h"

#include "attachments/QXFileDownloadingTableViewCellDelegate.h"
#include "attachments/QXFileModel.h"
#include "attachments/QXFilesDownloadManage.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXLabel.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

using namespace qx;

namespace {

std::shared_ptr<Label> smallGrayLabel(const Rect& frame)
{
    auto label = std::make_shared<Label>(frame);
    label->setBackgroundColor(Color::clearColor());
    label->setFont(Font::systemFontOfSize(11));
    label->setTextColor(Color::grayColor());
    return label;
}

} // namespace

QXFileDownloadingTableViewCell::QXFileDownloadingTableViewCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier)
{
    double width = Screen::mainScreen().bounds().width();
    setBackgroundColor(Color::clearColor());

    m_operateButton = std::make_shared<Button>(Rect(10, 5, 40, 40));
    m_operateButton->setImageEdgeInsets({ 5, 5, 5, 5 });
    m_operateButton->addAction(ControlEventTouchUpInside, [this](Control& sender) { operateTask(static_cast<Button&>(sender)); });
    contentView()->addSubview(m_operateButton);

    m_deleteButton = std::make_shared<Button>(Rect(width - 50, 0, 50, 50));
    m_deleteButton->setImage(ImageCatalog::named("icon_download_delete"));
    m_deleteButton->setImageEdgeInsets({ 10, 5, 10, 15 });
    m_deleteButton->addAction(ControlEventTouchUpInside, [this](Control& sender) { deleteRequest(static_cast<Button&>(sender)); });
    contentView()->addSubview(m_deleteButton);

    m_titleLabel = std::make_shared<QXLabel>(Rect(60, 5, width - 110, 30));
    m_titleLabel->setBackgroundColor(Color::clearColor());
    m_titleLabel->setFont(Font::systemFontOfSize(12));
    m_titleLabel->setNumberOfLines(0);
    m_titleLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    m_titleLabel->setVerticalAlignment(QXVerticalAlignmentTop);
    contentView()->addSubview(m_titleLabel);

    // The text column runs from x 60 to the delete button at width - 50. On a 320-point screen
    // half is 105: the progress text takes 60 to 165 and the status text 165 to 250, which leaves
    // 20 points free before the button at 270.
    double half = (width - 110) / 2;
    m_progressLabel = smallGrayLabel(Rect(60, 35, half, 10));
    contentView()->addSubview(m_progressLabel);
    m_statusLabel = smallGrayLabel(Rect(60 + half, 35, half - 20, 10));
    m_statusLabel->setTextAlignment(TextAlignment::Right);
    contentView()->addSubview(m_statusLabel);
}

QXFileDownloadingTableViewCell::~QXFileDownloadingTableViewCell() = default;

void QXFileDownloadingTableViewCell::refreshWithModel(const HTTPRequest::Pointer& request)
{
    m_request = request;
    if (auto record = QXFilesDownloadManage::recordOf(request))
        m_fileModel = record;
    // Without any record the views stay as they are, but m_request is already set, so the buttons
    // can still act on it.
    if (!m_fileModel)
        return;
    const QXFileModel& record = *m_fileModel;

    m_operateButton->setBackgroundImage(ImageCatalog::named(QXFileModel::text(record.imageName())));
    m_titleLabel->setText(record.shownName());
    m_progressLabel->setText(QXCommonUtil::getFileSizeString(record.fileReceivedSize()) + "/" + QXCommonUtil::getFileSizeString(record.fileLength()));

    bool cancelled = request && request->isCancelled();
    const char* status = "暂停";
    m_showsRunning = false;
    // The order of the tests decides. An error shows only while the record is not Running, so a
    // Running record that still carries one can read as downloading. A cancelled request fails
    // both later tests, and the default "暂停" stays.
    if (record.error() && record.downloadState() != DownloadState::Running)
        status = "错误";
    else if (record.downloadState() == DownloadState::Running && !cancelled) {
        status = "正在下载";
        m_showsRunning = true;
    } else if (record.downloadState() == DownloadState::Waiting && !cancelled)
        status = "等待";
    // The string_view makes this compare characters; == on two plain char pointers would compare
    // addresses. A waiting row gets the downloading icon too, while m_showsRunning stays false for
    // it.
    bool moving = m_showsRunning || std::string_view(status) == "等待";
    m_operateButton->setImage(ImageCatalog::named(moving ? "icon_download_downloading" : "icon_download_stop"));
    m_statusLabel->setText(status);
}

void QXFileDownloadingTableViewCell::operateTask(Button& button)
{
    button.setEnabled(false);
    // The tap acts on what the row shows: a running record whose request was cancelled (the network
    // went away) reads "暂停", so the user means to resume it.
    auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
    if (m_request && queue) {
        if (m_showsRunning)
            queue->stopRequest(m_request);
        else
            queue->resumeRequest(m_request);
    }
    button.setEnabled(true);
}

void QXFileDownloadingTableViewCell::deleteRequest(Button& button)
{
    button.setEnabled(false);
    auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
    if (m_request && queue)
        queue->deleteRequest(m_request);
    // The queue has been told by now, so a screen that reloads its list here does so after the
    // deletion call. The delegate is called even when there was no request or queue to act on.
    if (auto delegate = m_delegate.lock())
        delegate->downloadingCellCancelRequest(*this);
    button.setEnabled(true);
}
