// Draws the camera stand-in's demonstration pictures, at build time, into JPEG photographs:
//
//     qxbpm-camera-pictures OUT_DIR STAMP PICTURE.svg ...
//
// Each drawing is drawn at its own size and written atomically as OUT_DIR/STEM.jpg; JPEG files of
// OUT_DIR that no drawing wrote (a drawing renamed or removed) are removed, so that the camera sees
// exactly the drawings of the source tree. STAMP is written last, when every picture was written.
// The program fails, naming the drawing, when one cannot be read, drawn or written.

#include "platform/gfx/Image.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using qx::Image;

int main(int argc, char** argv)
{
    constexpr const char* usage = "usage: qxbpm-camera-pictures OUT_DIR STAMP PICTURE.svg ...\n";
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc < 4) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::filesystem::path folder = argv[1];
    std::filesystem::path stamp = argv[2];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "qxbpm-camera-pictures: %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    std::set<std::string> written;
    for (int i = 3; i < argc; ++i) {
        std::filesystem::path drawing = argv[i];
        std::ifstream in(drawing, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in || bytes.empty() || Image::sniffFormat(bytes) != Image::Format::SVG) {
            std::fprintf(stderr, "qxbpm-camera-pictures: %s: not an SVG drawing\n", drawing.c_str());
            return 1;
        }
        std::string why;
        Image drawn = Image::decodeOwnDrawing(bytes, 1, &why);
        std::string name = drawing.stem().string() + ".jpg";
        if (!drawn || !drawn.writeJPEG(folder / name, 0.9)) {
            std::fprintf(stderr, "qxbpm-camera-pictures: %s: %s\n", drawing.c_str(), drawn ? "the photograph could not be written" : why.c_str());
            return 1;
        }
        written.insert(name);
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string file = entry.path().filename().string();
        if (entry.path().extension() == ".jpg" && !written.contains(file))
            std::filesystem::remove(entry.path(), error);
    }
    std::ofstream(stamp) << written.size() << " pictures drawn\n";
    return 0;
}
