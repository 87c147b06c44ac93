// The voice codec module: opencore-amr is linked here only (see AmrCodecModule.h).

#include "attachments/AmrCodecModule.h"

namespace {

const QXAmrCodecFunctions functions {
    Encoder_Interface_init,
    Encoder_Interface_Encode,
    Encoder_Interface_exit,
    Decoder_Interface_init,
    Decoder_Interface_Decode,
    Decoder_Interface_exit,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const QXAmrCodecFunctions* qx_amrnb_functions()
{
    return &functions;
}
