#pragma once

#include "platform/ui/Label.h"

#include <cstdint>
#include <functional>
#include <memory>

enum QXVerticalAlignment : int64_t {
    QXVerticalAlignmentMiddle = 0,
    QXVerticalAlignmentTop = 1,
    QXVerticalAlignmentBottom = 2,
};

// A label that wraps over any number of lines, puts its text at the top, middle or bottom of its
// height, and reports taps and long presses to a target. Targets are held weakly: once a target
// has gone, its gesture does nothing.
class QXLabel : public qx::Label {
public:
    // Sent to the target with the label; the target is handed over alive.
    using Action = std::function<void(const std::shared_ptr<void>& target, QXLabel& sender)>;

    QXLabel();
    explicit QXLabel(const qx::Rect& frame);
    ~QXLabel() override;

    std::string className() const override { return "QXLabel"; }

    // Any value other than the three alignments leaves the text where the platform puts it.
    int64_t verticalAlignment() const { return m_verticalAlignment; }
    void setVerticalAlignment(int64_t);

    std::shared_ptr<void> target() const { return m_target.lock(); }
    const Action& action() const { return m_action; }
    std::shared_ptr<void> longTapTarget() const { return m_longTapTarget.lock(); }
    const Action& longTapAction() const { return m_longTapAction; }

    // Each call adds one recognizer and turns touches and the enabled state on. An empty action
    // stands for a target that does not answer it: nothing is sent.
    void addTargetActionForTouchUpInside(std::weak_ptr<void> target, Action);
    void addTargetActionForLongTap(std::weak_ptr<void> target, Action);
    template <typename T>
    void addTargetActionForTouchUpInside(const std::shared_ptr<T>& target, void (T::*method)(QXLabel&))
    {
        addTargetActionForTouchUpInside(std::weak_ptr<void>(target), bind(method));
    }
    template <typename T>
    void addTargetActionForLongTap(const std::shared_ptr<T>& target, void (T::*method)(QXLabel&))
    {
        addTargetActionForLongTap(std::weak_ptr<void>(target), bind(method));
    }

    qx::Rect textRectForBounds(const qx::Rect& bounds, int numberOfLines) const override;
    void drawTextInRect(qx::GraphicsContext&, const qx::Rect&) override;

private:
    template <typename T>
    static Action bind(void (T::*method)(QXLabel&))
    {
        if (!method)
            return nullptr;
        return [method](const std::shared_ptr<void>& target, QXLabel& sender) { (static_cast<T*>(target.get())->*method)(sender); };
    }
    void send(bool longTap);

    int64_t m_verticalAlignment { QXVerticalAlignmentMiddle };
    std::weak_ptr<void> m_target;
    Action m_action;
    std::weak_ptr<void> m_longTapTarget;
    Action m_longTapAction;
};
