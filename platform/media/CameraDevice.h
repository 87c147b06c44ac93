#pragma once

#include "platform/gfx/Image.h"

#include <mutex>
#include <string>
#include <vector>

namespace qx {

// The camera stand-in: it "sees" the pictures of a file, or of every picture file in a folder in
// name order, one frame after another, starting over after the last. Without a source it sees
// nothing and answers the null image.
class CameraDevice {
public:
    static CameraDevice& shared();

    // A picture file (named .png, .jpg, .jpeg, .bmp or .gif) or a folder, whose picture files it
    // sees; the empty text takes the source away. Answers NO, keeping the source it had, when the
    // path is neither.
    bool setSource(const std::string& path);
    std::string source() const;
    bool hasSource() const;

    // The next frame, or the null image when there is none or the file does not decode.
    Image captureFrame();

private:
    mutable std::mutex m_mutex;
    std::string m_source;
    std::vector<std::string> m_files;
    size_t m_next { 0 };
};

} // namespace qx
