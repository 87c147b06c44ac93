#pragma once

#include "platform/ui/Touch.h"

namespace qx {

// The chain of objects that may handle touches and text: a view, then its controller when it is a
// controller's main view, then its superview, up to the window. A responder that does not handle a
// touch passes it to the next one, as the platform does.
class Responder {
public:
    virtual ~Responder() = default;

    virtual Responder* nextResponder() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool becomeFirstResponder() { return false; }
    virtual bool resignFirstResponder() { return true; }
    virtual bool isFirstResponder() const { return false; }

    virtual void touchesBegan(const TouchList&);
    virtual void touchesMoved(const TouchList&);
    virtual void touchesEnded(const TouchList&);
    virtual void touchesCancelled(const TouchList&);
};

} // namespace qx
