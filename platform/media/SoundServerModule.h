#pragma once

// The sound server module (libqx_soundserver.so): the desktop's sound server through PulseAudio's
// simple client, loaded when the first recording or playback opens a stream, so that a run that
// plays and records nothing never loads the client and the codecs and message bus it links. The
// module uses nothing of the program; a stream is 16-bit little-endian PCM.

#include <cstddef>

extern "C" {

struct QXSoundServerFunctions {
    // A stream to the default device (record: the microphone, else the speaker), or null with the
    // server's reason in error.
    void* (*open)(bool record, unsigned rate, unsigned channels, const char* name, const char** error);
    // Each answers false with the reason in error when the stream broke.
    bool (*read)(void* stream, void* bytes, size_t count, const char** error);
    bool (*write)(void* stream, const void* bytes, size_t count, const char** error);
    bool (*flush)(void* stream, const char** error);
    void (*close)(void* stream);
};

// The module's functions, all set.
using QXSoundServerFunctionsGetter = const QXSoundServerFunctions* (*)();
}
