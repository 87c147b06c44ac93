#pragma once

#include <string>

namespace devserver {

// The first page's head pictures: wide landscapes of a building-materials works, one per number, as
// JPEG. They are drawn rather than kept as files so the data set holds no photographs.
class HeadPicture {
public:
    static constexpr int count = 4;
    static constexpr int width = 640;
    static constexpr int height = 320;

    // The JPEG bytes of picture `number` (1 to count); empty for any other number.
    static std::string jpeg(int number);
};

} // namespace devserver
