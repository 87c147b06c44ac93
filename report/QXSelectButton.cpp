/*
 * Places a title label and a square image view side by side and passes a finished touch on to a
 * delegate. The constructor makes both child views, create() attaches them, and setFrame positions
 * them, so a button built by the constructor alone has its children unattached.
 */
#include "report/QXSelectButton.h"

#include "foundation/QXColorMaker.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using namespace qx;

QXSelectButton::QXSelectButton()
{
    m_titleLabel = std::make_shared<Label>();
    m_titleLabel->setBackgroundColor(Color::clearColor());
    m_titleLabel->setFont(Font::systemFontOfSize(14));
    m_titleLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_imageView = std::make_shared<ImageView>();
    m_imageView->setBackgroundColor(Color::clearColor());
    setUserInteractionEnabled(true);
}

std::shared_ptr<QXSelectButton> QXSelectButton::create()
{
    auto button = std::make_shared<QXSelectButton>();
    button->addSubview(button->m_titleLabel);
    button->addSubview(button->m_imageView);
    return button;
}

QXSelectButton::~QXSelectButton() = default;

void QXSelectButton::setFrame(const Rect& frame)
{
    View::setFrame(frame);
    double width = frame.width();
    double height = frame.height();
    // The picture is a square as high as the button, at its right end: a frame of 120 by 30 puts
    // it at x 90 and leaves a title width of 90. A frame narrower than it is high would make both
    // values negative.
    m_imageView->setFrame(Rect(width - height, 0, height, height));
    m_titleLabel->setFrame(Rect(m_titleInset, 0, width - height, height));
}

void QXSelectButton::setTitle(std::string title)
{
    m_title = std::move(title);
    m_titleLabel->setText(m_title);
}

void QXSelectButton::setImageName(std::string name)
{
    m_imageName = std::move(name);
    m_imageView->setImage(ImageCatalog::named(m_imageName));
}

void QXSelectButton::setTextAlignment(TextAlignment alignment)
{
    m_textAlignment = alignment;
    m_titleLabel->setTextAlignment(alignment);
    if (alignment == TextAlignment::Left)
        m_titleInset = 5;
}

void QXSelectButton::touchesEnded(const TouchList&)
{
    // The delegate is held weakly, so a touch that ends after its owner has gone does nothing.
    if (auto delegate = m_delegate.lock())
        delegate->selectButtonTouchUp(*this);
}
