#include "attachments/QXPhotoAlbumView.h"

#include "attachments/QXPhotoAlbumViewCell.h"
#include "attachments/QXPhotoAlbumViewDataSource.h"
#include "attachments/QXPhotoAlbumViewDelegate.h"
#include "platform/ui/Touch.h"

using namespace qx;

QXPhotoAlbumView::QXPhotoAlbumView(const Rect& frame)
    : ScrollView(frame)
{
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
}

QXPhotoAlbumView::~QXPhotoAlbumView() = default;

std::shared_ptr<QXPhotoAlbumViewCell> QXPhotoAlbumView::dequeueReusableCellWithIdentifier(const std::string& identifier)
{
    auto& pool = m_pool[identifier];
    if (pool.empty())
        return nullptr;
    auto cell = pool.back();
    pool.pop_back();
    return cell;
}

void QXPhotoAlbumView::reloadDataAtIndex(long index)
{
    for (auto& column : m_columns) {
        column->removeFromSuperview();
        if (auto cell = std::dynamic_pointer_cast<QXPhotoAlbumViewCell>(column))
            m_pool[cell->reuseIdentifier()].push_back(cell);
    }
    m_columns.clear();
    auto source = m_dataSource.lock();
    if (!source) {
        setContentSize(Size(0, 0));
        return;
    }
    long count = source->numberOfColumnsInPhotoAlbumView(*this);
    double x = 0;
    double targetX = 0;
    for (long i = 0; i < count; ++i) {
        double width = source->widthForColumnAtIndex(i);
        auto view = source->photoAlbumViewViewForColumnAtIndex(*this, i);
        if (i == index)
            targetX = x;
        if (view) {
            view->setFrame(Rect(x, (bounds().height() - view->frame().height()) / 2, width, view->frame().height()));
            view->setTag(static_cast<int>(i));
            addSubview(view);
            m_columns.push_back(view);
        }
        x += width;
    }
    setContentSize(Size(x, bounds().height()));
    double maxX = std::max(0.0, x - bounds().width());
    setContentOffset(Point(std::min(targetX, maxX), 0));
}

void QXPhotoAlbumView::touchesEnded(const TouchList& touches)
{
    if (touches.empty())
        return;
    Point point = touches.front()->locationInView(this);
    for (auto& column : m_columns) {
        if (column->frame().contains(point)) {
            if (auto delegate = m_albumDelegate.lock())
                delegate->photoAlbumViewDidSelectedCellAtIndex(*this, column->tag());
            return;
        }
    }
}
