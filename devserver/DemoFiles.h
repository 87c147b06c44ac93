#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

// Files of the data set that the server makes instead of keeping: one small file of every kind a
// user meets among attachments (made once, at load), and one large file whose bytes are computed on
// request so that it never lies in the repository or in memory.
class DemoFiles {
public:
    // The markers of the computed files in the data set's "File" entries, and their sizes.
    static constexpr const char* largeFileMarker = "generated:large";
    static constexpr uint64_t largeFileSize = 256ull * 1024 * 1024 + 12345;
    static constexpr const char* mediumFileMarker = "generated:medium";
    static constexpr uint64_t mediumFileSize = 16ull * 1024 * 1024;
    // The size of a computed file, none for any other marker.
    static std::optional<uint64_t> computedSize(const std::string& marker);

    // The bytes of a small generated file: "generated:" followed by pdf, docx, xlsx, pptx, jpg, gif,
    // mp4 or zip. None for any other marker.
    static std::optional<std::string> small(const std::string& marker);

    // A PDF document of US-letter pages in Helvetica (font /F1), a page for each content stream
    // (PDF text operators such as "BT /F1 18 Tf 72 720 Td (Text) Tj ET").
    static std::string pdf(const std::vector<std::string>& pages);

    // Bytes [offset, offset + count) of a computed file (all of them share one byte sequence): the same for every call and every run.
    static void largeFileBytes(uint64_t offset, char* out, size_t count);

    // A picture file (PNG or JPEG) drawn again at the given width in pixels, keeping its proportions,
    // as JPEG; none when the bytes are no picture or the width is out of range.
    static std::optional<std::string> reducedJpeg(const std::string& picture, int width);
};

} // namespace devserver
