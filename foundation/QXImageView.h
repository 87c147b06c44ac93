#pragma once

#include "foundation/QXAttachmentImageLoading.h"
#include "platform/gfx/Image.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QXAttachmentsModel;
namespace qx {
class ImageView;
}

// A picture inside insets, optionally with rounded corners, that reports taps and long presses to
// a target and loads its picture from an attachment record or an address. The picture fills its
// inner view keeping its proportions; what overflows is cut off.
class QXImageView : public qx::View {
public:
    // Sent to the target with the view; the target is handed over alive.
    using Action = std::function<void(const std::shared_ptr<void>& target, QXImageView& sender)>;

    QXImageView();
    explicit QXImageView(const qx::Rect& frame);
    ~QXImageView() override;

    std::string className() const override { return "QXImageView"; }

    const std::shared_ptr<qx::ImageView>& imageView() const { return m_imageView; }
    qx::Image image() const;
    void setImage(qx::Image);
    qx::EdgeInsets contentEdgeInsets() const { return m_contentEdgeInsets; }
    void setContentEdgeInsets(const qx::EdgeInsets&);
    double contentRadius() const { return m_contentRadius; }
    void setContentRadius(double);

    void setFrame(const qx::Rect&) override;

    // Both forward to the registered attachment image loader on the inner view. Without one,
    // nothing can load the picture: the placeholder gives way to the failure picture at once.
    void setImageWithAttachmentModel(const std::shared_ptr<QXAttachmentsModel>&, QXAttachmentImageLoading::ProgressBlock,
        int64_t imageWidth, const qx::Image& placeholderImage, const qx::Image& getFaildImage);
    void setImageWithUrl(const std::string& url, const qx::Image& placeholderImage, const qx::Image& getFaildImage,
        uint64_t maximumPixels = qx::Image::thumbnailMaximumPixels);

    std::shared_ptr<void> target() const { return m_target.lock(); }
    const Action& action() const { return m_action; }
    std::shared_ptr<void> longTapTarget() const { return m_longTapTarget.lock(); }
    const Action& longTapAction() const { return m_longTapAction; }

    // Each call adds one recognizer and turns touches on. An empty action stands for a target
    // that does not answer it: nothing is sent.
    void addTargetActionForTouchUpInside(std::weak_ptr<void> target, Action);
    void addTargetActionForLongTap(std::weak_ptr<void> target, Action);
    template <typename T>
    void addTargetActionForTouchUpInside(const std::shared_ptr<T>& target, void (T::*method)(QXImageView&))
    {
        addTargetActionForTouchUpInside(std::weak_ptr<void>(target), bind(method));
    }
    template <typename T>
    void addTargetActionForLongTap(const std::shared_ptr<T>& target, void (T::*method)(QXImageView&))
    {
        addTargetActionForLongTap(std::weak_ptr<void>(target), bind(method));
    }

protected:
    void boundsSizeDidChange(const qx::Size&) override;

private:
    template <typename T>
    static Action bind(void (T::*method)(QXImageView&))
    {
        if (!method)
            return nullptr;
        return [method](const std::shared_ptr<void>& target, QXImageView& sender) { (static_cast<T*>(target.get())->*method)(sender); };
    }
    void layoutImageView();
    void installImageView();
    void send(bool longTap);

    std::shared_ptr<qx::ImageView> m_imageView;
    qx::EdgeInsets m_contentEdgeInsets;
    double m_contentRadius { 0 };
    std::weak_ptr<void> m_target;
    Action m_action;
    std::weak_ptr<void> m_longTapTarget;
    Action m_longTapAction;
};
