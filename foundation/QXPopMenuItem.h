#pragma once

#include <functional>
#include <string>

// One entry of a pop-up menu: a title, the name of its image and what a tap does.
struct QXPopMenuItem {
    std::string title;
    std::string imageName;
    std::function<void()> action;
};
