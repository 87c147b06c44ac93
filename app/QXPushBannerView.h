#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>

namespace qx {
class ImageView;
class Label;
}

// The banner that a remote notification shows while the application is in use: the application's
// icon, the kind of message as its title and the message below, over the top of the window on the
// palette's yellow. A tap runs the banner's action.
class QXPushBannerView : public qx::View {
public:
    static constexpr double height = 64;

    // An empty strip; create() builds the banner, which needs the strip to be held already.
    explicit QXPushBannerView(std::function<void()> tapAction);
    static std::shared_ptr<QXPushBannerView> create(const std::string& title, const std::string& detail, std::function<void()> tapAction);

    std::string className() const override { return "QXPushBannerView"; }

    // Shows the banner over the key window's top edge and takes it away after the duration.
    void showInKeyWindow(double duration);
    void dismiss();

    std::shared_ptr<qx::Label> titleLabel() const { return m_titleLabel; }
    std::shared_ptr<qx::Label> detailLabel() const { return m_detailLabel; }

private:
    void build(const std::string& title, const std::string& detail);

    std::shared_ptr<qx::ImageView> m_iconView;
    std::shared_ptr<qx::Label> m_titleLabel;
    std::shared_ptr<qx::Label> m_detailLabel;
    std::function<void()> m_tapAction;
    uint64_t m_hideTimer { 0 };
};
