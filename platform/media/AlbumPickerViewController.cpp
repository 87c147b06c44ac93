#include "platform/media/AlbumPickerViewController.h"

#include "platform/media/PhotoAlbum.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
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
    m_marks.assign(m_assets.size(), false);
    navigationItem()->setLeftBarButtonItem(std::make_shared<BarButtonItem>("取消", BarButtonItem::Style::Plain, [this](BarButtonItem&) { cancel(); }));
    navigationItem()->setRightBarButtonItem(std::make_shared<BarButtonItem>("完成", BarButtonItem::Style::Done, [this](BarButtonItem&) { done(); }));
    m_tableView = std::make_shared<TableView>(view()->bounds());
    m_tableView->setRowHeight(64);
    m_tableView->setDataSource(std::static_pointer_cast<TableViewDataSource>(shared_from_this()));
    m_tableView->setTableDelegate(std::static_pointer_cast<TableViewDelegate>(shared_from_this()));
    view()->addSubview(m_tableView);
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
    if (index >= m_marks.size())
        return false;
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
