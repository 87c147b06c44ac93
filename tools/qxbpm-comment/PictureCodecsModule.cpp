// The comment tool's picture codecs module: libturbojpeg and libpng are linked here only (see
// PictureCodecsModule.h).

#include "tools/qxbpm-comment/PictureCodecsModule.h"

namespace {

const QXPictureCodecFunctions functions {
    tjInitCompress,
    tjCompress2,
    tjInitDecompress,
    tjDecompressHeader3,
    tjDecompress2,
    tjFree,
    tjDestroy,
    png_image_begin_read_from_memory,
    png_image_finish_read,
    png_image_free,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const QXPictureCodecFunctions* qx_picture_codecs_functions()
{
    return &functions;
}
