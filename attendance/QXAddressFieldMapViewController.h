#pragma once

#include "platform/base/Value.h"
#include "platform/maps/LocationCoordinate2D.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {
class Button;
class MapView;
}

// The map of one address field, shared by both map services' screens. It marks the place the
// field's value names (the destination: at the value's trailing coordinates, or where its city,
// district and detail geocode) and follows the user, whose every position is reverse-geocoded;
// two buttons jump between the two. "我已到达[caption]" turns the user's last reverse-geocoded
// position into a new address value, closes the screen and hands the value back; it stays off
// until that position has an address, so a value is never written from an incomplete answer. A
// field that may not be edited gets the map without that button.
//
// Each lookup carries its own tag (0 the destination, 1 the user), so an answer can never be taken
// for the other kind: the destination's address cannot become the user's arrival.
class QXAddressFieldMapViewController : public qx::ViewController {
public:
    using AddressChosenBlock = std::function<void(const qx::Value& addressValue)>;

    enum LookupTag : int64_t {
        DestinationLookup = 0,
        UserLocationLookup = 1,
    };

    // The parts of a reverse-geocoded place, as the new value is written.
    struct PlaceParts {
        std::string province;
        std::string city;
        std::string district;
        // Street and number (Baidu), or township, street and number (AMap), run together.
        std::string detail;
        qx::LocationCoordinate2D coordinate;
    };

    static constexpr double buttonSide = 50;
    static constexpr double barHeight = 45;
    static constexpr double selectionDelay = 0.5;

    QXAddressFieldMapViewController();
    ~QXAddressFieldMapViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    const qx::Value& addressValue() const { return m_addressValue; }
    void setAddressValue(qx::Value value) { m_addressValue = std::move(value); }
    void setAddressChosenBlock(AddressChosenBlock block) { m_addressChosenBlock = std::move(block); }
    // A field that may not be edited gets no arrival bar. Set before the screen loads.
    bool isEditable() const { return m_isEditable; }
    void setIsEditable(bool editable) { m_isEditable = editable; }

    // The "我已到达[caption]" button, made on first use.
    std::shared_ptr<qx::Button> arriveButton();
    std::shared_ptr<qx::Button> locationButton() const { return m_locationButton; }
    std::shared_ptr<qx::Button> destinationButton() const { return m_destinationButton; }
    std::shared_ptr<qx::View> arrivalBar() const { return m_arrivalBar; }
    std::shared_ptr<qx::MapView> mapView() const { return m_mapView; }
    const std::optional<qx::LocationCoordinate2D>& userCoordinate() const { return m_userCoordinate; }
    const std::optional<qx::LocationCoordinate2D>& destination() const { return m_destination; }
    const std::string& destinationSubtitle() const { return m_destinationSubtitle; }
    const std::string& userAddress() const { return m_userAddress; }
    bool geocodesearchSuccess() const { return m_geocodesearchSuccess; }

    // The parts of an address value split at "|"; a value of fewer parts has the missing ones empty.
    static std::vector<std::string> partsOf(const std::string& addressValue, size_t atLeast = 7);
    // Parts 0 to 4 run together, empty parts skipped.
    static std::string addressTextOf(const std::string& addressValue);
    // The trailing "latitude,longitude" of an address value, if it has one.
    static std::optional<qx::LocationCoordinate2D> trailingCoordinate(const std::string& addressValue);
    // The new address value for a place, keeping the old value's postcode when it had seven parts.
    // A separator inside a part is written in its full-width form, so the value keeps its shape.
    static std::string addressValueForPlace(const PlaceParts&, const std::string& oldValue);

    // The buttons' actions.
    void setMapCenterToLocationCoordinate();
    void setMapCenterToDestinationCoordinate();
    void arrive();

protected:
    virtual std::shared_ptr<qx::MapView> makeMapView(const qx::Rect&) = 0;
    virtual void startLocating() = 0;
    // Each asks the map service with the given tag; false when the kit does not send the request.
    virtual bool geocode(const std::string& city, const std::string& address) = 0;
    virtual bool reverseGeocode(const qx::LocationCoordinate2D&, LookupTag) = 0;
    // Puts the destination mark on the map at the coordinate and centres on it.
    virtual void placeDestination(const qx::LocationCoordinate2D&, bool animated) = 0;
    // Selects the destination mark so that its callout opens.
    virtual void selectDestination() = 0;
    // Centring on the user when the destination cannot be shown.
    virtual double centreOnUserDelay() const { return 0; }

    // Answers, from the variant.
    void didUpdateUserCoordinate(const qx::LocationCoordinate2D&);
    void destinationFound(std::optional<qx::LocationCoordinate2D> placeAt, bool animated);
    // A destination lookup that could not be made or failed: the alert, and the map shows the user.
    void destinationLookupFailed(bool byCoordinate);
    void userAddressFound(const PlaceParts&, const std::string& address);

private:
    void createUI();
    void lookUpDestination();
    void centreOnUser();
    std::string caption() const { return title(); }

    qx::Value m_addressValue;
    AddressChosenBlock m_addressChosenBlock;
    std::shared_ptr<qx::MapView> m_mapView;
    std::shared_ptr<qx::Button> m_arriveButton;
    std::shared_ptr<qx::Button> m_locationButton;
    std::shared_ptr<qx::Button> m_destinationButton;
    std::shared_ptr<qx::View> m_arrivalBar;
    std::optional<qx::LocationCoordinate2D> m_userCoordinate;
    std::optional<qx::LocationCoordinate2D> m_destination;
    std::string m_destinationSubtitle;
    std::optional<PlaceParts> m_userPlace;
    std::string m_userAddress;
    bool m_geocodesearchSuccess { false };
    bool m_lookedUp { false };
    bool m_isEditable { true };
};
