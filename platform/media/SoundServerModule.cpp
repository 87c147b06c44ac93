// The sound server module: PulseAudio's simple client is linked here only (see SoundServerModule.h).

#include "platform/media/SoundServerModule.h"

#include <cstdint>
#include <pulse/error.h>
#include <pulse/simple.h>

namespace {

// Null for the server and the device picks PulseAudio's defaults, and the last two nulls leave
// channel map and buffering to the library. The error text is set only when null is returned.
void* openStream(bool record, unsigned rate, unsigned channels, const char* name, const char** error)
{
    pa_sample_spec spec {};
    spec.format = PA_SAMPLE_S16LE;
    spec.rate = rate;
    spec.channels = static_cast<uint8_t>(channels);
    int code = 0;
    pa_simple* stream = pa_simple_new(nullptr, "qxbpm", record ? PA_STREAM_RECORD : PA_STREAM_PLAYBACK, nullptr, name, &spec, nullptr, nullptr, &code);
    if (!stream)
        *error = pa_strerror(code);
    return stream;
}

bool readStream(void* stream, void* bytes, size_t count, const char** error)
{
    int code = 0;
    // Blocks until all the bytes asked for have arrived, so success means a full buffer.
    if (pa_simple_read(static_cast<pa_simple*>(stream), bytes, count, &code) >= 0)
        return true;
    *error = pa_strerror(code);
    return false;
}

bool writeStream(void* stream, const void* bytes, size_t count, const char** error)
{
    int code = 0;
    // Success means the bytes were accepted, not that they have been heard yet.
    if (pa_simple_write(static_cast<pa_simple*>(stream), bytes, count, &code) >= 0)
        return true;
    *error = pa_strerror(code);
    return false;
}

bool flushStream(void* stream, const char** error)
{
    int code = 0;
    // Flushing throws away what is still buffered; it does not wait for it to play.
    if (pa_simple_flush(static_cast<pa_simple*>(stream), &code) >= 0)
        return true;
    *error = pa_strerror(code);
    return false;
}

void closeStream(void* stream)
{
    pa_simple_free(static_cast<pa_simple*>(stream));
}

} // namespace

// C linkage keeps the name unmangled and default visibility exports it, so that the loader can
// find it by name.
extern "C" [[gnu::visibility("default")]] const QXSoundServerFunctions* qx_sound_server_functions()
{
    // The entries are matched to the struct's fields by position, so both orders must change
    // together.
    static const QXSoundServerFunctions functions { openStream, readStream, writeStream, flushStream, closeStream };
    return &functions;
}
