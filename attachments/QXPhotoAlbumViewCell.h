#pragma once

#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

class QXImageViewAutoFitImageSize;
class QXScrollView;
namespace qx {
class GestureRecognizer;
class TapGestureRecognizer;
}

// One page of a photo strip: an image inside a scroll view that zooms it between the minimum and
// maximum scale. With tap zoom on, a single tap goes to the strip and a double tap zooms in on the
// tapped point, or back to the whole picture; without it a touch that ends on the page goes to the
// strip.
class QXPhotoAlbumViewCell : public qx::View, public qx::ScrollViewDelegate {
public:
    QXPhotoAlbumViewCell(const qx::Rect& frame, std::string reuseIdentifier);
    ~QXPhotoAlbumViewCell() override;

    std::string className() const override { return "QXPhotoAlbumViewCell"; }

    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    std::shared_ptr<QXImageViewAutoFitImageSize> imageView() const { return m_imageView; }
    const std::shared_ptr<QXScrollView>& scrollView() const { return m_scrollView; }

    double maximumZoomScale() const { return m_maximumZoomScale; }
    void setMaximumZoomScale(double);
    double minimumZoomScale() const { return m_minimumZoomScale; }
    void setMinimumZoomScale(double);
    bool isNeedBeZoom() const { return m_isNeedBeZoom; }
    void setIsNeedBeZoom(bool);
    void setIsAutoFitImageSize(bool);
    bool isNeedTapZoom() const { return m_isNeedTapZoom; }
    void setIsNeedTapZoom(bool);

    // Back to the whole picture, as the page is recycled.
    void reFreshUI();
    void handleSingleTap(qx::GestureRecognizer&);
    // Zooms in on the point (in the page's coordinates), or back out once at the maximum.
    void zoomAtPoint(const qx::Point&);
    // The part of the picture that a zoom to the scale shows: centred on the point, which is in the
    // picture's own coordinates.
    qx::Rect zoomRectForScale(float scale, const qx::Point& center) const;

    void setFrame(const qx::Rect&) override;
    void touchesEnded(const qx::TouchList&) override;
    void didMoveToSuperview() override;
    void scrollViewDidZoom(qx::ScrollView&) override;
    std::shared_ptr<qx::View> viewForZoomingInScrollView(qx::ScrollView&) override;

private:
    void assemble();
    void tellStrip();

    std::string m_reuseIdentifier;
    std::shared_ptr<QXScrollView> m_scrollView;
    std::shared_ptr<QXImageViewAutoFitImageSize> m_imageView;
    std::shared_ptr<qx::TapGestureRecognizer> m_singleTap;
    std::shared_ptr<qx::TapGestureRecognizer> m_doubleTap;
    qx::Point m_oldPoint;
    double m_oldWidth { 0 };
    double m_oldHeight { 0 };
    double m_maximumZoomScale { 2.5 };
    double m_minimumZoomScale { 0.5 };
    bool m_isNeedBeZoom { true };
    bool m_isNeedTapZoom { false };
};
