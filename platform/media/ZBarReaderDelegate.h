#pragma once

#include "platform/gfx/Image.h"
#include "platform/media/ZBarSymbol.h"

#include <vector>

namespace qx {

class ViewController;

// What a reader hands over when it has read a code: the codes of the frame and the frame itself
// (the picker's original image).
struct ZBarReaderInfo {
    std::vector<ZBarSymbol> results;
    Image originalImage;
};

// The object that hears a camera reader's result and cancel. The reader stays on screen until the
// delegate dismisses it.
class ZBarReaderDelegate {
public:
    virtual ~ZBarReaderDelegate() = default;
    virtual void imagePickerControllerDidFinishPickingMediaWithInfo(ViewController& reader, const ZBarReaderInfo& info) = 0;
    virtual void imagePickerControllerDidCancel(ViewController& reader) = 0;
};

} // namespace qx
