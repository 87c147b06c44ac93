#include "platform/gfx/Color.h"

#include <ostream>

namespace qx {

std::ostream& operator<<(std::ostream& out, const Color& color)
{
    return out << "Color(" << color.red << ", " << color.green << ", " << color.blue << ", " << color.alpha << ")";
}

} // namespace qx
