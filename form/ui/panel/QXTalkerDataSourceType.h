#pragma once

#include <cstdint>

// What the entries handed to the input panel are, which says where an entry's text comes from and
// what the empty first choice of the wheel is. The values are the panel's own codes.
enum class QXTalkerDataSourceType : int64_t {
    // Texts; the empty choice is an empty text.
    Strings = 0,
    // Dictionaries read by the panel's show key; the empty choice is a dictionary holding an empty
    // text under that key.
    Dictionaries = 1,
    // Records read by the show key. They get no empty choice; no caller hands them over today.
    Models = 2,
};
