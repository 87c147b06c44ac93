/*
 * Computes the visible rectangle in content coordinates: offset 300 with height 480 covers 300 to
 * 780.
 */
#include "foundation/UIScrollViewRect.h"

#include "platform/ui/ScrollView.h"

qx::Rect visibleRect(const qx::ScrollView& scrollView)
{
    qx::Point offset = scrollView.contentOffset();
    qx::Rect bounds = scrollView.bounds();
    return { offset.x, offset.y, bounds.width(), bounds.height() };
}
