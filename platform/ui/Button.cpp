#include "platform/ui/Button.h"

#include "platform/gfx/GraphicsContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cmath>

namespace qx {

Button::Button(ButtonType type)
    : Button(Rect(), type)
{
}

Button::Button(const Rect& frame, ButtonType type)
    : Control(frame)
    , m_type(type)
{
    setOpaque(false);
    if (type == ButtonType::System) {
        m_titleColors[ControlStateNormal] = Color(0, 122 / 255.0, 1);
        m_titleColors[ControlStateHighlighted] = Color(0, 122 / 255.0, 1, 0.2);
        m_titleColors[ControlStateDisabled] = Color::fromWhite(0.5, 0.5);
    } else {
        m_titleColors[ControlStateNormal] = Color::whiteColor();
    }
}

Button::~Button() = default;

template<typename T>
std::optional<T> Button::lookUp(const std::map<unsigned, T>& values, unsigned state)
{
    if (auto it = values.find(state); it != values.end())
        return it->second;
    // Highlighted while selected falls back on selected, then on normal.
    if ((state & ControlStateSelected) && state != ControlStateSelected) {
        if (auto it = values.find(ControlStateSelected); it != values.end())
            return it->second;
    }
    if (auto it = values.find(ControlStateNormal); it != values.end())
        return it->second;
    return std::nullopt;
}

void Button::setTitle(const std::string& title, unsigned state)
{
    m_titles[state] = title;
    updateContent();
}

std::optional<std::string> Button::titleForState(unsigned state) const
{
    if (auto it = m_titles.find(state); it != m_titles.end())
        return it->second;
    return std::nullopt;
}

std::string Button::currentTitle() const
{
    return lookUp(m_titles, state()).value_or(std::string());
}

void Button::setTitleColor(const Color& color, unsigned state)
{
    m_titleColors[state] = color;
    updateContent();
}

std::optional<Color> Button::titleColorForState(unsigned state) const
{
    if (auto it = m_titleColors.find(state); it != m_titleColors.end())
        return it->second;
    return std::nullopt;
}

Color Button::currentTitleColor() const
{
    return lookUp(m_titleColors, state()).value_or(Color::whiteColor());
}

void Button::setImage(Image image, unsigned state)
{
    m_images[state] = std::move(image);
    updateContent();
}

std::optional<Image> Button::imageForState(unsigned state) const
{
    if (auto it = m_images.find(state); it != m_images.end())
        return it->second;
    return std::nullopt;
}

Image Button::currentImage() const
{
    return lookUp(m_images, state()).value_or(Image());
}

void Button::setBackgroundImage(Image image, unsigned state)
{
    m_backgroundImages[state] = std::move(image);
    setNeedsDisplay();
}

std::optional<Image> Button::backgroundImageForState(unsigned state) const
{
    if (auto it = m_backgroundImages.find(state); it != m_backgroundImages.end())
        return it->second;
    return std::nullopt;
}

Image Button::currentBackgroundImage() const
{
    return lookUp(m_backgroundImages, state()).value_or(Image());
}

void Button::setContentEdgeInsets(const EdgeInsets& insets)
{
    m_contentInsets = insets;
    setNeedsLayout();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets)
{
    m_imageInsets = insets;
    setNeedsLayout();
}

void Button::setTitleEdgeInsets(const EdgeInsets& insets)
{
    m_titleInsets = insets;
    setNeedsLayout();
}

std::shared_ptr<Label> Button::titleLabel()
{
    if (!m_titleLabel) {
        m_titleLabel = std::make_shared<Label>();
        m_titleLabel->setFont(Font::systemFontOfSize(m_type == ButtonType::System ? 15 : 18));
        m_titleLabel->setLineBreakMode(LineBreakMode::TruncatingMiddle);
        addSubview(m_titleLabel);
        updateContent();
    }
    return m_titleLabel;
}

std::shared_ptr<ImageView> Button::imageView()
{
    if (!m_imageView) {
        m_imageView = std::make_shared<ImageView>();
        m_imageView->setContentMode(ContentMode::Center);
        insertSubviewAt(m_imageView, 0);
        updateContent();
    }
    return m_imageView;
}

void Button::stateDidChange()
{
    updateContent();
}

void Button::updateContent()
{
    std::string title = currentTitle();
    if (!title.empty() && !m_titleLabel)
        titleLabel();
    if (m_titleLabel) {
        m_titleLabel->setText(title);
        m_titleLabel->setTextColor(currentTitleColor());
        m_titleLabel->setHidden(title.empty());
    }
    Image image = currentImage();
    if (image && !m_imageView)
        imageView();
    if (m_imageView) {
        m_imageView->setImage(image);
        m_imageView->setHidden(!image);
        // A custom button darkens its image while pressed, as the platform does.
        bool dim = isHighlighted() && m_adjustsImageWhenHighlighted && !imageForState(ControlStateHighlighted);
        m_imageView->setAlpha(dim ? 0.6 : 1);
    }
    setNeedsLayout();
    setNeedsDisplay();
}

Size Button::titleSize() const
{
    if (!m_titleLabel || m_titleLabel->text().empty())
        return {};
    return m_titleLabel->sizeThatFits({ 0, 0 });
}

Rect Button::contentRectForBounds(const Rect& rect) const
{
    return rect.inset(m_contentInsets);
}

static double alignOffset(ContentHorizontalAlignment alignment, double available, double used)
{
    switch (alignment) {
    case ContentHorizontalAlignment::Left:
        return 0;
    case ContentHorizontalAlignment::Right:
        return available - used;
    default:
        return (available - used) / 2;
    }
}

static double alignOffset(ContentVerticalAlignment alignment, double available, double used)
{
    switch (alignment) {
    case ContentVerticalAlignment::Top:
        return 0;
    case ContentVerticalAlignment::Bottom:
        return available - used;
    default:
        return (available - used) / 2;
    }
}

// The image and title insets move and bound the area each one is placed in, as on the device: the
// image and title are laid out together by the content alignment inside the content rectangle less
// the element's insets, so insets of (8, 13, 28, 13) put a 34-point image of a 60-point button at
// x 13, and a negative left title inset widens the title's area to the left. A title whose area
// shares rows with the image's stands beside the image: the image leads the pair, placed by the
// width of both, even where that takes it out of its own area (insets of a 125-point button that
// leave a 20-point area at x 40 put a 20-point image before a 30-point title at x 25). A title
// whose area lies wholly above or below the image's leaves the image alone in its area.
Rect Button::imageRectForContentRect(const Rect& content) const
{
    Image image = currentImage();
    Rect area = content.inset(m_imageInsets);
    if (!image)
        return { area.center(), { 0, 0 } };
    Size imageSize = image.size();
    Size title = titleSize();
    if (contentHorizontalAlignment() == ContentHorizontalAlignment::Fill && !title.width)
        imageSize.width = area.width();
    if (contentVerticalAlignment() == ContentVerticalAlignment::Fill)
        imageSize.height = area.height();
    // The image keeps its size and is cut by its area, as on the device.
    imageSize.width = std::max(0.0, std::min(imageSize.width, area.width()));
    imageSize.height = std::max(0.0, std::min(imageSize.height, area.height()));
    Rect titleArea = content.inset(m_titleInsets);
    bool beside = titleArea.minY() < area.maxY() && titleArea.maxY() > area.minY();
    double total = imageSize.width + (beside ? std::min(title.width, std::max(0.0, content.width() - imageSize.width)) : 0);
    double x = area.x() + alignOffset(contentHorizontalAlignment(), area.width(), total);
    double y = area.y() + alignOffset(contentVerticalAlignment(), area.height(), imageSize.height);
    return { x, y, imageSize.width, imageSize.height };
}

Rect Button::titleRectForContentRect(const Rect& content) const
{
    Size title = titleSize();
    Rect area = content.inset(m_titleInsets);
    if (!title.width)
        return { area.center(), { 0, 0 } };
    Image image = currentImage();
    double imageWidth = image ? std::min(image.size().width, content.width()) : 0;
    double width = std::min(title.width, std::max(0.0, area.width() - imageWidth));
    double height = std::max(0.0, std::min(title.height, area.height()));
    double total = imageWidth + width;
    if (contentHorizontalAlignment() == ContentHorizontalAlignment::Fill) {
        width = std::max(0.0, area.width() - imageWidth);
        total = area.width();
    }
    double x = area.x() + alignOffset(contentHorizontalAlignment(), area.width(), total) + imageWidth;
    double y = area.y() + alignOffset(contentVerticalAlignment(), area.height(), height);
    return Rect(x, y, width, height);
}

void Button::layoutSubviews()
{
    Rect content = contentRectForBounds(bounds());
    if (m_imageView)
        m_imageView->setFrame(imageRectForContentRect(content));
    if (m_titleLabel)
        m_titleLabel->setFrame(titleRectForContentRect(content));
}

Size Button::sizeThatFits(const Size&) const
{
    Size title = titleSize();
    Image image = currentImage();
    Size imageSize = image ? image.size() : Size();
    double width = title.width + imageSize.width + m_contentInsets.left + m_contentInsets.right;
    double height = std::max(title.height, imageSize.height) + m_contentInsets.top + m_contentInsets.bottom;
    if (m_type == ButtonType::System)
        height = std::max(height, 30.0);
    return { width, height };
}

void Button::draw(GraphicsContext& context, const Rect& rect)
{
    if (Image background = currentBackgroundImage())
        context.drawImage(background, rect);
}

std::string Button::description() const
{
    return View::description() + " title=\"" + currentTitle() + "\"" + (isEnabled() ? "" : " disabled") + (isSelected() ? " selected" : "");
}

} // namespace qx
