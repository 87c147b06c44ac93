#pragma once

#include "platform/gfx/TextLayout.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace qx {
class ImageView;
class Label;
}
class QXSelectButton;

// Hears a finished touch on a select button.
class QXSelectButtonDelegate {
public:
    virtual ~QXSelectButtonDelegate() = default;
    virtual void selectButtonTouchUp(QXSelectButton&) = 0;
};

// The small title-and-image button of the query condition rows: a title on the left and a square
// picture at the right end, which tells its delegate when a touch ends on it. The row that owns the
// buttons tells them apart by identity and tag.
class QXSelectButton : public qx::View {
public:
    // Views join their parent only once the parent is shared, so buttons are made here.
    static std::shared_ptr<QXSelectButton> create();
    QXSelectButton();
    ~QXSelectButton() override;

    std::string className() const override { return "QXSelectButton"; }

    void setFrame(const qx::Rect&) override;

    const std::string& title() const { return m_title; }
    void setTitle(std::string);
    const std::string& imageName() const { return m_imageName; }
    void setImageName(std::string);
    qx::TextAlignment textAlignment() const { return m_textAlignment; }
    // A left-aligned title starts 5 points from the left edge from the next frame on.
    void setTextAlignment(qx::TextAlignment);
    std::shared_ptr<QXSelectButtonDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<QXSelectButtonDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::shared_ptr<qx::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<qx::ImageView>& imageView() const { return m_imageView; }

    void touchesEnded(const qx::TouchList&) override;
    std::string visibleText() const override { return m_title; }

private:
    std::string m_title;
    std::string m_imageName;
    qx::TextAlignment m_textAlignment { qx::TextAlignment::Center };
    double m_titleInset { 0 };
    std::weak_ptr<QXSelectButtonDelegate> m_delegate;
    std::shared_ptr<qx::Label> m_titleLabel;
    std::shared_ptr<qx::ImageView> m_imageView;
};
