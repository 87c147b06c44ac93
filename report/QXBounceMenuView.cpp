/*
 * Lays out the menu's entries in a grid and runs their flights in and out. Showing it fixes the
 * column count, places the entries and starts the rise, so entries are added beforehand. Flights
 * change only an entry's transform and alpha, never its laid-out frame, and each has a slot in
 * m_flights at the index of its button. Dismissing and choosing share m_closing: whichever comes
 * first wins, and both end by taking the menu out of its host.
 */
#include "report/QXBounceMenuView.h"

#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/VisualEffectView.h"
#include "report/QXBounceMenuItem.h"
#include "report/ReportCurrentScreen.h"

#include <cmath>
#include <numbers>

using namespace qx;

namespace {

double scaleFactor()
{
    return Screen::mainScreen().size().width / 320;
}

// The cubic timing curve through (0, 0), (x1, y1), (x2, y2) and (1, 1), read at the time fraction t.
double cubicCurve(double t, double x1, double y1, double x2, double y2)
{
    // One coordinate of the curve at parameter u. The end points 0 and 1 are built in, so the
    // first term vanishes and the last is u cubed.
    auto component = [](double u, double p1, double p2) {
        double v = 1 - u;
        return 3 * v * v * u * p1 + 3 * v * u * u * p2 + u * u * u;
    };
    // Finds by halving the u at which the curve's x equals t, then reads y there. This needs x to
    // rise with u, which holds while x1 and x2 lie between 0 and 1. Forty halvings leave an
    // interval of 2 to the power -40.
    double low = 0;
    double high = 1;
    double u = t;
    for (int i = 0; i < 40; ++i) {
        u = (low + high) / 2;
        if (component(u, x1, x2) < t)
            low = u;
        else
            high = u;
    }
    return component(u, y1, y2);
}

} // namespace

QXBounceMenuView::QXBounceMenuView()
{
    setBackgroundColor(Color::clearColor());
    m_backdrop = std::make_shared<VisualEffectView>(BlurEffectStyle::ExtraLight);
    m_bottomBar = std::make_shared<View>();
    m_bottomBar->setBackgroundColor(Color::whiteColor());
    m_close = std::make_shared<ImageView>(ImageCatalog::named("icon_report_ghost_close"));
    m_bottomBar->addSubview(m_close);
    m_tap = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) { dismiss(); });
    addGestureRecognizer(m_tap);
}

std::shared_ptr<QXBounceMenuView> QXBounceMenuView::create()
{
    auto menu = std::make_shared<QXBounceMenuView>();
    // The backdrop goes in first and so lies behind the bar and the entries added later.
    menu->addSubview(menu->m_backdrop);
    menu->addSubview(menu->m_bottomBar);
    return menu;
}

QXBounceMenuView::~QXBounceMenuView()
{
    // Cancels waiting timers and running tracks, so none is left behind for a menu that is gone.
    for (size_t index = 0; index < m_flights.size(); ++index)
        stopFlight(index);
}

std::shared_ptr<QXBounceMenuItem> QXBounceMenuView::addMenuItem(const std::string& title, const Image& iconImage, std::function<void(QXBounceMenuItem&)> method)
{
    auto item = QXBounceMenuItem::create(title, iconImage, std::move(method));
    // The action is registered on the entry itself, so the sender is that entry and the cast
    // holds.
    item->addAction(ControlEventTouchUpInside, [this](Control& sender) { buttonTapped(static_cast<QXBounceMenuItem&>(sender)); });
    addSubview(item);
    m_buttons.push_back(item);
    // Keeps m_flights as long as m_buttons; fly and stopFlight index it without a check.
    m_flights.emplace_back();
    return item;
}

void QXBounceMenuView::show()
{
    auto screen = reportCurrentScreen(nullptr);
    if (screen)
        showInView(*screen->view());
}

void QXBounceMenuView::showInView(View& host)
{
    setFrame(host.bounds());
    host.addSubview(shared_from_this());
    // A column takes 95 units, 70 for the entry and 25 for the gap: a width of 320 at scale 1
    // gives 3.37, so 3 columns. At least one is kept, since the count is used as a divisor.
    m_columnCount = std::max<int64_t>(1, static_cast<int64_t>(std::floor(bounds().width() / (95 * scaleFactor()))));
    // Placed again here because the column count may have changed after the frame was set.
    layoutSubviews();
    riseAnimation();
}

Rect QXBounceMenuView::frameForButtonAtIndex(size_t index) const
{
    double s = scaleFactor();
    auto count = static_cast<int64_t>(m_buttons.size());
    int64_t columns = m_columnCount;
    int64_t rows = count / columns + (count % columns ? 1 : 0);
    auto column = static_cast<int64_t>(index) % columns;
    auto row = static_cast<int64_t>(index) / columns;
    double width = bounds().width();
    double height = bounds().height();
    // Worked at scale 1 in a 320 by 480 view with four entries in three columns: there are 2 rows
    // and the gap is 30. The entry at index 3 is in column 0 of row 1, so x = (320 - 260) / 2 = 30
    // and y = 480 - 220 - 50 + 125 = 335. It ends at 430, 10 above the 40-point bar. A row that is
    // not full starts at the left column.
    double gap = rows >= 2 ? 30 * s * static_cast<double>(rows - 1) : 0;
    double x = (width - (70 * s * columns + 25 * s * (columns - 1))) / 2 + column * 95 * s;
    double y = height - (95 * s * rows + gap) - 50 + row * 125 * s;
    return Rect(x, y, 70 * s, 95 * s);
}

double QXBounceMenuView::staggerDelayForIndex(size_t index) const
{
    auto column = static_cast<int64_t>(index) % m_columnCount;
    auto row = static_cast<int64_t>(index) / m_columnCount;
    // With three columns the middle entry of a row leaves first, then the left one, then the
    // right. Each row starts 0.09 seconds after the one above, so index 3 waits 0.09 + 0.03 = 0.12
    // seconds.
    double delay = staggerStep * static_cast<double>(m_columnCount * row);
    if (column == 0)
        delay += staggerStep;
    else if (column == 2)
        delay += 2 * staggerStep;
    return delay;
}

void QXBounceMenuView::layoutSubviews()
{
    Rect all = bounds();
    m_backdrop->setFrame(all);
    m_bottomBar->setFrame(Rect(0, all.height() - 40, all.width(), 40));
    // Bounds and centre are set instead of the frame because the icon may carry a rotation.
    m_close->setBounds(Rect(0, 0, 20, 20));
    m_close->setCenter(Point(all.width() / 2, 20));
    for (size_t index = 0; index < m_buttons.size(); ++index)
        m_buttons[index]->setFrame(frameForButtonAtIndex(index));
}

void QXBounceMenuView::stopFlight(size_t index)
{
    Flight& flight = m_flights[index];
    if (flight.pending)
        RunLoop::main().cancel(flight.pending);
    if (flight.track)
        Animator::shared().cancel(flight.track);
    // Zero ids mean nothing is waiting or running, so stopping the same flight twice does no harm.
    flight = {};
}

void QXBounceMenuView::fly(size_t index, double delay, double from, double to, double c1x, double c1y, double c2x, double c2y)
{
    // An entry has one flight at a time; otherwise a drop begun during the rise would compete with
    // it for the transform.
    stopFlight(index);
    auto start = qx::weakLambda(this, [index, from, to, c1x, c1y, c2x, c2y](QXBounceMenuView& self) {
        if (index >= self.m_buttons.size())
            return;
        std::weak_ptr<QXBounceMenuItem> weakItem = self.m_buttons[index];
        // The entry shows only once its own flight begins.
        self.m_buttons[index]->setAlpha(1);
        self.m_buttons[index]->setTransform(AffineTransform::translation(0, from));
        Animator::Timing timing;
        timing.duration = flightDuration;
        // Linear, because cubicCurve already shapes the progress; another curve here would ease it
        // twice.
        timing.options = AnimationOptionCurveLinear;
        // The wait is over, so the timer's id is cleared and stopFlight will not cancel a timer
        // that has already run.
        self.m_flights[index].pending = 0;
        self.m_flights[index].track = Animator::shared().animateCustom(
            timing,
            qx::weakLambda(weakItem, [from, to, c1x, c1y, c2x, c2y](QXBounceMenuItem& item, double progress) {
                item.setTransform(AffineTransform::translation(0, from + (to - from) * cubicCurve(progress, c1x, c1y, c2x, c2y)));
            }),
            nullptr);
    });
    if (delay <= 0)
        start();
    else
        m_flights[index].pending = RunLoop::main().postAfter(delay, start);
}

void QXBounceMenuView::riseAnimation()
{
    // Rounds up: four entries in three columns give (4 + 2) / 3 = 2 rows.
    auto rows = static_cast<int64_t>((m_buttons.size() + m_columnCount - 1) / m_columnCount);
    for (size_t index = 0; index < m_buttons.size(); ++index) {
        auto row = static_cast<int64_t>(index) / m_columnCount;
        m_buttons[index]->setAlpha(0);
        // Upper rows start farther below: with two rows, 800 and 600 points. The curve goes
        // slightly past 1, to about 1.011 at 84 percent of the time, so an entry coming from 600
        // rises some 7 points above its place before it settles.
        fly(index, staggerDelayForIndex(index), static_cast<double>(rows - row) * 200 + 400, 0, 0.45, 1.2, 0.75, 1.0);
    }
    View::animate(0.4, [this] { m_close->setTransform(AffineTransform::rotation(std::numbers::pi / 2)); });
}

void QXBounceMenuView::dropAnimation()
{
    for (size_t index = 0; index < m_buttons.size(); ++index) {
        auto row = static_cast<int64_t>(index) / m_columnCount;
        // Negative offsets lead upward: the first row leaves to -400, the second to -600.
        fly(index, staggerDelayForIndex(index), 0, -(static_cast<double>(row) * 200 + 400), 0.3, 0.5, 1.0, 1.0);
    }
}

bool QXBounceMenuView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer)
{
    if (&recognizer != m_tap.get())
        return true;
    Point point = recognizer.locationInView(this);
    // A tap on an entry must not begin the closing gesture. Entries already taken out of the menu
    // no longer count.
    for (auto& item : m_buttons) {
        if (item->superview().get() == this && item->frame().contains(point))
            return false;
    }
    return true;
}

void QXBounceMenuView::dismiss()
{
    if (m_closing)
        return;
    // Not cleared again, so later taps and choices are ignored.
    m_closing = true;
    dropAnimation();
    // The time until removal grows with the number of entries: four give 4 * 0.03 + 0.1 = 0.22
    // seconds.
    double duration = static_cast<double>(m_buttons.size()) * staggerStep + 0.1;
    View::animate(duration, [this] { m_close->setTransform(AffineTransform::rotation(std::numbers::pi)); });
    DispatchQueue::main()->asyncAfter(duration, qx::weakLambda(this, [](QXBounceMenuView& self) {
        self.removeFromSuperview();
    }));
}

void QXBounceMenuView::buttonTapped(QXBounceMenuItem& chosen)
{
    if (m_closing)
        return;
    m_closing = true;
    // Holds the entry until its method has returned, since that method may release the menu and
    // with it m_buttons.
    auto keep = qx::sharedFrom(&chosen);
    for (auto& item : m_buttons) {
        if (item.get() != &chosen)
            item->removeFromSuperview();
    }
    auto icon = chosen.iconImageView();
    // At scale 1 the 70-point icon shrinks to 10 by 10 about its own centre.
    Rect shrunk = icon->frame().insetBy(30, 30);
    View::animate(
        choiceDuration,
        [icon, shrunk] {
            icon->setFrame(shrunk);
            icon->setAlpha(0.3);
        },
        qx::weakLambda(this, [](QXBounceMenuView& self, bool) {
            self.removeFromSuperview();
        }));
    // Runs last, after the fade has been set up, so nothing here touches the menu once the method
    // has run.
    keep->sendMethod();
}
