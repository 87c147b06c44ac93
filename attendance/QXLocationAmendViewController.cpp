#include "attendance/QXLocationAmendViewController.h"

#include "attendance/AmendedPlaceText.h"
#include "platform/maps/Geocoder.h"
#include "platform/maps/LocationDevice.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

void QXLocationAmendViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    navigationItem()->setLeftBarButtonItem(std::make_shared<qx::BarButtonItem>("取消", qx::BarButtonItem::Style::Plain, [this](qx::BarButtonItem&) { cancel(); }));
    m_tableView = std::make_shared<qx::TableView>(view()->bounds());
    m_tableView->setDataSource(std::static_pointer_cast<qx::TableViewDataSource>(shared_from_this()));
    m_tableView->setTableDelegate(std::static_pointer_cast<qx::TableViewDelegate>(shared_from_this()));
    view()->addSubview(m_tableView);
    loadPlaces();
}

void QXLocationAmendViewController::loadPlaces()
{
    m_places.clear();
    auto location = qx::LocationDevice::shared().currentLocation();
    if (location) {
        auto& geocoder = qx::Geocoder::shared();
        if (auto here = geocoder.reverseGeocode(location->coordinate))
            m_places.push_back({ currentPositionTitle, here->formattedAddress });
        for (auto& hit : geocoder.placesAround(location->coordinate, searchRadius))
            m_places.push_back({ hit.place.name, hit.place.address() });
    }
    if (m_tableView)
        m_tableView->reloadData();
}

std::string QXLocationAmendViewController::amendedPlaceText(const PlaceRow& row)
{
    return AmendedPlaceText::make(row.title, row.subtitle);
}

void QXLocationAmendViewController::choosePlace(size_t index)
{
    if (index >= m_places.size())
        return;
    std::string text = amendedPlaceText(m_places[index]);
    auto done = m_amendDoneBlock;
    dismissViewControllerAnimated(true, [done, text] {
        if (done)
            done(text);
    });
}

void QXLocationAmendViewController::cancel()
{
    auto cancelled = m_amendCancelBlock;
    dismissViewControllerAnimated(true, [cancelled] {
        if (cancelled)
            cancelled();
    });
}

long QXLocationAmendViewController::tableViewNumberOfRowsInSection(qx::TableView&, long)
{
    return static_cast<long>(m_places.size());
}

std::shared_ptr<qx::TableViewCell> QXLocationAmendViewController::tableViewCellForRow(qx::TableView&, const qx::IndexPath& indexPath)
{
    auto cell = std::make_shared<qx::TableViewCell>(qx::TableViewCellStyle::Subtitle);
    auto index = static_cast<size_t>(indexPath.row);
    if (index < m_places.size()) {
        cell->textLabel()->setText(m_places[index].title);
        cell->detailTextLabel()->setText(m_places[index].subtitle);
    }
    return cell;
}

void QXLocationAmendViewController::tableViewDidSelectRow(qx::TableView&, const qx::IndexPath& indexPath)
{
    choosePlace(static_cast<size_t>(indexPath.row));
}
