#pragma once

#include "foundation/QXImageView.h"

#include <memory>
#include <string>

namespace qx {
class TableView;
class ViewController;
}
class QXPortraitHeaderView;

// The layout that the personal tab and the user information page share: the screen's grey
// background, a clear table over its whole view without separators or footer lines, fed and told
// of taps by the screen, its indicator 3 points into the right edge and clear of what covers the
// bottom (the tab bar), and the portrait header over the screen's width, whose portrait answers
// taps. The screen adds its own controls to the header before it makes the header stretch.
struct QXPortraitScreenLayout {
    std::shared_ptr<qx::TableView> tableView;
    std::shared_ptr<QXPortraitHeaderView> headerView;

    // The screen must be a table data source and delegate.
    static QXPortraitScreenLayout install(qx::ViewController& screen, const std::string& backgroundImageName, double bottomIndicatorInset,
        QXImageView::Action portraitTapped);
};
