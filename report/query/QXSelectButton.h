#pragma once

#include "platform/gfx/TextLayout.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

class QXSelectButtonDelegate;

namespace qx {
class ImageView;
class Label;
}

// The small title-and-image button of the query condition rows: a title on the left, a square
// image at the right end, and every touch that ends on it reported to the delegate. It keeps no
// highlighted or selected state; the row tells its buttons apart by identity and tag.
class QXSelectButton : public qx::View {
public:
    static constexpr double leftTitleInset = 5;

    // A button with its title label and image view in place.
    static std::shared_ptr<QXSelectButton> create();
    QXSelectButton();
    ~QXSelectButton() override;

    std::string className() const override { return "QXSelectButton"; }

    const std::string& title() const { return m_title; }
    void setTitle(const std::string&);
    const std::string& imageName() const { return m_imageName; }
    void setImageName(const std::string&);
    qx::TextAlignment textAlignment() const { return m_textAlignment; }
    // A left-aligned title stands 5 points from the left edge from the next frame change on.
    void setTextAlignment(qx::TextAlignment);

    std::shared_ptr<QXSelectButtonDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<QXSelectButtonDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::shared_ptr<qx::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<qx::ImageView>& imageView() const { return m_imageView; }

    void setFrame(const qx::Rect&) override;
    void touchesEnded(const qx::TouchList&) override;

private:
    std::string m_title;
    std::string m_imageName;
    qx::TextAlignment m_textAlignment { qx::TextAlignment::Center };
    double m_titleInset { 0 };
    std::weak_ptr<QXSelectButtonDelegate> m_delegate;
    std::shared_ptr<qx::Label> m_titleLabel;
    std::shared_ptr<qx::ImageView> m_imageView;
};
