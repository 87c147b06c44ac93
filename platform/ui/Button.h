#pragma once

#include "platform/gfx/Image.h"
#include "platform/ui/Control.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qx {

class ImageView;
class Label;

enum class ButtonType {
    Custom,
    System,
    DetailDisclosure,
    InfoLight,
    InfoDark,
    ContactAdd,
};

// A control showing a title and an image, each set per state. A state without its own value
// shows the normal state's. The content (image, then title) is laid out in the bounds less the
// content insets, aligned by the content alignment; the image and title insets then move each.
class Button : public Control {
public:
    explicit Button(ButtonType = ButtonType::Custom);
    explicit Button(const Rect& frame, ButtonType = ButtonType::Custom);
    ~Button() override;

    static std::shared_ptr<Button> buttonWithType(ButtonType type) { return std::make_shared<Button>(type); }

    std::string className() const override { return "Button"; }
    ButtonType buttonType() const { return m_type; }

    void setTitle(const std::string&, unsigned state = ControlStateNormal);
    // The state's own title, or none.
    std::optional<std::string> titleForState(unsigned state) const;
    std::string currentTitle() const;
    void setTitleColor(const Color&, unsigned state = ControlStateNormal);
    std::optional<Color> titleColorForState(unsigned state) const;
    Color currentTitleColor() const;
    void setImage(Image, unsigned state = ControlStateNormal);
    std::optional<Image> imageForState(unsigned state) const;
    Image currentImage() const;
    void setBackgroundImage(Image, unsigned state = ControlStateNormal);
    std::optional<Image> backgroundImageForState(unsigned state) const;
    Image currentBackgroundImage() const;

    EdgeInsets contentEdgeInsets() const { return m_contentInsets; }
    void setContentEdgeInsets(const EdgeInsets&);
    EdgeInsets imageEdgeInsets() const { return m_imageInsets; }
    void setImageEdgeInsets(const EdgeInsets&);
    EdgeInsets titleEdgeInsets() const { return m_titleInsets; }
    void setTitleEdgeInsets(const EdgeInsets&);
    bool adjustsImageWhenHighlighted() const { return m_adjustsImageWhenHighlighted; }
    void setAdjustsImageWhenHighlighted(bool adjusts) { m_adjustsImageWhenHighlighted = adjusts; }

    // The font of the title is set on the title label.
    std::shared_ptr<Label> titleLabel();
    std::shared_ptr<ImageView> imageView();

    // Where the content parts go in the bounds.
    Rect contentRectForBounds(const Rect&) const;
    Rect imageRectForContentRect(const Rect&) const;
    Rect titleRectForContentRect(const Rect&) const;

    Size sizeThatFits(const Size&) const override;
    void layoutSubviews() override;
    void subviewContentDidChange(View&) override { setNeedsLayout(); }
    void draw(GraphicsContext&, const Rect&) override;
    std::string visibleText() const override { return currentTitle(); }
    std::string description() const override;

protected:
    void stateDidChange() override;

private:
    template<typename T>
    static std::optional<T> lookUp(const std::map<unsigned, T>&, unsigned state);
    void updateContent();
    Size titleSize() const;

    ButtonType m_type;
    std::map<unsigned, std::string> m_titles;
    std::map<unsigned, Color> m_titleColors;
    std::map<unsigned, Image> m_images;
    std::map<unsigned, Image> m_backgroundImages;
    EdgeInsets m_contentInsets;
    EdgeInsets m_imageInsets;
    EdgeInsets m_titleInsets;
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<ImageView> m_imageView;
    bool m_adjustsImageWhenHighlighted { true };
};

} // namespace qx
