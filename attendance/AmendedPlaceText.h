#pragma once

#include <string>

// The place text that the location-amend screens hand back: the chosen row's title and subtitle as
// title "#@(#" subtitle "#@)#". A title of "[位置]" means the user kept the current position.
struct AmendedPlaceText {
    static constexpr const char* currentPositionTitle = "[位置]";

    static std::string make(const std::string& title, const std::string& subtitle);
    // The place as its opener records it: the address alone for the current position (the markers
    // and "[位置]" removed), else the title with the subtitle in parentheses.
    static std::string placeName(const std::string& amendedPlaceText);
    // The attendance screen's place label: the title, then the subtitle in the "subTitle" style on
    // the next line. Markup in the names is escaped, so a place cannot restyle the label.
    static std::string labelMarkup(const std::string& amendedPlaceText);
};
