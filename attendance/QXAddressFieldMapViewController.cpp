#include "attendance/QXAddressFieldMapViewController.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXProgressHUD.h"
#include "platform/base/Regex.h"
#include "platform/gfx/Font.h"
#include "platform/maps/MapView.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <cstdlib>
#include <vector>

using namespace qx;

namespace {

constexpr double barHeight = 64;
constexpr double buttonHeight = 50;

std::vector<std::string> splitParts(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t bar = text.find('|', start);
        parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            return parts;
        start = bar + 1;
    }
}

// A place text as it may stand in one part: its separators in their full-width forms.
std::string partText(std::string text)
{
    for (auto [what, with] : { std::pair<std::string, std::string> { "|", "｜" }, { ",", "，" } }) {
        size_t position = 0;
        while ((position = text.find(what, position)) != std::string::npos) {
            text.replace(position, what.size(), with);
            position += with.size();
        }
    }
    return text;
}

std::string coordinateText(double number)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6f", number);
    return buffer;
}

} // namespace

std::optional<LocationCoordinate2D> QXAddressFieldMapViewController::trailingCoordinate(const std::string& addressValue)
{
    static const Regex pattern("[-]?\\d+[\\.]?\\d*,[-]?\\d+[\\.]?\\d*$");
    auto match = pattern.firstMatch(addressValue, 0);
    if (!match)
        return std::nullopt;
    std::string found = match->text();
    size_t comma = found.find(',');
    double latitude = std::strtod(found.substr(0, comma).c_str(), nullptr);
    double longitude = std::strtod(found.substr(comma + 1).c_str(), nullptr);
    if (std::abs(latitude) > 90 || std::abs(longitude) > 180)
        return std::nullopt;
    return LocationCoordinate2D { latitude, longitude };
}

std::string QXAddressFieldMapViewController::addressValueForPlace(const PlaceParts& place, const std::string& oldValue)
{
    auto old = splitParts(oldValue);
    std::string postcode = old.size() == 7 ? old[5] : std::string();
    return "中国|" + partText(place.province) + "|" + partText(place.city) + "|" + partText(place.district) + "|" + partText(place.detail) + "|"
        + postcode + "|" + coordinateText(place.coordinate.latitude) + "," + coordinateText(place.coordinate.longitude);
}

void QXAddressFieldMapViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::whiteColor());
    Rect screen = Screen::mainScreen().bounds();
    m_mapView = makeMapView(Rect(0, barHeight, screen.width(), screen.height() - barHeight - buttonHeight));
    view()->addSubview(m_mapView);

    m_arriveButton = std::make_shared<Button>(Rect(0, screen.height() - buttonHeight, screen.width(), buttonHeight));
    m_arriveButton->setBackgroundColor(QXColorMaker::green008756WithAlpha(1));
    m_arriveButton->setTitle("我已到达[" + title() + "]");
    m_arriveButton->setTitleColor(Color::whiteColor());
    m_arriveButton->setTitleColor(QXColorMaker::grayD9D9D9WithAlpha(1), ControlStateDisabled);
    m_arriveButton->titleLabel()->setFont(Font::systemFontOfSize(15));
    m_arriveButton->setEnabled(false);
    m_arriveButton->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXAddressFieldMapViewController& self, Control&) {
        self.arrive();
    }));
    view()->addSubview(m_arriveButton);

    placeDestination();
    startLocating();
}

void QXAddressFieldMapViewController::placeDestination()
{
    std::string value = m_addressValue.isString() ? m_addressValue.asString() : std::string();
    auto parts = splitParts(value);
    m_destinationSubtitle.clear();
    for (size_t i = 0; i < parts.size() && i <= 4; ++i)
        m_destinationSubtitle += parts[i];
    if (auto coordinate = trailingCoordinate(value)) {
        didGeocode(coordinate);
        return;
    }
    std::string city = parts.size() > 2 ? parts[2] : std::string();
    std::string address = (parts.size() > 3 ? parts[3] : std::string()) + (parts.size() > 4 ? parts[4] : std::string());
    if (!city.empty() || !address.empty())
        geocode(city, address);
}

void QXAddressFieldMapViewController::didGeocode(std::optional<LocationCoordinate2D> coordinate)
{
    if (!coordinate)
        return;
    m_destination = coordinate;
    markDestination(*coordinate, title(), m_destinationSubtitle);
    m_mapView->setCenterCoordinate(*coordinate);
}

void QXAddressFieldMapViewController::didUpdateUserCoordinate(const LocationCoordinate2D& coordinate)
{
    bool first = !m_userCoordinate;
    m_userCoordinate = coordinate;
    m_arriveButton->setEnabled(true);
    // Without a destination the map shows the user.
    if (first && !m_destination)
        m_mapView->setCenterCoordinate(coordinate);
}

void QXAddressFieldMapViewController::arrive()
{
    if (!m_userCoordinate || m_arriving)
        return;
    m_arriving = true;
    m_arriveButton->setEnabled(false);
    reverseGeocode(*m_userCoordinate);
}

void QXAddressFieldMapViewController::didReverseGeocode(std::optional<PlaceParts> place)
{
    m_arriving = false;
    m_arriveButton->setEnabled(m_userCoordinate.has_value());
    if (!place) {
        QXProgressHUD::alertWithTitle(Value("无法获取当前位置的地址"), Value());
        return;
    }
    std::string oldValue = m_addressValue.isString() ? m_addressValue.asString() : std::string();
    Value newValue(addressValueForPlace(*place, oldValue));
    auto chosen = m_addressChosenBlock;
    dismissViewControllerAnimated(true, [chosen, newValue] {
        if (chosen)
            chosen(newValue);
    });
}
