#pragma once

#include "platform/runtime/WeakCallback.h"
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
    // Called with the label. An action that calls a screen or a cell holds it weakly (qx::weakCallback,
    // qx::weakLambda), so a tap after the receiver has gone does nothing.
    using Action = std::function<void(QXLabel& sender)>;

    QXLabel();
    explicit QXLabel(const qx::Rect& frame);
    ~QXLabel() override;

    std::string className() const override { return "QXLabel"; }

    // Any value other than the three alignments leaves the text where the platform puts it.
    int64_t verticalAlignment() const { return m_verticalAlignment; }
    void setVerticalAlignment(int64_t);

    const Action& action() const { return m_action; }
    const Action& longTapAction() const { return m_longTapAction; }

    // Each call adds one recognizer and turns touches and the enabled state on. An empty action
    // stands for a target that does not answer it: nothing is sent.
    void addActionForTouchUpInside(Action);
    void addActionForLongTap(Action);
    // A target's operation, the target held weakly.
    template <typename T>
    void addTargetActionForTouchUpInside(const std::shared_ptr<T>& target, void (T::*method)(QXLabel&))
    {
        addActionForTouchUpInside(bind(target, method));
    }
    template <typename T>
    void addTargetActionForLongTap(const std::shared_ptr<T>& target, void (T::*method)(QXLabel&))
    {
        addActionForLongTap(bind(target, method));
    }

    qx::Rect textRectForBounds(const qx::Rect& bounds, int numberOfLines) const override;
    void drawTextInRect(qx::GraphicsContext&, const qx::Rect&) override;

private:
    template <typename T>
    static Action bind(const std::shared_ptr<T>& target, void (T::*method)(QXLabel&))
    {
        if (!method)
            return nullptr;
        return qx::weakCallback(target, method);
    }
    void send(bool longTap);

    int64_t m_verticalAlignment { QXVerticalAlignmentMiddle };
    Action m_action;
    Action m_longTapAction;
};
