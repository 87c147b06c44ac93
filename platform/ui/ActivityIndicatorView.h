#pragma once

#include "platform/ui/View.h"

namespace qx {

enum class ActivityIndicatorViewStyle { WhiteLarge, White, Gray };

// The spinning wheel: twelve spokes, the lit one moving round twelve times a second on the
// current clock while it animates; hidden when stopped unless told otherwise.
class ActivityIndicatorView : public View {
public:
    explicit ActivityIndicatorView(ActivityIndicatorViewStyle = ActivityIndicatorViewStyle::White);
    std::string className() const override { return "ActivityIndicatorView"; }

    ActivityIndicatorViewStyle style() const { return m_style; }
    void setStyle(ActivityIndicatorViewStyle);
    Color color() const { return m_color; }
    void setColor(const Color& color) { m_color = color; }
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }

    Size sizeThatFits(const Size&) const override;
    void draw(GraphicsContext&, const Rect&) override;

private:
    ActivityIndicatorViewStyle m_style;
    Color m_color;
    bool m_animating { false };
    bool m_hidesWhenStopped { true };
};

} // namespace qx
