#pragma once

#include "platform/gfx/Image.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace qx {
class Label;
}

// The on-screen HUD that QXProgressHUD drives: it covers the view it is added to and shows a
// centred box with either a spinning activity indicator or a custom view above a label. It fades
// in and out, can darken what it covers with a radial shade, can hide itself after a delay, and
// leaves its superview once hidden.
class QXProgressHUDView : public qx::View {
public:
    enum class Mode { Indeterminate,
        CustomView };

    static constexpr double fadeDuration = 0.3;
    static constexpr double cornerRadius = 10;
    static constexpr double margin = 20;
    static constexpr double indicatorSize = 37;

    explicit QXProgressHUDView(const qx::Rect& frame);
    ~QXProgressHUDView() override;

    std::string className() const override { return "QXProgressHUDView"; }

    // Adds a new HUD over the whole of the view and shows it.
    static std::shared_ptr<QXProgressHUDView> showHUDAddedTo(qx::View&, bool animated);
    // The last-added HUD among the view's subviews that is not already hiding, or null.
    static std::shared_ptr<QXProgressHUDView> HUDForView(const qx::View&);

    Mode mode() const { return m_mode; }
    void setMode(Mode);
    const std::string& labelText() const { return m_labelText; }
    void setLabelText(std::string);
    bool dimBackground() const { return m_dimBackground; }
    void setDimBackground(bool dim)
    {
        m_dimBackground = dim;
        setNeedsDisplay();
    }
    std::shared_ptr<qx::View> customView() const { return m_customView; }
    void setCustomView(std::shared_ptr<qx::View>);

    void show(bool animated);
    // Fades out and leaves the superview when the fade ends.
    void hide(bool animated);
    void hide(bool animated, double afterDelay);
    bool isHiding() const { return m_hiding; }

    // The box in this view's coordinates, laid out around the indicator or custom view and label.
    qx::Rect boxRect() const;
    std::shared_ptr<qx::Label> label() const { return m_label; }

    void layoutSubviews() override;
    void draw(qx::GraphicsContext&, const qx::Rect&) override;
    std::string description() const override;

private:
    void installSubviews();
    qx::Image backdropImage(const qx::Rect& box) const;
    void done();
    void cancelDelayedHide();
    qx::Size contentSize() const;

    Mode m_mode { Mode::Indeterminate };
    std::string m_labelText;
    bool m_dimBackground { false };
    bool m_hiding { false };
    std::shared_ptr<qx::View> m_indicator;
    std::shared_ptr<qx::View> m_customView;
    std::shared_ptr<qx::Label> m_label;
    qx::RunLoop::TimerId m_hideTimer { 0 };
};
