/*
 * Builds a list's search strip and moves it between the header and the list screen as search mode
 * begins and ends. Beginning lays the cover, lifts the strip above it and hides the screen's bar;
 * ending reverses this, but leaves the cover and the strip's return to the header until the slide
 * is over. The strip has one parent at a time while the header keeps owning it, so it survives the
 * moments when it has none.
 */
#include "foundation/QXSearchHeaderView.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXNavigationController.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/base/NotificationCenter.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/VisualEffectView.h"

using namespace qx;

QXSearchHeaderView::QXSearchHeaderView(double width, const std::string& placeholder)
    : View(Rect(0, 0, width, height))
{
    setBackgroundColor(Color::clearColor());
    m_searchContentView = std::make_shared<View>(Rect(0, 0, width, height));
    m_searchContentView->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));
    m_searchContentView->setAutoresizesSubviews(true);

    // With a width of 320 the field starts at y 44 - 6 - 32 = 6 and ends at x 6 + 242 = 248, two
    // points before the button, which starts at 250.
    m_searchBar = QXUIFactory::searchBarWithFrame(Rect(6, height - 6 - 32, width - 78, 32), placeholder, false, nullptr, nullptr);
    m_searchBar->setClearsOnBeginEditing(true);
    // The flexible top margin takes up all growth in height: when the strip grows from 44 to 64,
    // the field moves from y 6 to y 26 and keeps its height.
    m_searchBar->setAutoresizingMask(AutoresizingFlexibleTopMargin);
    m_searchContentView->addSubview(m_searchBar);

    m_searchButton = std::make_shared<Button>(Rect(width - buttonWidth, 0, buttonWidth, height));
    m_searchButton->setBackgroundColor(Color::clearColor());
    m_searchButton->titleLabel()->setFont(Font::systemFontOfSize(15));
    m_searchButton->setTitleColor(QXColorMaker::gray171717WithAlpha(1));
    m_searchButton->setAutoresizingMask(AutoresizingFlexibleTopMargin | AutoresizingFlexibleLeftMargin);
    m_searchContentView->addSubview(m_searchButton);
}

std::shared_ptr<QXSearchHeaderView> QXSearchHeaderView::create(double width, const std::string& placeholder)
{
    auto header = std::make_shared<QXSearchHeaderView>(width, placeholder);
    header->addSubview(header->m_searchContentView);
    return header;
}

QXSearchHeaderView::~QXSearchHeaderView() = default;

void QXSearchHeaderView::setSearchButton(const std::string& title, int tag)
{
    m_searchButton->setTitle(title);
    m_searchButton->setTag(tag);
}

void QXSearchHeaderView::coverScreen(View& screenView, std::function<void()> tapped)
{
    // Dropping an earlier cover first means that a repeated call replaces it instead of stacking a
    // second one.
    removeCover();
    m_cover = std::make_shared<VisualEffectView>(BlurEffectStyle::Light, screenView.bounds());
    screenView.addSubview(m_cover);
    m_coverTap = std::make_shared<TapGestureRecognizer>();
    // The header is the target's key, which removeCover uses to detach the same action.
    m_coverTap->addTarget(this, [tapped = std::move(tapped)](GestureRecognizer&) {
        if (tapped)
            tapped();
    });
    m_cover->addGestureRecognizer(m_coverTap);
}

void QXSearchHeaderView::removeCover()
{
    if (m_coverTap) {
        m_coverTap->removeTarget(this);
        m_coverTap.reset();
    }
    if (m_cover) {
        m_cover->removeFromSuperview();
        m_cover.reset();
    }
}

void QXSearchHeaderView::liftSearchContentView(View& screenView, double duration)
{
    auto strip = m_searchContentView;
    double width = bounds().width();
    strip->removeFromSuperview();
    // The frame is now in the screen view's coordinates, so the strip starts just below a 64-point
    // bar. During the slide its bottom edge rises from 108 to 64.
    strip->setFrame(Rect(0, 64, width, height));
    screenView.addSubview(strip);
    View::animate(duration, [strip, width] { strip->setFrame(Rect(0, 0, width, 64)); });
}

void QXSearchHeaderView::lowerSearchContentView(double duration, std::function<void()> completion)
{
    auto strip = m_searchContentView;
    double width = bounds().width();
    View::animate(
        duration, [strip, width] { strip->setFrame(Rect(0, 64, width, height)); },
        [completion = std::move(completion)](bool) {
            // The animation's flag is ignored, so the completion does the same work whichever
            // value it reports.
            if (completion)
                completion();
        });
}

void QXSearchHeaderView::putBackSearchContentView()
{
    m_searchContentView->removeFromSuperview();
    // Replaces the frame left over from the screen's coordinates; without it the strip would sit
    // 64 points too low in the header.
    m_searchContentView->setFrame(bounds());
    addSubview(m_searchContentView);
}

bool QXSearchHeaderView::beginSearchMode(ViewController& screen, double duration, std::function<void()> tapped)
{
    // The cover doubles as the search mode flag. It stays until the closing slide ends, so a new
    // search cannot begin during that slide.
    if (m_cover)
        return false;
    // The cover goes in before the strip, since a later subview lies on top and the strip must
    // stay usable.
    coverScreen(*screen.view(), std::move(tapped));
    liftSearchContentView(*screen.view(), duration);
    if (auto bar = customNavigationBar(screen))
        bar->setHidden(true, true);
    // The cast gives null for no navigation controller or one of another class, and the swipe is
    // then left alone.
    if (auto* navigation = dynamic_cast<QXNavigationController*>(screen.navigationController()))
        navigation->forbidSlideBack();
    return true;
}

void QXSearchHeaderView::endSearchMode(ViewController& screen, double duration, std::function<bool()> headerCovered)
{
    m_searchBar->resignFirstResponder();
    if (auto bar = customNavigationBar(screen))
        bar->setHidden(false, true);
    lowerSearchContentView(duration, qx::weakLambda(this, [headerCovered = std::move(headerCovered)](QXSearchHeaderView& header) {
        header.removeCover();
        header.m_searchContentView->removeFromSuperview();
        // Asked when the slide has ended, not when search mode was left, so it reflects the
        // header's state at that time. Without a function the strip goes straight back.
        if (!headerCovered || !headerCovered())
            header.putBackSearchContentView();
    }));
    if (auto* navigation = dynamic_cast<QXNavigationController*>(screen.navigationController()))
        navigation->allowedSlideBack();
}

Subscription QXSearchHeaderView::observeSearchText(std::function<void()> changed)
{
    // Passing the field as the sender limits the subscription to this header's field. The callback
    // is called without a test, so it must not be empty.
    return NotificationCenter::defaultCenter().subscribe(
        TextField::textDidChangeNotification, [changed = std::move(changed)](const Notification&) { changed(); }, m_searchBar.get());
}
