#include "attachments/QXPhotoAlbumViewCell.h"

#include "platform/ui/ImageView.h"

using namespace qx;

QXPhotoAlbumViewCell::QXPhotoAlbumViewCell(const Rect& frame, std::string reuseIdentifier)
    : View(frame)
    , m_reuseIdentifier(std::move(reuseIdentifier))
{
}

QXPhotoAlbumViewCell::~QXPhotoAlbumViewCell() = default;

std::shared_ptr<ImageView> QXPhotoAlbumViewCell::imageView()
{
    if (!m_imageView) {
        m_imageView = std::make_shared<ImageView>(Rect(2, 0, std::max(0.0, bounds().width() - 4), bounds().height()));
        m_imageView->setContentMode(ContentMode::ScaleAspectFill);
        m_imageView->setClipsToBounds(true);
        m_imageView->setUserInteractionEnabled(false);
        addSubview(m_imageView);
    }
    return m_imageView;
}

void QXPhotoAlbumViewCell::layoutSubviews()
{
    if (m_imageView)
        m_imageView->setFrame(Rect(2, 0, std::max(0.0, bounds().width() - 4), bounds().height()));
}
