// Draws the app's SVG pictures beforehand, at build time, into pixel-run files that the image catalog
// decodes instead of drawing the pictures at run time:
//
//     qxbpm-predraw OUT_DIR SCALE STAMP PICTURE.svg ...
//
// Each picture is drawn exactly as the catalog would draw it and written atomically under the name
// Image::predrawnName gives (its stem, a hash of its bytes and their count, the scale), so a picture
// whose bytes change is drawn anew and never takes the old pixels. Files of earlier drawings of the
// same pictures are removed. STAMP is written last, when every picture was drawn. The program fails,
// naming the picture, when one cannot be read or drawn.

#include "platform/base/WholeNumber.h"
#include "platform/gfx/Image.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using qx::Image;

int main(int argc, char** argv)
{
    constexpr const char* usage = "usage: qxbpm-predraw OUT_DIR SCALE STAMP PICTURE.svg ...\n";
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::fputs(usage, stdout);
        return 0;
    }
    // The app draws at a whole scale from 1 to 4.
    auto wholeScale = argc < 4 ? std::nullopt : qx::wholeNumber(std::string_view(argv[2]), 1, 4);
    if (!wholeScale) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::filesystem::path folder = argv[1];
    double scale = *wholeScale;
    std::filesystem::path stamp = argv[3];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "qxbpm-predraw: %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    std::set<std::string> stems;
    std::set<std::string> written;
    for (int i = 4; i < argc; ++i) {
        std::filesystem::path picture = argv[i];
        std::ifstream in(picture, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string name = Image::predrawnName(picture.stem().string(), bytes, scale);
        if (!in || bytes.empty() || Image::sniffFormat(bytes) != Image::Format::SVG || name.empty()) {
            std::fprintf(stderr, "qxbpm-predraw: %s: not an SVG picture that can be drawn beforehand at scale %s\n", picture.c_str(), argv[2]);
            return 1;
        }
        std::string why;
        Image drawn = Image::decodeOwnDrawing(bytes, scale, &why);
        if (!drawn || !drawn.writePixelRuns(folder / name)) {
            std::fprintf(stderr, "qxbpm-predraw: %s: %s\n", picture.c_str(), drawn ? "the pixels could not be written" : why.c_str());
            return 1;
        }
        stems.insert(picture.stem().string() + "-");
        written.insert(name);
    }
    // Earlier drawings of these pictures (other bytes) are stale.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string file = entry.path().filename().string();
        if (written.contains(file))
            continue;
        for (const std::string& stem : stems) {
            if (file.starts_with(stem) && file.find('-', stem.size()) != std::string::npos && file.ends_with(".pixels")) {
                std::filesystem::remove(entry.path(), error);
                break;
            }
        }
    }
    std::ofstream(stamp) << written.size() << " pictures drawn\n";
    return 0;
}
