/*
 * Wraps a platform image view so that the picture can be inset and rounded within its frame,
 * loaded from an attachment or a URL, and given tap and long-press actions. Size and inset changes
 * meet in layoutImageView, which recomputes the inner frame. Loading goes through the shared
 * QXAttachmentImageLoading, which receives the inner view as its target. Both gestures end in
 * send, which picks the stored action.
 */
#include "foundation/QXImageView.h"

#include "platform/runtime/WeakCallback.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

QXImageView::QXImageView()
    : QXImageView(qx::Rect())
{
}

QXImageView::QXImageView(const qx::Rect& frame)
    : qx::View(frame)
{
    setBackgroundColor(qx::Color::clearColor());
    m_imageView = std::make_shared<qx::ImageView>(qx::Rect({}, frame.size));
    m_imageView->setContentMode(qx::ContentMode::ScaleAspectFill);
    m_imageView->setClipsToBounds(true);
}

QXImageView::~QXImageView() = default;

void QXImageView::installImageView()
{
    // The tree needs this view's shared owner, which the constructor does not have yet.
    if (!m_imageView->superview())
        addSubview(m_imageView);
}

qx::Image QXImageView::image() const
{
    return m_imageView->image();
}

void QXImageView::setImage(qx::Image image)
{
    installImageView();
    m_imageView->setImage(std::move(image));
}

// For bounds of 100 by 80 and insets of 10 on each side, the picture's frame becomes 10, 10, 80,
// 60.
void QXImageView::setContentEdgeInsets(const qx::EdgeInsets& insets)
{
    m_contentEdgeInsets = insets;
    layoutImageView();
}

void QXImageView::setContentRadius(double radius)
{
    m_contentRadius = radius;
    m_imageView->setClipsToBounds(true);
    m_imageView->setCornerRadius(radius);
}

void QXImageView::setFrame(const qx::Rect& frame)
{
    // The base class goes first because layoutImageView reads the bounds that this call changes.
    qx::View::setFrame(frame);
    layoutImageView();
}

void QXImageView::boundsSizeDidChange(const qx::Size&)
{
    layoutImageView();
}

void QXImageView::layoutImageView()
{
    installImageView();
    qx::Size size = bounds().size;
    const qx::EdgeInsets& insets = m_contentEdgeInsets;
    m_imageView->setFrame({ insets.left, insets.top, size.width - (insets.left + insets.right), size.height - (insets.top + insets.bottom) });
}

void QXImageView::setImageWithAttachmentModel(const std::shared_ptr<QXAttachmentsModel>& attachment,
    QXAttachmentImageLoading::ProgressBlock progressBlock, int64_t imageWidth, const qx::Image& placeholderImage,
    const qx::Image& getFaildImage)
{
    installImageView();
    // When there is no shared loader nothing can be fetched, so the failure picture is shown at
    // once and the progress block is not called.
    if (auto loader = QXAttachmentImageLoading::shared()) {
        loader->setImageWithAttachmentModel(m_imageView, attachment, std::move(progressBlock), imageWidth, placeholderImage, getFaildImage);
        return;
    }
    m_imageView->setImage(getFaildImage ? getFaildImage : QXAttachmentImageLoading::defaultFailedImage());
}

void QXImageView::setImageWithUrl(const std::string& url, const qx::Image& placeholderImage, const qx::Image& getFaildImage,
    uint64_t maximumPixels)
{
    installImageView();
    if (auto loader = QXAttachmentImageLoading::shared()) {
        loader->setImageWithUrl(m_imageView, url, placeholderImage, getFaildImage, maximumPixels);
        return;
    }
    // An empty getFaildImage stands for the default failure picture.
    m_imageView->setImage(getFaildImage ? getFaildImage : QXAttachmentImageLoading::defaultFailedImage());
}

void QXImageView::addActionForTouchUpInside(Action action)
{
    // Turned on here so that the view receives the touches its recognizer needs.
    setUserInteractionEnabled(true);
    m_action = std::move(action);
    auto recognizer = std::make_shared<qx::TapGestureRecognizer>();
    // The recognizer belongs to this view, so its action holds the view weakly; a strong hold
    // would keep both alive.
    recognizer->addAction(qx::weakLambda(this, [](QXImageView& self, qx::GestureRecognizer& gesture) {
        if (gesture.state() != qx::GestureRecognizer::Recognized)
            return;
        self.send(false);
    }));
    addGestureRecognizer(recognizer);
}

void QXImageView::addActionForLongTap(Action action)
{
    setUserInteractionEnabled(true);
    m_longTapAction = std::move(action);
    auto recognizer = std::make_shared<qx::LongPressGestureRecognizer>();
    recognizer->addAction(qx::weakLambda(this, [](QXImageView& self, qx::GestureRecognizer& gesture) {
        // A long press is recognized when it begins; its later changes are not new presses.
        if (gesture.state() != qx::GestureRecognizer::State::Began)
            return;
        self.send(true);
    }));
    addGestureRecognizer(recognizer);
}

void QXImageView::send(bool longTap)
{
    // Called through a copy, so an action may set a new one on this view without destroying the
    // function that is running. An empty action does nothing.
    Action action = longTap ? m_longTapAction : m_action;
    if (action)
        action(*this);
}
