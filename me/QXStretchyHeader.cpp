/*
 * Sets the table's inset and the header's frame once, then recomputes the frame on each forwarded
 * scroll.
 */
#include "me/QXStretchyHeader.h"

#include "platform/ui/TableView.h"

using namespace qx;

QXStretchyHeader::QXStretchyHeader(const std::shared_ptr<TableView>& table, const std::shared_ptr<View>& headerView)
    : m_table(table)
    , m_view(headerView)
    , m_height(headerView->frame().height())
{
    EdgeInsets insets = table->contentInset();
    insets.top = m_height;
    table->setContentInset(insets);
    Rect frame = headerView->frame();
    headerView->setFrame(Rect(0, -m_height, frame.width(), m_height));
    // Index 0 puts the header behind the table's other subviews.
    table->insertSubviewAt(headerView, 0);
    table->setContentOffset(Point(0, -m_height));
}

void QXStretchyHeader::scrollViewDidScroll(ScrollView& scrollView)
{
    // Scrolls of other views, or after the table is gone, are ignored.
    auto table = m_table.lock();
    if (!table || table.get() != &scrollView)
        return;
    double offset = scrollView.contentOffset().y;
    double width = m_view->frame().width();
    // With height 180 and offset -230 the frame becomes y -230, height 230, its bottom still at 0.
    if (offset < -m_height)
        m_view->setFrame(Rect(0, offset, width, -offset));
    else
        m_view->setFrame(Rect(0, -m_height, width, m_height));
}
