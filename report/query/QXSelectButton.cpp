/*
 * Draws a title beside a square image and passes finished touches to a weakly held delegate.
 * create() attaches the two subviews that the constructor only prepares, and setFrame() places
 * them whenever the button's frame is set.
 */
#include "report/query/QXSelectButton.h"

#include "foundation/QXColorMaker.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "report/query/QXSelectButtonDelegate.h"

using namespace qx;

QXSelectButton::QXSelectButton()
    : m_titleLabel(std::make_shared<Label>())
    , m_imageView(std::make_shared<ImageView>())
{
    m_titleLabel->setBackgroundColor(Color::clearColor());
    m_titleLabel->setFont(Font::systemFontOfSize(14));
    m_titleLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_imageView->setBackgroundColor(Color::clearColor());
    setUserInteractionEnabled(true);
}

// Buttons should come from here: one made through the constructor alone has its label and image
// view but does not show them.
std::shared_ptr<QXSelectButton> QXSelectButton::create()
{
    auto button = std::make_shared<QXSelectButton>();
    button->addSubview(button->m_titleLabel);
    button->addSubview(button->m_imageView);
    return button;
}

QXSelectButton::~QXSelectButton() = default;

void QXSelectButton::setTitle(const std::string& title)
{
    m_title = title;
    m_titleLabel->setText(title);
}

void QXSelectButton::setImageName(const std::string& name)
{
    m_imageName = name;
    m_imageView->setImage(ImageCatalog::named(name));
}

void QXSelectButton::setTextAlignment(TextAlignment alignment)
{
    m_textAlignment = alignment;
    m_titleLabel->setTextAlignment(alignment);
    if (alignment == TextAlignment::Left)
        m_titleInset = leftTitleInset;
}

void QXSelectButton::setFrame(const Rect& frame)
{
    View::setFrame(frame);
    double width = frame.size.width;
    double height = frame.size.height;
    // The image is a square as wide as the button is high, and the title gets the remaining width.
    // At 90 by 30 the image starts at x 60 and the title is 60 wide.
    m_imageView->setFrame(Rect(width - height, 0, height, height));
    m_titleLabel->setFrame(Rect(m_titleInset, 0, width - height, height));
}

void QXSelectButton::touchesEnded(const TouchList&)
{
    // Held for the call: the delegate may take the button out of its row while it answers.
    auto keep = shared_from_this();
    // Without a live delegate the touch has no effect.
    if (auto delegate = m_delegate.lock())
        delegate->selectButtonTouchUp(*this);
}
