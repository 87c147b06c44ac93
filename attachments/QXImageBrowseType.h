#pragma once

#include <cstdint>

// What the image browser shows, which says where its pictures come from, which bars it has and what
// a tap does. The numbers are the browser's own codes.
enum class QXImageBrowseType : int64_t {
    // A picture field's files, opened by its cell: caption bar with "查看全部 >" and actions bar.
    FieldCell = 0,
    // The same, opened by the field's image list: no "查看全部 >".
    FieldImageList = 1,
    // Album photos not uploaded yet.
    AlbumPhotos = 2,
    // Report and track pictures.
    ReportPictures = 3,
    // Comment image messages.
    CommentImages = 4,
    // A portrait.
    Portrait = 5,
};
