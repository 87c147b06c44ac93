/*
 * Hands each touch phase unchanged to the next responder, so a touch that no override stops climbs
 * the chain until nextResponder() gives null, where it ends without effect.
 */
#include "platform/ui/Responder.h"

namespace qx {

void Responder::touchesBegan(const TouchList& touches)
{
    if (auto* next = nextResponder())
        next->touchesBegan(touches);
}

void Responder::touchesMoved(const TouchList& touches)
{
    if (auto* next = nextResponder())
        next->touchesMoved(touches);
}

void Responder::touchesEnded(const TouchList& touches)
{
    if (auto* next = nextResponder())
        next->touchesEnded(touches);
}

void Responder::touchesCancelled(const TouchList& touches)
{
    if (auto* next = nextResponder())
        next->touchesCancelled(touches);
}

} // namespace qx
