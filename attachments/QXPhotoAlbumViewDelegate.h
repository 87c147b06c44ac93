#pragma once

class QXPhotoAlbumView;

// What a photo strip tells its owner: a column was tapped.
class QXPhotoAlbumViewDelegate {
public:
    virtual ~QXPhotoAlbumViewDelegate() = default;
    virtual void photoAlbumViewDidSelectedCellAtIndex(QXPhotoAlbumView&, long index) = 0;
};
