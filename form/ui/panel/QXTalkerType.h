#pragma once

#include <cstdint>

// The modes of the input panel; the values are the panel's own codes. The names keep the panel's
// own spelling, as the callers and their tests know them.
enum QXTalkerType : int64_t {
    // One wheel of entries, the first of which is the empty choice.
    talkerTypePicker = 0,
    // A searchable list in which several entries may be ticked.
    talkerTypeSearchList = 1,
    talkerTypeDate = 2,
    talkerTypeTime = 3,
    talkerTypeTextView = 4,
    talkerTypeTextField = 5,
};
