#pragma once

#include "platform/ui/ImageView.h"

// The image view of a photo strip's page. With auto-fit on, a picture smaller than the page keeps
// its natural size in the page's centre and a larger one is fitted to the page by its ratio; with
// auto-fit off the picture fills the view (thumbnails fill their square).
class QXImageViewAutoFitImageSize : public qx::ImageView {
public:
    explicit QXImageViewAutoFitImageSize(const qx::Rect& frame);

    std::string className() const override { return "QXImageViewAutoFitImageSize"; }

    void setImage(qx::Image) override;
    bool isAutoFitImageSize() const { return m_isAutoFitImageSize; }
    void setIsAutoFitImageSize(bool fit) { m_isAutoFitImageSize = fit; }

private:
    bool m_isAutoFitImageSize { true };
    double m_widthHeightRate { 1 };
    qx::Rect m_oldFrame;
    qx::Point m_oldCenter;
};
