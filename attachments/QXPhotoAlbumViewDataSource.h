#pragma once

#include <memory>

class QXPhotoAlbumView;
namespace qx {
class View;
}

// What a photo strip asks of its owner: how many columns, how wide each is, and the page of a
// column, which the owner takes from the strip's pool of recycled pages when it can.
class QXPhotoAlbumViewDataSource {
public:
    virtual ~QXPhotoAlbumViewDataSource() = default;
    virtual long numberOfColumnsInPhotoAlbumView(QXPhotoAlbumView&) = 0;
    virtual double widthForColumnAtIndex(long index) = 0;
    virtual std::shared_ptr<qx::View> photoAlbumViewViewForColumnAtIndex(QXPhotoAlbumView&, long index) = 0;
};
