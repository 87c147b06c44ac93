#pragma once

namespace qx {

// Fontconfig's configuration is read once a process, on the first text laid out. A program that
// draws text can start that reading on a thread of its own as it starts, so that it overlaps the
// program's own start; the first text then waits for it. Calling it again does nothing.
void prepareFontsInBackground();

// Reads the configuration now, or waits for the reading already started. A toolkit that reads
// fontconfig on its own (the desktop window's, the web engine's) starts after it: fontconfig's own
// start would otherwise make a second configuration, which this reading would then replace while
// the toolkit's fonts still come from it.
void prepareFontConfiguration();

} // namespace qx
