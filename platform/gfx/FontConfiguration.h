#pragma once

namespace qx {

// Fontconfig's configuration is read once a process, on the first text laid out. A program that
// draws text can start that reading on a thread of its own as it starts, so that it overlaps the
// program's own start; the first text then waits for it. Calling it again does nothing.
void prepareFontsInBackground();

} // namespace qx
