#pragma once

#include <random>
#include <string>

namespace devserver {

// Captcha pictures: a few digits drawn over noise lines.
class CaptchaImage {
public:
    static std::string randomText(std::mt19937_64&, size_t length = 4);
    // The PNG bytes of a picture of the text; empty when drawing failed.
    static std::string png(const std::string& text, std::mt19937_64&);
};

} // namespace devserver
