#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace qx {
class ImageView;
}

// One column of a photo strip: an image view filling it.
class QXPhotoAlbumViewCell : public qx::View {
public:
    QXPhotoAlbumViewCell(const qx::Rect& frame, std::string reuseIdentifier);
    ~QXPhotoAlbumViewCell() override;

    std::string className() const override { return "QXPhotoAlbumViewCell"; }

    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    std::shared_ptr<qx::ImageView> imageView();
    bool isNeedBeZoom() const { return m_isNeedBeZoom; }
    void setIsNeedBeZoom(bool zoom) { m_isNeedBeZoom = zoom; }
    bool isAutoFitImageSize() const { return m_isAutoFitImageSize; }
    void setIsAutoFitImageSize(bool fit) { m_isAutoFitImageSize = fit; }

    void layoutSubviews() override;

private:
    std::string m_reuseIdentifier;
    std::shared_ptr<qx::ImageView> m_imageView;
    bool m_isNeedBeZoom { true };
    bool m_isAutoFitImageSize { true };
};
