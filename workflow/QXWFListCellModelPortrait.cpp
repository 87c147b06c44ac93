#include "workflow/QXWFListCellModel.h"

#include "attachments/QXDataServiceAttachments.h"

// The creator's portrait comes through the attachments' pictures. It is a file of its own so that a
// program that only lists instances (the workflow tool) links none of the picture code.

void QXWFListCellModel::getCreatorPortraitImageWithWidth(double width, std::function<void()> finishedBlock)
{
    QXDataServiceAttachments::getUserPortraitImageWithUserName(m_creatorName, m_creator, width,
        [slot = m_creatorPortraitImage, finishedBlock](const qx::Image& image, const QXOutcome&) {
            *slot = image;
            if (finishedBlock)
                finishedBlock();
        });
}
