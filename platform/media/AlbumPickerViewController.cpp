/*
 * Lists the album's photos so that several can be marked. viewDidLoad() takes one copy of the
 * asset list and makes a mark for each asset; row, asset and mark share one index from then on. A
 * tap goes through toggle(), which changes the mark, has the table rebuild its cells from the
 * marks and renews the count in the title. done() and cancel() only call the caller's blocks and
 * do nothing where none is set.
 */
#include "platform/media/AlbumPickerViewController.h"

#include "platform/media/PhotoAlbum.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <algorithm>
#include <cstdio>

namespace qx {

void AlbumPickerViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    m_assets = PhotoAlbum::shared().assets();
    // The marks run parallel to m_assets; done() and the cells index both with one number, so the
    // two must be sized together.
    m_marks.assign(m_assets.size(), false);
    navigationItem()->setLeftBarButtonItem(std::make_shared<BarButtonItem>("取消", BarButtonItem::Style::Plain, [this](BarButtonItem&) { cancel(); }));
    navigationItem()->setRightBarButtonItem(std::make_shared<BarButtonItem>("完成", BarButtonItem::Style::Done, [this](BarButtonItem&) { done(); }));
    // The navigation bar shows titles only, so the two actions also stand in a bar at the bottom;
    // the list sits between the two bars.
    Rect bounds = view()->bounds();
    constexpr double topBar = 64;
    constexpr double bottomBar = 49;
    // In a view 568 high the list starts at 64 and is 568 - 64 - 49 = 455 high, so it ends at 519,
    // where the bottom bar begins.
    m_tableView = std::make_shared<TableView>(Rect(0, topBar, bounds.width(), bounds.height() - topBar - bottomBar));
    m_tableView->setRowHeight(64);
    m_tableView->setDataSource(std::static_pointer_cast<TableViewDataSource>(shared_from_this()));
    m_tableView->setTableDelegate(std::static_pointer_cast<TableViewDelegate>(shared_from_this()));
    view()->addSubview(m_tableView);
    auto actions = std::make_shared<View>(Rect(0, bounds.height() - bottomBar, bounds.width(), bottomBar));
    actions->setBackgroundColor(Color(0.97, 0.97, 0.97));
    // The buttons hang under the controller's own view; a strong pointer in their actions would
    // close a cycle and keep the controller alive.
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    auto button = [&](const Rect& frame, const std::string& title, void (AlbumPickerViewController::*action)()) {
        auto made = std::make_shared<Button>(frame, ButtonType::System);
        made->setTitle(title);
        made->addAction(ControlEventTouchUpInside, [weakSelf, action](Control&) {
            if (auto self = std::static_pointer_cast<AlbumPickerViewController>(weakSelf.lock()))
                ((*self).*action)();
        });
        actions->addSubview(made);
    };
    button(Rect(0, 0, 80, bottomBar), "取消", &AlbumPickerViewController::cancel);
    button(Rect(bounds.width() - 80, 0, 80, bottomBar), "完成", &AlbumPickerViewController::done);
    view()->addSubview(actions);
    updateTitle();
}

int AlbumPickerViewController::markedCount() const
{
    return static_cast<int>(std::count(m_marks.begin(), m_marks.end(), true));
}

void AlbumPickerViewController::updateTitle()
{
    setTitle("相册 (" + std::to_string(markedCount()) + "/" + std::to_string(m_maximum) + ")");
}

bool AlbumPickerViewController::toggle(size_t index)
{
    // Also catches a call before viewDidLoad(), when there are no marks yet.
    if (index >= m_marks.size())
        return false;
    // The limit stands in the way of marking only: with 9 of 9 marked a tenth photo is refused,
    // while a tap on a marked one brings the count down to 8.
    if (!m_marks[index] && markedCount() >= m_maximum) {
        char text[64];
        std::snprintf(text, sizeof text, limitMessageFormat, m_maximum);
        m_lastNotice = text;
        auto alert = std::make_shared<AlertView>(m_lastNotice, "", std::weak_ptr<AlertViewDelegate>(), "知道了", std::vector<std::string> {});
        alert->show();
        return false;
    }
    m_marks[index] = !m_marks[index];
    if (m_tableView)
        m_tableView->reloadData();
    updateTitle();
    return true;
}

void AlbumPickerViewController::done()
{
    std::vector<std::shared_ptr<PhotoAsset>> picked;
    // Walking by index gives album order whatever the order of the taps: rows 5 and then 2 come
    // out as 2, 5. With nothing marked the block gets an empty list.
    for (size_t i = 0; i < m_assets.size(); ++i) {
        if (m_marks[i])
            picked.push_back(m_assets[i]);
    }
    if (m_picked)
        m_picked(picked);
}

void AlbumPickerViewController::cancel()
{
    if (m_cancelled)
        m_cancelled();
}

long AlbumPickerViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    return static_cast<long>(m_assets.size());
}

std::shared_ptr<TableViewCell> AlbumPickerViewController::tableViewCellForRow(TableView&, const IndexPath& indexPath)
{
    auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default);
    auto index = static_cast<size_t>(indexPath.row);
    // A negative row becomes a huge index through the cast and fails this test, which leaves the
    // cell blank.
    if (index < m_assets.size()) {
        cell->imageView()->setImage(m_assets[index]->thumbnail(56));
        cell->textLabel()->setText(m_assets[index]->fileName());
        cell->setAccessoryType(m_marks[index] ? TableViewCellAccessoryType::Checkmark : TableViewCellAccessoryType::None);
    }
    return cell;
}

void AlbumPickerViewController::tableViewDidSelectRow(TableView&, const IndexPath& indexPath)
{
    toggle(static_cast<size_t>(indexPath.row));
}

} // namespace qx
