#pragma once

#include "platform/ui/Control.h"

#include <functional>
#include <memory>
#include <string>

namespace qx {
class Image;
class ImageView;
class Label;
}

// One entry of the report action menu: an icon above a title. When the menu hands it over, the
// entry's method runs with the entry (a method that calls a screen holds it weakly).
class QXBounceMenuItem : public qx::Control {
public:
    using Method = std::function<void(QXBounceMenuItem&)>;

    static std::shared_ptr<QXBounceMenuItem> create(const std::string& title, const qx::Image& iconImage, Method);
    QXBounceMenuItem(const std::string& title, const qx::Image& iconImage, Method);
    ~QXBounceMenuItem() override;

    std::string className() const override { return "QXBounceMenuItem"; }

    // Icon in the top square, title under it.
    void setFrame(const qx::Rect&) override;

    std::shared_ptr<qx::ImageView> iconImageView();
    std::shared_ptr<qx::Label> titleLabel();
    // Runs the method.
    void sendMethod();
    std::string visibleText() const override;

private:
    std::shared_ptr<qx::ImageView> m_iconImageView;
    std::shared_ptr<qx::Label> m_titleLabel;
    Method m_method;
};
