/*
 * Prints the section first: row 3 of section 1 reads [1, 3].
 */
#include "platform/ui/IndexPath.h"

#include <ostream>

namespace qx {

std::ostream& operator<<(std::ostream& out, const IndexPath& indexPath)
{
    return out << "[" << indexPath.section << ", " << indexPath.row << "]";
}

} // namespace qx
