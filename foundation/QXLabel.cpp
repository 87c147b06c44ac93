/*
 * Places wrapped text vertically and passes gestures on to stored actions. textRectForBounds works
 * out where the text goes, and drawTextInRect takes only the vertical place and the height from
 * it. Taps and long presses each have their own stored action, and both recognizers end in send,
 * which picks between the two.
 */
#include "foundation/QXLabel.h"

#include "platform/runtime/WeakCallback.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

QXLabel::QXLabel()
{
    setNumberOfLines(0);
}

QXLabel::QXLabel(const qx::Rect& frame)
    : qx::Label(frame)
{
    setNumberOfLines(0);
}

QXLabel::~QXLabel() = default;

void QXLabel::setVerticalAlignment(int64_t alignment)
{
    m_verticalAlignment = alignment;
    setNeedsDisplay();
}

qx::Rect QXLabel::textRectForBounds(const qx::Rect& bounds, int numberOfLines) const
{
    qx::Rect rect = qx::Label::textRectForBounds(bounds, numberOfLines);
    switch (m_verticalAlignment) {
    case QXVerticalAlignmentMiddle:
        // With bounds at y 10 and height 100 and a text 40 high, middle gives 10 + 60 * 0.5 = 40,
        // and the bottom case gives 10 + 100 - 40 = 70.
        rect.origin.y = bounds.y() + (bounds.height() - rect.height()) * 0.5;
        break;
    case QXVerticalAlignmentTop:
        rect.origin.y = bounds.y();
        break;
    case QXVerticalAlignmentBottom:
        rect.origin.y = bounds.y() + bounds.height() - rect.height();
        break;
    default:
        break;
    }
    return rect;
}

void QXLabel::drawTextInRect(qx::GraphicsContext& context, const qx::Rect& rect)
{
    qx::Rect textRect = textRectForBounds(rect, numberOfLines());
    // The text keeps the whole width, so centred and right-aligned text stay where they belong;
    // only its vertical place comes from the text rectangle.
    qx::Label::drawTextInRect(context, { rect.x(), textRect.y(), rect.width(), textRect.height() });
}

void QXLabel::addActionForTouchUpInside(Action action)
{
    setUserInteractionEnabled(true);
    setEnabled(true);
    // The label keeps the action and reads it when a tap arrives, so a later call replaces it for
    // recognizers added before.
    m_action = std::move(action);
    auto recognizer = std::make_shared<qx::TapGestureRecognizer>();
    recognizer->addAction(qx::weakLambda(this, [](QXLabel& self, qx::GestureRecognizer& gesture) {
        if (gesture.state() != qx::GestureRecognizer::Recognized)
            return;
        self.send(false);
    }));
    addGestureRecognizer(recognizer);
}

void QXLabel::addActionForLongTap(Action action)
{
    setUserInteractionEnabled(true);
    setEnabled(true);
    m_longTapAction = std::move(action);
    auto recognizer = std::make_shared<qx::LongPressGestureRecognizer>();
    recognizer->addAction(qx::weakLambda(this, [](QXLabel& self, qx::GestureRecognizer& gesture) {
        // A long press is recognized when it begins; its later changes are not new presses.
        if (gesture.state() != qx::GestureRecognizer::State::Began)
            return;
        self.send(true);
    }));
    addGestureRecognizer(recognizer);
}

void QXLabel::send(bool longTap)
{
    // The copy keeps the action alive while it runs, even if it sets a new one on this label.
    Action action = longTap ? m_longTapAction : m_action;
    if (action)
        action(*this);
}
