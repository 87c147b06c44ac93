/*
 * Holds the process-wide screen, made on first use, and restores its defaults.
 */
#include "platform/ui/Screen.h"

namespace qx {

Screen& Screen::mainScreen()
{
    static Screen screen;
    return screen;
}

void Screen::reset()
{
    m_size = { 320, 568 };
    m_scale = 2;
    m_orientation = InterfaceOrientation::Portrait;
}

} // namespace qx
