#pragma once

#include "platform/ui/ScrollView.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class QXPhotoAlbumViewCell;
class QXPhotoAlbumViewDataSource;
class QXPhotoAlbumViewDelegate;

// A horizontal strip of columns asked of a data source; a tap on a column goes to the delegate.
// Columns that a rebuild drops wait in a pool by reuse identifier for the next rebuild.
class QXPhotoAlbumView : public qx::ScrollView {
public:
    explicit QXPhotoAlbumView(const qx::Rect& frame = {});
    ~QXPhotoAlbumView() override;

    std::string className() const override { return "QXPhotoAlbumView"; }

    void setDataSource(std::weak_ptr<QXPhotoAlbumViewDataSource> source) { m_dataSource = std::move(source); }
    void setDelegate(std::weak_ptr<QXPhotoAlbumViewDelegate> delegate) { m_albumDelegate = std::move(delegate); }
    bool isShowProgress() const { return m_isShowProgress; }
    void setIsShowProgress(bool show) { m_isShowProgress = show; }

    // Rebuilds every column from the data source and scrolls to the column.
    void reloadDataAtIndex(long index);
    std::shared_ptr<QXPhotoAlbumViewCell> dequeueReusableCellWithIdentifier(const std::string&);
    const std::vector<std::shared_ptr<qx::View>>& columns() const { return m_columns; }

    void touchesEnded(const qx::TouchList&) override;

private:
    std::weak_ptr<QXPhotoAlbumViewDataSource> m_dataSource;
    std::weak_ptr<QXPhotoAlbumViewDelegate> m_albumDelegate;
    std::vector<std::shared_ptr<qx::View>> m_columns;
    std::map<std::string, std::vector<std::shared_ptr<QXPhotoAlbumViewCell>>> m_pool;
    bool m_isShowProgress { true };
};
