/*
 * Hands out one shared panel, made on the first call.
 */
#include "form/ui/QXTalkerView.h"

std::shared_ptr<QXTalkerView> QXTalkerView::sharedTalkerView()
{
    static std::shared_ptr<QXTalkerView> shared = std::make_shared<QXTalkerView>();
    return shared;
}
