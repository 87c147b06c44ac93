/*
 * Runs the map screen of one address field up to the point where a map service is needed, which
 * subclasses supply through virtual calls. Loading builds the views and starts locating; the first
 * appearance looks up the destination, by coordinates if the value ends in them, otherwise by its
 * text. Answers come back through destinationFound and userAddressFound, in no fixed order, and
 * meet only in m_destination, m_userCoordinate and m_userPlace. Pressing the arrival button turns
 * the last two into a new seven-part value, passes it to the block and closes the screen.
 */
#include "attendance/QXAddressFieldMapViewController.h"

#include "foundation/QXAlertView.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/base/Regex.h"
#include "platform/base/TextEncoding.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/maps/MapView.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace qx;

namespace {

// A place text as it may stand in one part: its separators in their full-width forms.
std::string partText(std::string text)
{
    // The bar divides the parts of a value and the comma divides its coordinates, so "A|B,C"
    // becomes "A｜B，C" and can no longer be split in the wrong place. The search goes on behind
    // each replacement.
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
    // Fixed notation keeps the number readable for trailingCoordinate, whose pattern knows no
    // exponent: 39.9 is written as "39.900000" and 0.00001 as "0.000010".
    std::snprintf(buffer, sizeof buffer, "%.6f", number);
    return buffer;
}

void alert(const std::string& title, const std::string& message)
{
    QXAlertView::initWithTitle(Value(title), Value(message), Value("确定"), Value())->show();
}

} // namespace

QXAddressFieldMapViewController::QXAddressFieldMapViewController()
{
    setIsNeedTableView(*this, false);
}

QXAddressFieldMapViewController::~QXAddressFieldMapViewController() = default;

std::vector<std::string> QXAddressFieldMapViewController::partsOf(const std::string& text, size_t atLeast)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        // Empty parts are kept, so positions stay meaningful: "a||b" gives "a", "" and "b", and
        // with the default minimum four more empty parts follow. An empty text still gives one
        // empty part, and parts beyond the minimum are not cut off.
        size_t bar = text.find('|', start);
        parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    if (parts.size() < atLeast)
        parts.resize(atLeast);
    return parts;
}

std::string QXAddressFieldMapViewController::addressTextOf(const std::string& addressValue)
{
    auto parts = partsOf(addressValue);
    std::string text;
    // The default minimum of seven parts makes these five indexes valid for a value of any length.
    // The postcode in part 5 and the coordinates in part 6 stay out of the text.
    for (size_t i = 0; i <= 4; ++i)
        text += parts[i];
    return text;
}

std::optional<LocationCoordinate2D> QXAddressFieldMapViewController::trailingCoordinate(const std::string& addressValue)
{
    // The pattern is tied to the end of the value and cannot cross a bar, so from
    // "…|518000|22.5431,114.0579" it takes only the last part. It holds exactly one comma, which
    // the split below relies on.
    static const Regex pattern("[-]?\\d+[\\.]?\\d*,[-]?\\d+[\\.]?\\d*$");
    auto match = pattern.firstMatch(addressValue, 0);
    if (!match)
        return std::nullopt;
    std::string found = match->text();
    size_t comma = found.find(',');
    double latitude = std::strtod(found.substr(0, comma).c_str(), nullptr);
    double longitude = std::strtod(found.substr(comma + 1).c_str(), nullptr);
    // Numbers outside the globe are refused, which also catches some swapped pairs: "114.05,22.54"
    // would put the latitude at 114.05. The caller then falls back to the address text.
    if (std::abs(latitude) > 90 || std::abs(longitude) > 180)
        return std::nullopt;
    return LocationCoordinate2D { latitude, longitude };
}

std::string QXAddressFieldMapViewController::addressValueForPlace(const PlaceParts& place, const std::string& oldValue)
{
    // A minimum of 0 switches off the padding, so the size tells how many parts the old value
    // really had. With the default, a short value would look like a full one of seven.
    auto old = partsOf(oldValue, 0);
    std::string postcode = old.size() == 7 ? old[5] : std::string();
    return "中国|" + partText(place.province) + "|" + partText(place.city) + "|" + partText(place.district) + "|" + partText(place.detail) + "|"
        + partText(postcode) + "|" + coordinateText(place.coordinate.latitude) + "," + coordinateText(place.coordinate.longitude);
}

void QXAddressFieldMapViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::whiteColor());
    // The views come first because a position answer moves the map, and the subtitle is set before
    // locating starts because a subclass may copy it to its destination mark in startLocating.
    createUI();
    std::string value = m_addressValue.isString() ? m_addressValue.stringValue() : std::string();
    m_destinationSubtitle = addressTextOf(value);
    startLocating();
}

void QXAddressFieldMapViewController::createUI()
{
    Size screen = Screen::mainScreen().size();
    m_mapView = makeMapView(Rect(0, 0, screen.width, screen.height));
    view()->addSubview(m_mapView);

    auto bar = ownBar(*this);
    if (bar && bar->leftButton())
        bar->leftButton()->setImage(ImageCatalog::named("icon_close_filter"));

    auto jumpButton = [&](const char* image, double y, void (QXAddressFieldMapViewController::*action)()) {
        auto button = std::make_shared<Button>(Rect(0, y, buttonSide, buttonSide), ButtonType::Custom);
        button->setImage(ImageCatalog::named(image));
        button->setContentEdgeInsets(EdgeInsets { 5, 5, 5, 5 });
        button->addAction(ControlEventTouchUpInside, weakLambda(this, [action](QXAddressFieldMapViewController& self, Control&) { (self.*action)(); }));
        view()->addSubview(button);
        return button;
    };
    m_locationButton = jumpButton("icon_location_button", screen.height - 100, &QXAddressFieldMapViewController::setMapCenterToLocationCoordinate);
    m_destinationButton = jumpButton("icon_destination_button", screen.height - 140, &QXAddressFieldMapViewController::setMapCenterToDestinationCoordinate);

    if (!isEditable())
        return;
    m_arrivalBar = std::make_shared<View>(Rect(0, screen.height - barHeight, screen.width, barHeight));
    m_arrivalBar->setBackgroundColor(Color::fromRGB255(0xEF, 0xEF, 0xF4, 0.95));
    auto line = std::make_shared<View>(Rect(0, 0, screen.width, 0.5));
    line->setBackgroundColor(Color::fromRGB255(0xD9, 0xD9, 0xD9, 0.8));
    m_arrivalBar->addSubview(line);
    m_arrivalBar->addSubview(arriveButton());
    view()->addSubview(m_arrivalBar);
}

std::shared_ptr<Button> QXAddressFieldMapViewController::arriveButton()
{
    if (!m_arriveButton) {
        Size screen = Screen::mainScreen().size();
        m_arriveButton = std::make_shared<Button>(Rect(0, 0, screen.width, barHeight), ButtonType::Custom);
        m_arriveButton->setBackgroundColor(Color::clearColor());
        m_arriveButton->setTitle("我已到达[" + caption() + "]");
        m_arriveButton->setTitleColor(Color::fromRGB255(0x00, 0x9C, 0x63));
        m_arriveButton->setTitleColor(Color::fromRGB255(0x99, 0x99, 0x99), ControlStateDisabled);
        m_arriveButton->titleLabel()->setFont(Font::systemFontOfSize(15));
        // The user's address may have been found before this button was first made;
        // userAddressFound can enable only a button that already exists, so the state is taken
        // over here.
        m_arriveButton->setEnabled(m_userPlace.has_value());
        m_arriveButton->addAction(ControlEventTouchUpInside, weakLambda(this, [](QXAddressFieldMapViewController& self, Control&) { self.arrive(); }));
    }
    return m_arriveButton;
}

void QXAddressFieldMapViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // The destination is looked up once; coming back from a covering screen keeps what was found.
    if (m_lookedUp)
        return;
    m_lookedUp = true;
    lookUpDestination();
}

void QXAddressFieldMapViewController::lookUpDestination()
{
    // Success is assumed until a lookup fails. With coordinates in the value the destination is
    // known at once, so the jump button already works while the reverse geocode is running; with a
    // text it must wait for the answer to fill m_destination.
    m_geocodesearchSuccess = true;
    std::string value = m_addressValue.isString() ? m_addressValue.stringValue() : std::string();
    if (auto coordinate = trailingCoordinate(value)) {
        m_destination = coordinate;
        if (!reverseGeocode(*coordinate, DestinationLookup))
            destinationLookupFailed(true);
        return;
    }
    // An address of fewer than three characters names no place worth a lookup.
    std::string text = addressTextOf(value);
    // The country counts towards the length: "中国" alone has two units and is not looked up, "中国广东"
    // has four and is. This case shows no alert, as the field may simply be empty.
    if (TextEncoding::utf16Length(text) < 3) {
        m_geocodesearchSuccess = false;
        centreOnUser();
        return;
    }
    // Part 2 is the city and parts 3 and 4 are the district and detail, the layout that
    // addressValueForPlace writes.
    auto parts = partsOf(value);
    if (!geocode(parts[2], parts[3] + parts[4]))
        destinationLookupFailed(false);
}

void QXAddressFieldMapViewController::destinationFound(std::optional<LocationCoordinate2D> placeAt, bool animated)
{
    // An answer without a place leaves nothing to jump to.
    if (!placeAt) {
        m_geocodesearchSuccess = false;
        return;
    }
    m_destination = placeAt;
    placeDestination(*placeAt, animated);
}

void QXAddressFieldMapViewController::destinationLookupFailed(bool byCoordinate)
{
    m_geocodesearchSuccess = false;
    std::string field = "[" + caption() + "]";
    alert("错误", "未找到 " + field + "，\n请检查 " + field + (byCoordinate ? " 的 [经纬度] 填写是否有误" : " 填写是否有误"));
    centreOnUser();
}

void QXAddressFieldMapViewController::centreOnUser()
{
    double delay = centreOnUserDelay();
    // The position is read when the callback runs, so one that arrives during the delay is still
    // used. With none by then nothing moves, and didUpdateUserCoordinate centres on the first one
    // if there is no destination.
    auto centre = [](QXAddressFieldMapViewController& self) {
        if (self.m_userCoordinate)
            self.m_mapView->setCenterCoordinate(*self.m_userCoordinate);
    };
    if (delay <= 0) {
        centre(*this);
        return;
    }
    RunLoop::main().postAfter(delay, weakLambda(this, centre));
}

void QXAddressFieldMapViewController::didUpdateUserCoordinate(const LocationCoordinate2D& coordinate)
{
    // Must be read before the assignment below. Only the first position may centre the map, or
    // each later one would pull it away from where the user has scrolled.
    bool first = !m_userCoordinate;
    m_userCoordinate = coordinate;
    reverseGeocode(coordinate, UserLocationLookup);
    // Without a destination the map shows the user.
    if (first && !m_destination)
        m_mapView->setCenterCoordinate(coordinate);
}

void QXAddressFieldMapViewController::userAddressFound(const PlaceParts& place, const std::string& address)
{
    m_userPlace = place;
    m_userAddress = address;
    // Once on, the button stays on: a later lookup that fails leaves the last found place in
    // m_userPlace. A field that may not be edited has no button here unless arriveButton() was
    // called.
    if (m_arriveButton)
        m_arriveButton->setEnabled(true);
}

void QXAddressFieldMapViewController::setMapCenterToLocationCoordinate()
{
    if (m_userCoordinate)
        m_mapView->setCenterCoordinate(*m_userCoordinate, true);
}

void QXAddressFieldMapViewController::setMapCenterToDestinationCoordinate()
{
    // Both conditions are needed: the flag is already true while a text lookup is still open, and
    // m_destination can hold a coordinate although its lookup failed.
    if (!m_geocodesearchSuccess || !m_destination) {
        alert("提示", "您未填写[" + caption() + "]或填写有误，无法完成跳转");
        return;
    }
    RunLoop::main().postAfter(selectionDelay, weakLambda(this, [](QXAddressFieldMapViewController& self) { self.selectDestination(); }));
    m_mapView->setCenterCoordinate(*m_destination, true);
}

void QXAddressFieldMapViewController::arrive()
{
    if (!m_userPlace || !m_isEditable)
        return;
    auto button = arriveButton();
    button->setUserInteractionEnabled(false);
    PlaceParts place = *m_userPlace;
    // The value carries the user's own position, not the nearest known place's.
    if (m_userCoordinate)
        place.coordinate = *m_userCoordinate;
    std::string oldValue = m_addressValue.isString() ? m_addressValue.stringValue() : std::string();
    Value newValue(addressValueForPlace(place, oldValue));
    // The block is called through a copy, so the handler may replace m_addressChosenBlock without
    // destroying the function it is running in. m_addressValue itself keeps the old value.
    if (auto chosen = m_addressChosenBlock)
        chosen(newValue);
    button->setUserInteractionEnabled(true);
    dismissViewControllerAnimated(true);
}
