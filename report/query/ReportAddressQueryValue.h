#pragma once

#include <optional>
#include <string>
#include <vector>

// The value of an address condition: the chosen region of each level in level order with "|"
// between them (an unchosen level is an empty part), and for a condition with a detail line a
// further "|" followed by the detail ("|" alone when the detail is empty). Two of three levels
// chosen read "A|B|"; every level and the detail read "A|B|C|D|detail".
class ReportAddressQueryValue {
public:
    ReportAddressQueryValue() = delete;

    // The detail is none for a condition without a detail line.
    static std::string join(const std::vector<std::string>& levelTitles, const std::optional<std::string>& detail);
};
