#pragma once

#include "platform/gfx/Image.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/View.h"

#include <cmath>
#include <utility>

namespace qx {

// The first and last rows of points of the container's picture where the view draws, found as the
// rows that change when the view is hidden: a label's text that reaches past its frame counts where
// it lands, which the frame cannot tell. {-1, -1} when the view changes nothing.
inline std::pair<double, double> rowsDrawnBy(View& container, View& view, double scale = 4)
{
    bool wasHidden = view.isHidden();
    view.setHidden(true);
    Image without = Renderer::imageOfView(container, scale);
    view.setHidden(false);
    Image with = Renderer::imageOfView(container, scale);
    view.setHidden(wasHidden);
    int first = -1;
    int last = -1;
    for (int y = 0; y < with.pixelHeight(); ++y) {
        for (int x = 0; x < with.pixelWidth(); ++x) {
            Color a = with.pixelColor(x, y);
            Color b = without.pixelColor(x, y);
            if (std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) + std::abs(a.alpha - b.alpha) > 0.15) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    if (first < 0)
        return { -1, -1 };
    return { first / scale, (last + 1) / scale };
}

} // namespace qx
