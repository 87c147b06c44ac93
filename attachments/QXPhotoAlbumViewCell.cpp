/*
 * Holds a picture in a zooming scroll view that keeps the size given at construction. The page
 * joins its parts on the first frame or superview it gets. Pinches and double taps change the
 * scroll view's scale; each zoom step then comes back to the page, which centres the picture and
 * sets the insets to match. Taps are reported two views up, to the strip, which also resets the
 * page to scale 1 when it pools it.
 */
#include "attachments/QXPhotoAlbumViewCell.h"

#include "attachments/QXImageViewAutoFitImageSize.h"
#include "attachments/QXPhotoAlbumView.h"
#include "attachments/QXScrollView.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>

using namespace qx;

QXPhotoAlbumViewCell::QXPhotoAlbumViewCell(const Rect& frame, std::string reuseIdentifier)
    : m_reuseIdentifier(std::move(reuseIdentifier))
{
    // The page itself gets its column's frame from the strip.
    double width = frame.width();
    double height = frame.height();
    m_scrollView = std::make_shared<QXScrollView>(Rect(0, 0, width, height));
    m_scrollView->setMinimumZoomScale(m_minimumZoomScale);
    m_scrollView->setMaximumZoomScale(m_maximumZoomScale);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setShowsVerticalScrollIndicator(false);
    m_scrollView->setBounces(false);
    m_imageView = std::make_shared<QXImageViewAutoFitImageSize>(frame);
    m_scrollView->addSubview(m_imageView);
    // Centre and size of the page at scale 1, which each zoom step measures against. setFrame
    // changes neither these nor the scroll view, so the constructor needs the column's size.
    m_oldPoint = Point(width / 2, height / 2);
    m_oldWidth = width;
    m_oldHeight = height;
    setBackgroundColor(Color::blackColor());
}

QXPhotoAlbumViewCell::~QXPhotoAlbumViewCell() = default;

void QXPhotoAlbumViewCell::assemble()
{
    // A view takes subviews, and hands itself out as the scroll view's delegate, only once
    // something owns it; the page does both on first use.
    if (m_scrollView->superview())
        return;
    addSubview(m_scrollView);
    m_scrollView->setDelegate(qx::sharedFrom(this));
}

void QXPhotoAlbumViewCell::setFrame(const Rect& frame)
{
    View::setFrame(frame);
    assemble();
}

void QXPhotoAlbumViewCell::didMoveToSuperview()
{
    assemble();
}

void QXPhotoAlbumViewCell::setMaximumZoomScale(double scale)
{
    m_maximumZoomScale = scale;
    m_scrollView->setMaximumZoomScale(scale);
}

void QXPhotoAlbumViewCell::setMinimumZoomScale(double scale)
{
    m_minimumZoomScale = scale;
    m_scrollView->setMinimumZoomScale(scale);
}

void QXPhotoAlbumViewCell::setIsNeedBeZoom(bool zoom)
{
    m_isNeedBeZoom = zoom;
    // A page that does not zoom lets its touches through to itself.
    if (!zoom)
        m_scrollView->setUserInteractionEnabled(false);
}

void QXPhotoAlbumViewCell::setIsAutoFitImageSize(bool fit)
{
    if (fit)
        return;
    m_imageView->setIsAutoFitImageSize(false);
    Rect frame = m_imageView->frame();
    m_imageView->setFrame(Rect(frame.x(), frame.y(), frame.width() - 5, frame.height()));
}

void QXPhotoAlbumViewCell::setIsNeedTapZoom(bool tapZoom)
{
    m_isNeedTapZoom = tapZoom;
    if (!tapZoom || m_singleTap)
        return;
    assemble();
    m_singleTap = std::make_shared<TapGestureRecognizer>(qx::weakLambda(this, [](QXPhotoAlbumViewCell& self, GestureRecognizer& tap) { self.handleSingleTap(tap); }));
    m_doubleTap = std::make_shared<TapGestureRecognizer>(qx::weakLambda(this, [](QXPhotoAlbumViewCell& self, GestureRecognizer& tap) {
        self.zoomAtPoint(tap.locationInView(&self));
    }));
    m_doubleTap->setNumberOfTapsRequired(2);
    // Without this the first tap of a double tap would also be reported to the strip as a
    // selection.
    m_singleTap->requireGestureRecognizerToFail(m_doubleTap);
    addGestureRecognizer(m_singleTap);
    addGestureRecognizer(m_doubleTap);
}

void QXPhotoAlbumViewCell::tellStrip()
{
    // The page sits in the strip's scroll view, inside the strip.
    auto around = superview();
    auto strip = around ? std::dynamic_pointer_cast<QXPhotoAlbumView>(around->superview()) : nullptr;
    if (strip)
        strip->photoAlbumViewCellDidSelected(*this);
}

void QXPhotoAlbumViewCell::handleSingleTap(GestureRecognizer&)
{
    tellStrip();
}

void QXPhotoAlbumViewCell::touchesEnded(const TouchList&)
{
    // With tap zoom on, the single-tap recognizer reports instead, which keeps one tap from being
    // told twice.
    if (!m_isNeedTapZoom)
        tellStrip();
}

// At scale 2.5 a 320-wide scroll view shows 128 of the picture, so a centre at 160 gives a left
// edge at 96. The scale must not be zero.
Rect QXPhotoAlbumViewCell::zoomRectForScale(float scale, const Point& center) const
{
    double width = m_scrollView->frame().width() / scale;
    double height = m_scrollView->frame().height() / scale;
    return Rect(center.x - width / 2, center.y - height / 2, width, height);
}

void QXPhotoAlbumViewCell::zoomAtPoint(const Point& point)
{
    double scale = m_scrollView->zoomScale();
    // With the default maximum of 2.5, scale 1 goes to 2.5, and the next double tap reaches 4 and
    // falls back to 1.
    if (scale <= m_maximumZoomScale) {
        scale += 1.5;
        if (scale > m_maximumZoomScale)
            scale = 1.0;
    }
    Point inPicture = m_imageView->convertPointFrom(point, this);
    m_scrollView->zoomToRect(zoomRectForScale(static_cast<float>(scale), inPicture), true);
}

void QXPhotoAlbumViewCell::scrollViewDidZoom(ScrollView& scrollView)
{
    Rect frame = m_imageView->frame();
    double dx = std::max((frame.width() - m_oldWidth) / 2, 0.0);
    double dy = std::max((frame.height() - m_oldHeight) / 2, 0.0);
    // At scale 2 a 320-wide picture is 640 wide and dx is 160. Centred on 160 it spans -160 to
    // 480, so the left inset opens up the part below zero and the negative right inset takes the
    // same length off the far end.
    scrollView.setContentInset(EdgeInsets { dy, dx, -dy, -dx });
    m_imageView->setCenter(m_oldPoint);
}

std::shared_ptr<View> QXPhotoAlbumViewCell::viewForZoomingInScrollView(ScrollView&)
{
    return m_imageView;
}

void QXPhotoAlbumViewCell::reFreshUI()
{
    // The scale goes first: the content size is read from the picture's unzoomed frame, and the
    // zoom callback may write insets that the last line clears.
    m_scrollView->setZoomScale(1.0);
    m_scrollView->setContentSize(m_imageView->frame().size);
    m_scrollView->setContentInset(EdgeInsets {});
}
