#pragma once

#include "foundation/QXAttachmentImageLoading.h"
#include "platform/gfx/Image.h"
#include "platform/runtime/WeakCallback.h"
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
    // Called with the view. An action that calls a screen or a cell holds it weakly (qx::weakCallback,
    // qx::weakLambda), so a tap after the receiver has gone does nothing.
    using Action = std::function<void(QXImageView& sender)>;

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

    const Action& action() const { return m_action; }
    const Action& longTapAction() const { return m_longTapAction; }

    // Each call adds one recognizer and turns touches on. An empty action stands for a target
    // that does not answer it: nothing is sent.
    void addActionForTouchUpInside(Action);
    void addActionForLongTap(Action);
    // A target's operation, the target held weakly.
    template <typename T>
    void addTargetActionForTouchUpInside(const std::shared_ptr<T>& target, void (T::*method)(QXImageView&))
    {
        addActionForTouchUpInside(bind(target, method));
    }
    template <typename T>
    void addTargetActionForLongTap(const std::shared_ptr<T>& target, void (T::*method)(QXImageView&))
    {
        addActionForLongTap(bind(target, method));
    }

protected:
    void boundsSizeDidChange(const qx::Size&) override;

private:
    template <typename T>
    static Action bind(const std::shared_ptr<T>& target, void (T::*method)(QXImageView&))
    {
        if (!method)
            return nullptr;
        return qx::weakCallback(target, method);
    }
    void layoutImageView();
    void installImageView();
    void send(bool longTap);

    std::shared_ptr<qx::ImageView> m_imageView;
    qx::EdgeInsets m_contentEdgeInsets;
    double m_contentRadius { 0 };
    Action m_action;
    Action m_longTapAction;
};
