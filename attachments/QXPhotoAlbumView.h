#pragma once

#include "attachments/QXRange.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QXPhotoAlbumViewCell;
class QXPhotoAlbumViewDataSource;
class QXPhotoAlbumViewDelegate;
class QXScrollView;
namespace qx {
class Label;
}

// A horizontal strip of columns whose pages a data source makes. Only the pages near what is shown
// exist (two when paging); pages that scroll away wait in a pool by reuse identifier. In paging
// mode (the default) each column is a screen-wide page, a position label "n/count" shows while the
// strip is dragged and the delegate hears which column is shown when it comes to rest; with paging
// off (thumbnail mode) it scrolls freely with neither.
//
// All page arithmetic uses the main screen's width, which is the paging strip's width.
class QXPhotoAlbumView : public qx::View, public qx::ScrollViewDelegate {
public:
    QXPhotoAlbumView();
    ~QXPhotoAlbumView() override;

    std::string className() const override { return "QXPhotoAlbumView"; }

    // Also takes the strip's height, which the next load gives the columns.
    void setFrame(const qx::Rect&) override;
    bool isShowProgress() const { return m_isShowProgress; }
    void setIsShowProgress(bool);
    // Tells the delegate (when one is set) that column 0 is shown and loads from column 0; set the
    // data source before the delegate so that the first load tells nobody.
    void setDataSource(std::weak_ptr<QXPhotoAlbumViewDataSource>);
    void setDelegate(std::weak_ptr<QXPhotoAlbumViewDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<QXPhotoAlbumViewDataSource> dataSource() const { return m_dataSource.lock(); }
    std::shared_ptr<QXPhotoAlbumViewDelegate> delegate() const { return m_delegate.lock(); }

    // Recycles every page, tells the delegate the column and loads from it.
    void reloadDataAtIndex(long index);
    // After the data source removed the current column's item: shows the next item in its place,
    // or the previous one when the last was removed.
    void deleteCurrentView();
    std::shared_ptr<QXPhotoAlbumViewCell> dequeueReusableCellWithIdentifier(const std::string&);
    // A page reports a tap.
    void photoAlbumViewCellDidSelected(qx::View& page);

    void touchesEnded(const qx::TouchList&) override;
    void scrollViewWillBeginDragging(qx::ScrollView&) override;
    void scrollViewDidScroll(qx::ScrollView&) override;
    void scrollViewDidEndDecelerating(qx::ScrollView&) override;

    int64_t columns() const { return m_columns; }
    QXRange visibleRange() const { return m_visibleRange; }
    const std::vector<std::shared_ptr<qx::View>>& visibleListCells() const { return m_visibleListCells; }
    const std::shared_ptr<qx::View>& currentView() const { return m_currentView; }
    const std::shared_ptr<QXScrollView>& scrollView() const { return m_scrollView; }
    const std::shared_ptr<qx::Label>& prosessLabel() const { return m_prosessLabel; }

private:
    void loadDataAtIndex(long first);
    std::shared_ptr<qx::View> requestCellWithIndex(int64_t index, int direction);
    void reLayoutSubViewsWithOffset(double dx);
    void inqueueReusableWithView(const std::shared_ptr<qx::View>&);
    void recycleVisiblePages();
    void showPositionText();
    void takeScrollViewAsDelegate();
    qx::Rect columnRect(int64_t index) const;

    int64_t m_columns { 0 };
    double m_height { 0 };
    std::vector<qx::Rect> m_columnRects;
    QXRange m_visibleRange;
    qx::Rect m_visibleRect;
    std::vector<std::shared_ptr<qx::View>> m_visibleListCells;
    std::map<std::string, std::vector<std::shared_ptr<QXPhotoAlbumViewCell>>> m_reusableListCells;
    std::shared_ptr<QXScrollView> m_scrollView;
    std::shared_ptr<qx::View> m_currentView;
    std::shared_ptr<qx::Label> m_prosessLabel;
    bool m_isShowProgress { true };
    std::weak_ptr<QXPhotoAlbumViewDataSource> m_dataSource;
    std::weak_ptr<QXPhotoAlbumViewDelegate> m_delegate;
};
