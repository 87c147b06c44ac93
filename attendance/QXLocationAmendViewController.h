#pragma once

#include "platform/maps/LocationCoordinate2D.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {
class Button;
class MapView;
class TableView;
class TextField;
class View;
}

// The location-amend screen shared by both map services' variants: a map around the user's position
// and a list whose first row is the current position ("[位置]" with its address), followed by the
// named places within 300 m; the user may search the surroundings by keyword, page through the
// results, pick a row and confirm it. The confirmed row goes back as title#@(#subtitle#@)#
// (AmendedPlaceText) once the screen has closed. The variants bring the map, the location and the
// searches, and decide the paging as their kits count pages.
//
// The current-position row is added once, for the first address that arrives; a keyword search
// before it exists keeps nothing; and the busy notice of a search goes whatever the search's outcome.
class QXLocationAmendViewController : public qx::ViewController, public qx::TextFieldDelegate {
public:
    static constexpr const char* currentPositionTitle = "[位置]";
    static constexpr double nearbyRadius = 300;
    static constexpr int pageSize = 15;
    static constexpr const char* searchingNotice = "正在查询";

    struct PlaceRow {
        std::string title;
        std::string subtitle;
        std::string city;
        std::string address;
        qx::LocationCoordinate2D coordinate;
    };

    QXLocationAmendViewController();
    ~QXLocationAmendViewController() override;

    void viewDidLoad() override;

    void setAmendDoneBlock(std::function<void(const std::string& amendedPlaceText)> block) { m_amendDoneBlock = std::move(block); }
    void setAmendCancelBlock(std::function<void()> block) { m_amendCancelBlock = std::move(block); }

    const std::vector<PlaceRow>& places() const { return m_places; }
    const std::optional<PlaceRow>& selectedPlace() const { return m_selected; }
    int pageIndex() const { return m_pageIndex; }
    // Whether the list offers a further page (its load-more footer).
    bool offersMorePages() const { return m_offersMore; }
    std::shared_ptr<qx::MapView> mapView() const { return m_mapView; }
    std::shared_ptr<qx::TextField> searchBar() const { return m_searchBar; }
    std::shared_ptr<qx::TableView> placeList() const { return m_tableView; }
    // The text handed back for a row.
    static std::string amendedPlaceText(const PlaceRow&);

    // The screen's actions, as its taps run them.
    void choosePlace(size_t index);
    void amendDone();
    void cancel();
    void nearbyPoiSearch();
    void loadMore();
    void endPoiSearch();

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;

    bool textFieldShouldBeginEditing(qx::TextField&) override;
    bool textFieldShouldReturn(qx::TextField&) override;
    bool textFieldShouldChangeCharactersInRange(qx::TextField&, qx::TextRange, const std::string& replacement) override;

protected:
    // The kit's side.
    virtual int firstPage() const = 0;
    virtual std::shared_ptr<qx::MapView> makeMapView(const qx::Rect&) = 0;
    virtual void startLocating() = 0;
    // Sends the nearby search of the page; false when the kit would not send it.
    virtual bool searchNearby(const qx::LocationCoordinate2D&, int page, const std::string& keyword) = 0;
    // Makes the row's point the one pin on the map.
    virtual void showPin(const PlaceRow&) = 0;

    // What the kits report.
    void setLocationCoordinate(const qx::LocationCoordinate2D& coordinate) { m_locationCoordinate = coordinate; }
    const qx::LocationCoordinate2D& locationCoordinate() const { return m_locationCoordinate; }
    bool hasCurrentPosition() const { return m_hasCurrentPosition; }
    // The current position's address: the first one makes the first row and chooses it; later ones
    // change nothing. Answers whether this one made the row.
    bool addCurrentPosition(const std::string& address);
    void appendPlace(PlaceRow);
    void setOffersMorePages(bool);
    void reloadPlaces();
    // A search ended: its busy notice goes, with a checkmark notice when one is given.
    void searchEnded(const std::string& completeNotice = {});
    bool isFirstPage() const { return m_pageIndex == firstPage(); }
    // Sends the search of the current page with the search field's keyword.
    void poiSearch();

private:
    std::function<void(const std::string&)> m_amendDoneBlock;
    std::function<void()> m_amendCancelBlock;
    std::vector<PlaceRow> m_places;
    std::optional<PlaceRow> m_selected;
    qx::LocationCoordinate2D m_locationCoordinate { 0, 0 };
    bool m_hasCurrentPosition { false };
    int m_pageIndex { 0 };
    bool m_offersMore { false };
    bool m_searching { false };
    std::shared_ptr<qx::MapView> m_mapView;
    std::shared_ptr<qx::TextField> m_searchBar;
    std::shared_ptr<qx::TableView> m_tableView;
    std::shared_ptr<qx::View> m_coverView;
    std::shared_ptr<qx::Button> m_amendDoneButton;
};
