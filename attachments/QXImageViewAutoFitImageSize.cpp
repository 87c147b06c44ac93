/*
 * Sizes the view to each new picture, measuring from the frame given at construction so that one
 * picture's size doesn't affect the next.
 */
#include "attachments/QXImageViewAutoFitImageSize.h"

using namespace qx;

QXImageViewAutoFitImageSize::QXImageViewAutoFitImageSize(const Rect& frame)
    : ImageView(frame)
    , m_widthHeightRate(frame.height() > 0 ? frame.width() / frame.height() : 1)
    , m_oldFrame(frame)
    , m_oldCenter(frame.midX(), frame.midY())
{
    setContentMode(ContentMode::ScaleAspectFit);
}

void QXImageViewAutoFitImageSize::setImage(Image image)
{
    Size size = image.size();
    ImageView::setImage(std::move(image));
    if (!m_isAutoFitImageSize) {
        setContentMode(ContentMode::ScaleAspectFill);
        setClipsToBounds(true);
        return;
    }
    // A picture without an area keeps the present frame, and the division below never meets a zero
    // height.
    if (size.width <= 0 || size.height <= 0)
        return;
    double fx = m_oldFrame.x(), fy = m_oldFrame.y(), fw = m_oldFrame.width(), fh = m_oldFrame.height();
    if (size.width <= fw && size.height < fh) {
        setFrame(Rect(0, 0, size.width, size.height));
        setCenter(m_oldCenter);
        return;
    }
    // On a 300 by 400 page the rate is 0.75. A 600 by 400 picture has ratio 1.5 and becomes 300 by
    // 200 at y 100; a 300 by 800 one has 0.375 and becomes 150 by 400 at x 75.
    double ratio = size.width / size.height;
    if (ratio > m_widthHeightRate)
        setFrame(Rect(fx, (fh - fw / ratio) / 2, fw, fw / ratio));
    else
        setFrame(Rect((fw - ratio * fh) / 2, fy, ratio * fh, fh));
}
