#pragma once

#include "platform/base/Value.h"
#include "platform/maps/LocationCoordinate2D.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qx {
class Button;
class MapView;
}

// The address map of one address field, shared by both map services' screens: the field's address
// is marked on the map (at its trailing coordinates, or where the city, district and detail
// geocode), the user's position is followed, and "我已到达[caption]" turns the user's
// reverse-geocoded position into a new address value, closes the screen and hands the value back.
// Leaving the screen otherwise hands back nothing.
class QXAddressFieldMapViewController : public qx::ViewController {
public:
    using AddressChosenBlock = std::function<void(const qx::Value& addressValue)>;

    // The parts a reverse geocode gives, as the value is written.
    struct PlaceParts {
        std::string province;
        std::string city;
        std::string district;
        // Street and number (Baidu), or township, street and number (AMap), run together.
        std::string detail;
        qx::LocationCoordinate2D coordinate;
    };

    void viewDidLoad() override;

    const qx::Value& addressValue() const { return m_addressValue; }
    void setAddressValue(qx::Value value) { m_addressValue = std::move(value); }
    void setAddressChosenBlock(AddressChosenBlock block) { m_addressChosenBlock = std::move(block); }

    std::shared_ptr<qx::Button> arriveButton() const { return m_arriveButton; }
    std::shared_ptr<qx::MapView> mapView() const { return m_mapView; }
    const std::optional<qx::LocationCoordinate2D>& userCoordinate() const { return m_userCoordinate; }
    const std::optional<qx::LocationCoordinate2D>& destination() const { return m_destination; }
    const std::string& destinationSubtitle() const { return m_destinationSubtitle; }

    // The trailing "latitude,longitude" of an address value, if it has one.
    static std::optional<qx::LocationCoordinate2D> trailingCoordinate(const std::string& addressValue);
    // The new address value for a place, keeping the old value's postcode when it had seven parts.
    static std::string addressValueForPlace(const PlaceParts&, const std::string& oldValue);

    // The button's action.
    void arrive();

protected:
    virtual std::shared_ptr<qx::MapView> makeMapView(const qx::Rect&) = 0;
    virtual void startLocating() = 0;
    // Asks the map service for the position of an address; the answer comes through didGeocode.
    virtual void geocode(const std::string& city, const std::string& address) = 0;
    // Asks the map service what lies at a position; the answer comes through didReverseGeocode.
    virtual void reverseGeocode(const qx::LocationCoordinate2D&) = 0;
    virtual void markDestination(const qx::LocationCoordinate2D&, const std::string& title, const std::string& subtitle) = 0;

    void didUpdateUserCoordinate(const qx::LocationCoordinate2D&);
    void didGeocode(std::optional<qx::LocationCoordinate2D>);
    void didReverseGeocode(std::optional<PlaceParts>);

private:
    void placeDestination();

    qx::Value m_addressValue;
    AddressChosenBlock m_addressChosenBlock;
    std::shared_ptr<qx::MapView> m_mapView;
    std::shared_ptr<qx::Button> m_arriveButton;
    std::optional<qx::LocationCoordinate2D> m_userCoordinate;
    std::optional<qx::LocationCoordinate2D> m_destination;
    std::string m_destinationSubtitle;
    bool m_arriving { false };
};
