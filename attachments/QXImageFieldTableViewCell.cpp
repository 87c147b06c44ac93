/*
 * Lays out up to four square thumbnails in a table row, binds them to the attachments handed in
 * and turns a touch into a delegate call. Thumbnails and attachments are paired by index, so the
 * loops stop at the shorter of the two lists. The edit flag follows a notification and decides
 * whether a touch also flips the attachment's selected mark.
 */
#include "attachments/QXImageFieldTableViewCell.h"

#include "attachments/QXAttachmentNotifications.h"
#include "attachments/QXAttachmentsModel.h"
#include "attachments/QXDownLoadImageViewCell.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"

using namespace qx;

QXImageFieldTableViewCell::QXImageFieldTableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier))
{
    setSelectionStyle(TableViewCellSelectionStyle::None);
    double width = Screen::mainScreen().bounds().width();
    // Four gaps before the thumbnails and one at the right edge take 25 points: at a width of 375
    // the side is 87.5 and the thumbnails start at 5, 97.5, 190 and 282.5.
    double side = (width - 25) / 4;
    for (int i = 0; i < 4; ++i) {
        auto thumbnail = std::make_shared<QXDownLoadImageViewCell>(Rect(i * (side + 5) + 5, 5, side, side));
        thumbnail->setTag(i);
        m_imageViewsArray.push_back(thumbnail);
    }
    // The handler holds a bare this, so the subscription must not outlive the cell.
    m_editObserver = NotificationCenter::defaultCenter().subscribe(QXAttachmentNotifications::imageEditingBeginOrEnd, [this](const Notification& note) {
        onReceiveEditMessage(note.value.boolValue());
    });
}

QXImageFieldTableViewCell::~QXImageFieldTableViewCell()
{
}

void QXImageFieldTableViewCell::refreshWithDataSource(std::vector<std::shared_ptr<QXAttachmentsModel>> dataSource)
{
    m_dataSource = std::move(dataSource);
    // A reused row may have shown more pictures than it gets now, so the thumbnails all leave the
    // view first and those with an attachment come back.
    for (auto& thumbnail : m_imageViewsArray) {
        if (m_isEditing)
            thumbnail->showCheckBoxWithStatus(false);
        thumbnail->removeFromSuperview();
    }
    for (size_t i = 0; i < m_dataSource.size() && i < m_imageViewsArray.size(); ++i) {
        contentView()->addSubview(m_imageViewsArray[i]);
        m_imageViewsArray[i]->setAttachmentsModel(m_dataSource[i]);
        if (m_isEditing)
            m_imageViewsArray[i]->showCheckBoxWithStatus(true);
    }
}

void QXImageFieldTableViewCell::onReceiveEditMessage(bool editing)
{
    for (size_t i = 0; i < m_dataSource.size() && i < m_imageViewsArray.size(); ++i) {
        m_imageViewsArray[i]->showCheckBoxWithStatus(editing);
        if (!editing)
            m_dataSource[i]->setIsSelected(false);
    }
    m_isEditing = editing;
}

void QXImageFieldTableViewCell::touchesEnded(const TouchList& touches)
{
    if (touches.empty())
        return;
    Point point = touches.front()->locationInView(contentView().get());
    for (size_t i = 0; i < m_dataSource.size() && i < m_imageViewsArray.size(); ++i) {
        auto& thumbnail = m_imageViewsArray[i];
        if (!thumbnail->frame().contains(point))
            continue;
        auto attachment = m_dataSource[i];
        if (m_isEditing) {
            // The mark is flipped before the delegate is called, because the list reads
            // isSelected() to add the attachment to its selection or drop it.
            attachment->setIsSelected(!attachment->isSelected());
            thumbnail->checkedWithStatus(attachment->isSelected());
        }
        Rect inWindow = thumbnail->convertRectTo(thumbnail->bounds(), nullptr);
        if (auto delegate = m_delegate.lock())
            delegate->didSelectedImageWithAttachmentsModel(attachment, inWindow, m_isEditing);
        return;
    }
}
