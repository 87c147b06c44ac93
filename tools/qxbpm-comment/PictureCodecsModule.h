#pragma once

// The picture codecs module of the comment tool (libqx_picture_codecs.so): the tool's pictures
// (ConsolePictures.cpp) call the JPEG and PNG codecs through this table, loaded with the first
// picture turned into a JPEG or made smaller, so that the tool reaches its first request, and lists
// a thread, without loading either codec. The module uses nothing of the program; each entry is the
// codec's function of the same name.

#include <png.h>
#include <turbojpeg.h>

extern "C" {

struct QXPictureCodecFunctions {
    decltype(&::tjInitCompress) tjInitCompress;
    decltype(&::tjCompress2) tjCompress2;
    decltype(&::tjInitDecompress) tjInitDecompress;
    decltype(&::tjDecompressHeader3) tjDecompressHeader3;
    decltype(&::tjDecompress2) tjDecompress2;
    decltype(&::tjFree) tjFree;
    decltype(&::tjDestroy) tjDestroy;

    decltype(&::png_image_begin_read_from_memory) png_image_begin_read_from_memory;
    decltype(&::png_image_finish_read) png_image_finish_read;
    decltype(&::png_image_free) png_image_free;
};

// The module's table, every entry set.
using QXPictureCodecFunctionsGetter = const QXPictureCodecFunctions* (*)();
}
