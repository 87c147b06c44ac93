#pragma once

class QXPhotoAlbumView;

// What a photo strip tells its owner; both are optional.
class QXPhotoAlbumViewDelegate {
public:
    virtual ~QXPhotoAlbumViewDelegate() = default;
    // The column now shown: on a load, after a deletion, and when paging comes to rest. It comes
    // before the column's pages are loaded.
    virtual void photoAlbumViewDidShowCellAtIndex(QXPhotoAlbumView&, long) { }
    // The page of the column was tapped.
    virtual void photoAlbumViewDidSelectedCellAtIndex(QXPhotoAlbumView&, long) { }
};
