#pragma once

// Gives the log-on screen what lies above its layer: the four tab roots, the reload of the
// download lists after a log-on and the starts of the two map kits.
void installLogonServices();
