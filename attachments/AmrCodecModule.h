#pragma once

// The voice codec module (libqx_amrnb.so): the WAV and AMR converter calls opencore-amr through this
// table, loaded with the first voice message converted, so that a program that converts none (a
// command-line tool up to its first request, the app until a voice is recorded or played) does not
// load the codec. The module uses nothing of the program.

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

extern "C" {

struct QXAmrCodecFunctions {
    decltype(&Encoder_Interface_init) encoder_init;
    decltype(&Encoder_Interface_Encode) encode;
    decltype(&Encoder_Interface_exit) encoder_exit;
    decltype(&Decoder_Interface_init) decoder_init;
    decltype(&Decoder_Interface_Decode) decode;
    decltype(&Decoder_Interface_exit) decoder_exit;
};

// The module's table, every entry set.
using QXAmrCodecFunctionsGetter = const QXAmrCodecFunctions* (*)();
}
