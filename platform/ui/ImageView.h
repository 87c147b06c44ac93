#pragma once

#include "platform/gfx/Image.h"
#include "platform/ui/View.h"

namespace qx {

// Shows an image placed by the content mode: scaled to fill (the default), fitted or filled
// keeping its proportions, or at its own size at a side or corner.
class ImageView : public View {
public:
    ImageView();
    explicit ImageView(const Rect& frame);
    explicit ImageView(Image);

    std::string className() const override { return "ImageView"; }

    const Image& image() const { return m_image; }
    virtual void setImage(Image);
    const Image& highlightedImage() const { return m_highlightedImage; }
    void setHighlightedImage(Image image) { m_highlightedImage = std::move(image); }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted) { m_highlighted = highlighted; }

    Size sizeThatFits(const Size&) const override;
    void draw(GraphicsContext&, const Rect&) override;
    Rect paintExtent() const override;

    // Where an image of the given size goes in the bounds under a content mode.
    static Rect imageRect(ContentMode, const Size& imageSize, const Rect& bounds);

private:
    Image m_image;
    Image m_highlightedImage;
    bool m_highlighted { false };
};

} // namespace qx
