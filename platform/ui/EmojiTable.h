#pragma once

#include <string>
#include <vector>

namespace qx {

// The emoji a keyboard offers, in the order it offers them: faces first, then hands, hearts and
// things. Each entry is one emoji as UTF-8; most take two UTF-16 units, a few (the older symbols)
// one. Every entry is drawn by the colour emoji font the renderer falls back to.
class EmojiTable {
public:
    static const std::vector<std::string>& allEmoji();
};

} // namespace qx
