/*
 * Runs the list, the choice and the paging of a place picker, leaving the map, the location and
 * the searches to the subclass. The subclass reports an address with addCurrentPosition, adds
 * found rows with appendPlace, sets the footer, reloads the table and closes each search with
 * searchEnded. A new keyword search goes back to the first page and cuts the list down to the
 * current position, while loadMore moves one page on. The chosen row is kept as a copy, apart from
 * the list, and its text is handed over once the screen has been dismissed.
 */
#include "attendance/QXLocationAmendViewController.h"

#include "attendance/AmendedPlaceText.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXTableRefresh.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/maps/MapView.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"

using namespace qx;

QXLocationAmendViewController::QXLocationAmendViewController()
{
    // The framework's own table is turned down, since viewDidLoad builds one that fills only the
    // lower half.
    setIsNeedTableView(*this, false);
}

QXLocationAmendViewController::~QXLocationAmendViewController() = default;

std::string QXLocationAmendViewController::amendedPlaceText(const PlaceRow& row)
{
    return AmendedPlaceText::make(row.title, row.subtitle);
}

void QXLocationAmendViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::whiteColor());
    // firstPage() is pure virtual and can't be called from this class's constructor, so the page
    // number gets its real start here.
    m_pageIndex = firstPage();
    Size screen = Screen::mainScreen().size();
    auto bar = ownBar(*this);
    // Without a bar there is no confirm button either, which is why amendDone checks that pointer.
    if (bar) {
        auto close = std::make_shared<Button>(Rect(0, 20, 44, 44), ButtonType::Custom);
        close->setImage(ImageCatalog::named("icon_close_filter"));
        // The button belongs to this screen's views, so its action holds the controller weakly; a
        // strong capture would keep the screen alive after it closes.
        close->addAction(ControlEventTouchUpInside, weakLambda(this, [](QXLocationAmendViewController& self, Control&) { self.cancel(); }));
        bar->setLeftButton(close);
        m_amendDoneButton = std::make_shared<Button>(Rect(0, 0, 50, 44), ButtonType::Custom);
        m_amendDoneButton->setImage(ImageCatalog::named("icon_sure"));
        m_amendDoneButton->setContentEdgeInsets(EdgeInsets { 5, 13, 5, 3 });
        m_amendDoneButton->addAction(ControlEventTouchUpInside, weakLambda(this, [](QXLocationAmendViewController& self, Control&) { self.amendDone(); }));
        bar->setRightButton(m_amendDoneButton);
    }

    // The map takes the space between the 64-point bar and the middle of the screen: at a height
    // of 640 it is 256 high and ends at 320, where the panel and the table begin.
    m_mapView = makeMapView(Rect(0, 64, screen.width, screen.height / 2 - 64));
    m_mapView->setZoomLevel(18);
    view()->addSubview(m_mapView);

    // The field is added after the map so that it lies on top of it.
    m_searchBar = QXUIFactory::searchBarWithFrame(Rect(15, 69, screen.width - 30, 25), "输入周边设施关键词", true, this,
        weakLambda(this, [](QXLocationAmendViewController& self, Control&) { self.nearbyPoiSearch(); }));
    m_searchBar->setBackgroundColor(Color::whiteColor());
    m_searchBar->setDelegate(qx::sharedFrom(this));
    view()->addSubview(m_searchBar);

    // The panel has the same frame as the table and lies beneath it, supplying the shadow along
    // the edge to the map.
    auto panel = std::make_shared<View>(Rect(0, screen.height / 2, screen.width, screen.height / 2));
    panel->setBackgroundColor(Color::whiteColor());
    panel->setShadowColor(Color::blackColor());
    panel->setShadowOffset(Size(0, 0));
    panel->setShadowOpacity(0.4);
    panel->setShadowRadius(3);
    view()->addSubview(panel);
    m_tableView = std::make_shared<TableView>(Rect(0, screen.height / 2, screen.width, screen.height / 2));
    m_tableView->setBackgroundColor(Color::whiteColor());
    m_tableView->setTableFooterView(std::make_shared<View>(Rect()));
    m_tableView->setScrollIndicatorInsets(EdgeInsets { 0, 0, 0, -3 });
    m_tableView->setDataSource(qx::sharedFrom(this));
    m_tableView->setTableDelegate(qx::sharedFrom(this));
    view()->addSubview(m_tableView);

    // The cover is only prepared here. It joins the view when the search field begins editing, and
    // a tap on it ends the editing.
    m_coverView = std::make_shared<View>(Rect(0, 0, screen.width, screen.height));
    m_coverView->setBackgroundColor(Color::clearColor());
    m_coverView->addGestureRecognizer(std::make_shared<TapGestureRecognizer>(weakLambda(this, [](QXLocationAmendViewController& self, GestureRecognizer& recognizer) {
        if (recognizer.state() == GestureRecognizer::State::Ended)
            self.endPoiSearch();
    })));

    // Locating starts last, so that a fix or an address that comes quickly finds the map and the
    // table in place.
    startLocating();
}

// MARK: The list

bool QXLocationAmendViewController::addCurrentPosition(const std::string& address)
{
    // Several fixes may each have asked for an address; only the first answer makes the row.
    if (m_hasCurrentPosition)
        return false;
    m_hasCurrentPosition = true;
    PlaceRow row { currentPositionTitle, address, {}, {}, m_locationCoordinate };
    // Goes in at the front even when places are already listed, because nearbyPoiSearch keeps
    // exactly the first row as the current position.
    m_places.insert(m_places.begin(), row);
    // This replaces an earlier choice too: if the user picked a place before the address came, the
    // current position becomes the selected row.
    m_selected = row;
    showPin(row);
    return true;
}

void QXLocationAmendViewController::appendPlace(PlaceRow row)
{
    m_places.push_back(std::move(row));
}

void QXLocationAmendViewController::setOffersMorePages(bool offers)
{
    // The flag is recorded even before the table exists; only the footer needs the table. An empty
    // function takes the footer away.
    m_offersMore = offers;
    if (!m_tableView)
        return;
    QXTableRefresh::setRefreshFooter(*m_tableView,
        offers ? std::function<void()>(weakLambda(this, [](QXLocationAmendViewController& self) { self.loadMore(); })) : std::function<void()>());
}

void QXLocationAmendViewController::reloadPlaces()
{
    if (m_tableView)
        m_tableView->reloadData();
}

// Clearing the flag lets loadMore run again, so each search that was sent has to end here, with or
// without results.
void QXLocationAmendViewController::searchEnded(const std::string& completeNotice)
{
    m_searching = false;
    if (m_tableView)
        QXTableRefresh::endFooterRefreshing(*m_tableView);
    if (completeNotice.empty())
        QXProgressHUD::hudDismiss();
    else
        QXProgressHUD::hudCompleteWithTitle(completeNotice);
}

void QXLocationAmendViewController::choosePlace(size_t index)
{
    // A stale or invalid index is ignored and leaves the earlier choice as it was.
    if (index >= m_places.size())
        return;
    // The row is copied, so the choice can still be confirmed after a new search has emptied the
    // list.
    m_selected = m_places[index];
    showPin(*m_selected);
}

void QXLocationAmendViewController::amendDone()
{
    // Both texts are needed: with no row chosen, or with a row whose title or subtitle is empty,
    // the user gets the notice and the screen stays open.
    if (!m_selected || m_selected->title.empty() || m_selected->subtitle.empty()) {
        QXProgressHUD::alertWithTitle("定位尚未完成，请耐心等待", Value());
        return;
    }
    std::string text = amendedPlaceText(*m_selected);
    if (m_amendDoneButton)
        m_amendDoneButton->setUserInteractionEnabled(false);
    // The block and the text are copied into the completion, which doesn't touch the controller
    // and so doesn't depend on it still existing.
    auto done = m_amendDoneBlock;
    dismissViewControllerAnimated(true, [done, text] {
        if (done)
            done(text);
    });
}

void QXLocationAmendViewController::cancel()
{
    // Copied for the same reason as in amendDone: the completion runs after the dismissal and must
    // not rely on this object.
    auto cancelled = m_amendCancelBlock;
    dismissViewControllerAnimated(true, [cancelled] {
        if (cancelled)
            cancelled();
    });
}

// MARK: Searching

void QXLocationAmendViewController::nearbyPoiSearch()
{
    if (m_searchBar)
        m_searchBar->setUserInteractionEnabled(false);
    view()->endEditing(true);
    m_pageIndex = firstPage();
    // The current position stays on top; before it exists there is nothing to keep.
    if (m_hasCurrentPosition)
        m_places.resize(1);
    else
        m_places.clear();
    // The footer goes until the new results show whether there is a further page, so the user
    // can't page on from the old list.
    setOffersMorePages(false);
    reloadPlaces();
    // The busy notice must come before poiSearch: if the search can't be sent, poiSearch calls
    // searchEnded at once, and that takes the notice away.
    QXProgressHUD::hudExecutingWithTitle(searchingNotice, true);
    poiSearch();
    if (m_searchBar)
        m_searchBar->setUserInteractionEnabled(true);
}

void QXLocationAmendViewController::loadMore()
{
    // While a search runs, a further pull is ignored. Otherwise two quick pulls on page 1 would
    // move the index to 3 and page 2 could be left out of order.
    if (m_searching)
        return;
    ++m_pageIndex;
    poiSearch();
}

void QXLocationAmendViewController::poiSearch()
{
    // Set before the request goes out, so that an answer arriving during the call can clear it and
    // isn't overwritten afterwards.
    m_searching = true;
    bool sent = searchNearby(m_locationCoordinate, m_pageIndex, m_searchBar ? m_searchBar->text() : std::string());
    endPoiSearch();
    // When nothing was sent no answer will come, so the search is ended here; otherwise the flag
    // would block loadMore from then on.
    if (!sent)
        searchEnded();
}

void QXLocationAmendViewController::endPoiSearch()
{
    view()->endEditing(true);
    // The cover doesn't exist before viewDidLoad. Removing it when it isn't shown has no effect,
    // so this may be called at any time once the view is there.
    if (m_coverView)
        m_coverView->removeFromSuperview();
}

// MARK: Table and search field

long QXLocationAmendViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    return static_cast<long>(m_places.size());
}

std::optional<double> QXLocationAmendViewController::tableViewHeightForRow(TableView&, const IndexPath&)
{
    return 45;
}

std::shared_ptr<TableViewCell> QXLocationAmendViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    auto cell = table.dequeueReusableCell("locationId");
    if (!cell)
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "locationId");
    // A negative row turns into a huge index in the cast and fails the range check below, as does
    // a row beyond the list.
    auto index = static_cast<size_t>(indexPath.row);
    if (index < m_places.size()) {
        // Text, font and colour are all set again on each use, since a reused cell still carries
        // those of its earlier row.
        cell->textLabel()->setText(m_places[index].title);
        cell->textLabel()->setFont(Font::systemFontOfSize(14));
        cell->textLabel()->setTextColor(QXColorMaker::gray171717WithAlpha(1));
        cell->detailTextLabel()->setText(m_places[index].subtitle);
        cell->detailTextLabel()->setFont(Font::systemFontOfSize(12));
        cell->detailTextLabel()->setTextColor(QXColorMaker::gray999999WithAlpha(1));
    }
    return cell;
}

void QXLocationAmendViewController::tableViewDidSelectRow(TableView&, const IndexPath& indexPath)
{
    choosePlace(static_cast<size_t>(indexPath.row));
}

bool QXLocationAmendViewController::textFieldShouldBeginEditing(TextField&)
{
    // The order of these calls matters: the cover goes over everything, then the field is raised
    // above it. A tap elsewhere thus reaches the cover and closes the keyboard, while the field
    // can still be edited.
    view()->addSubview(m_coverView);
    view()->bringSubviewToFront(m_coverView.get());
    view()->bringSubviewToFront(m_searchBar.get());
    return true;
}

bool QXLocationAmendViewController::textFieldShouldReturn(TextField&)
{
    // The return key starts the same search as the field's button.
    nearbyPoiSearch();
    return true;
}

bool QXLocationAmendViewController::textFieldShouldChangeCharactersInRange(TextField&, TextRange, const std::string& replacement)
{
    // A line break is refused as text, so it can't end up in the keyword.
    return replacement != "\n";
}
