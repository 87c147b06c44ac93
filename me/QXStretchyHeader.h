#pragma once

#include <memory>

namespace qx {
class ScrollView;
class TableView;
class View;
}

// Keeps a header view above a table's content: the table's top content inset is the header's height
// and the view lies at y = -height inside the table, so it scrolls away with the rows. Pulled down
// further than that, the view stretches to reach from the top of the visible area to the first row,
// so no gap ever opens above it. The screen that owns the table forwards its scroll callback.
class QXStretchyHeader {
public:
    QXStretchyHeader(const std::shared_ptr<qx::TableView>&, const std::shared_ptr<qx::View>& headerView);

    const std::shared_ptr<qx::View>& view() const { return m_view; }
    double height() const { return m_height; }
    void scrollViewDidScroll(qx::ScrollView&);

private:
    std::weak_ptr<qx::TableView> m_table;
    std::shared_ptr<qx::View> m_view;
    double m_height { 0 };
};
