// The search strip that heads the workflow and article lists: its field and button at every phone
// width, the button's title inside the screen, and the corners they keep when search mode lifts the
// strip to the bar's height and lowers it back.

#include "tests/platform/ui/UITestSupport.h"

#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXNavigationController.h"
#include "foundation/QXSearchHeaderView.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

using namespace qx;

namespace {

class QXSearchHeaderViewTest : public UITest { };

// A list screen with its own bar, in a navigation controller that lets it be swiped back.
class ListScreen : public ViewController {
public:
    // Gives the screen the custom bar that search mode hides and shows again. It is stored on the
    // controller, where customNavigationBar finds it later.
    void viewDidLoad() override
    {
        ViewController::viewDidLoad();
        setCustomNavigationBar(*this, QXUIFactory::addCustomNavigationBarFormViewController(*this));
    }
};

} // namespace

TEST_F(QXSearchHeaderViewTest, FieldAndButtonKeepTheirCornersAndTheTitleStaysOnTheScreen)
{
    // The field and the button are measured from the right edge. At 320 the field spans 6 to 248
    // and the button 250 to 320, and a wider screen lengthens only the field.
    for (double width : { 320.0, 375.0, 414.0 }) {
        SCOPED_TRACE(width);
        auto header = QXSearchHeaderView::create(width, "按标题进行模糊查询");
        header->setSearchButton("精确查询", 0);
        m_window->addSubview(header);
        EXPECT_EQ(header->frame(), Rect(0, 0, width, 44));
        EXPECT_EQ(header->searchContentView()->superview().get(), header.get());
        EXPECT_EQ(header->searchBar()->frame(), Rect(6, 6, width - 78, 32));
        EXPECT_EQ(header->searchBar()->placeholder(), "按标题进行模糊查询");
        EXPECT_TRUE(header->searchBar()->clearsOnBeginEditing());
        EXPECT_EQ(header->searchButton()->frame(), Rect(width - 70, 0, 70, 44));

        // The title, centred in the button, ends inside the screen with room to its edge.
        header->searchButton()->layoutIfNeeded();
        auto title = header->searchButton()->titleLabel();
        // The label's bounds are in its own coordinates, so they are converted to the window's to
        // be compared with the screen edge.
        Rect shown = title->convertRectTo(title->bounds(), m_window.get());
        EXPECT_EQ(title->text(), "精确查询");
        // Four characters of 15 points need 60, and the limit of 59 leaves room for rounding. It
        // makes sure that the title is measured at full size and does not fit merely by being
        // small.
        EXPECT_GE(title->sizeThatFits(Size(1000, 1000)).width, 59.0) << "four characters of 15 points";
        EXPECT_GE(shown.x(), width - 70);
        // A 60 point title centred in the 70 point button leaves 5 on each side. At 320 it runs
        // from 255 to 315, inside the limit of 316, and starts 7 points after the field.
        EXPECT_LE(shown.maxX(), width - 4);
        EXPECT_GE(shown.x() - header->searchBar()->frame().maxX(), 4);

        // Search mode lifts the strip onto the screen, from under the bar to the bar's place, and
        // lowers it back under the bar before it returns.
        auto strip = header->searchContentView();
        header->liftSearchContentView(*m_window, 0.4);
        // The strip changes parents at once, before any time passes. It starts at y 64 although
        // the header here sits at the top of the window, so the start is the place under the bar
        // and not the header's own position.
        EXPECT_EQ(strip->superview().get(), m_window.get());
        EXPECT_EQ(strip->frame(), Rect(0, 64, width, 44));
        advance(0.5);
        // The strip grows from 44 to 64 points, and the extra 20 go on top: the field moves from y
        // 6 to 26 and the button from 0 to 20.
        EXPECT_EQ(strip->frame(), Rect(0, 0, width, 64));
        EXPECT_EQ(header->searchBar()->frame(), Rect(6, 26, width - 78, 32));
        EXPECT_EQ(header->searchButton()->frame(), Rect(width - 70, 20, 70, 44));
        bool lowered = false;
        header->lowerSearchContentView(0.4, [&] { lowered = true; });
        // Half of the 0.4 seconds, so the completion must not have run yet. The next 0.3 carry it
        // past the end.
        advance(0.2);
        EXPECT_FALSE(lowered);
        advance(0.3);
        EXPECT_TRUE(lowered);
        EXPECT_EQ(strip->frame(), Rect(0, 64, width, 44));
        // Lowering leaves the strip in the window at y 64. Only this call returns it to the header
        // with its original frame.
        header->putBackSearchContentView();
        EXPECT_EQ(strip->superview().get(), header.get());
        EXPECT_EQ(strip->frame(), Rect(0, 0, width, 44));
        EXPECT_EQ(header->searchBar()->frame(), Rect(6, 6, width - 78, 32));
        // Takes the header out so that the next width starts with an empty window.
        header->removeFromSuperview();
    }
}

TEST_F(QXSearchHeaderViewTest, SearchModeCoversTheScreenLiftsTheStripAndGivesTheScreenBackWhenItEnds)
{
    auto screen = std::make_shared<ListScreen>();
    auto navigation = QXNavigationController::create(screen);
    m_window->setRootViewController(navigation);
    runUntilIdle();
    auto header = QXSearchHeaderView::create(320, "按标题进行模糊查询");
    screen->view()->addSubview(header);
    auto bar = customNavigationBar(*screen);
    ASSERT_TRUE(bar);
    auto strip = header->searchContentView();

    // Each case ends search mode with something over the header, or nothing.
    for (bool headerCovered : { false, true }) {
        // Both rounds use the same header and screen, so the second also depends on the first
        // having given everything back.
        SCOPED_TRACE(headerCovered);
        int taps = 0;
        ASSERT_TRUE(header->beginSearchMode(*screen, 0.3, [&] { ++taps; }));
        // The refused handler would add 100. The count of exactly 1 after the tap shows that the
        // first handler stayed in charge.
        EXPECT_FALSE(header->beginSearchMode(*screen, 0.3, [&] { taps += 100; })) << "a second begin leaves the first search mode";
        ASSERT_TRUE(header->cover());
        EXPECT_EQ(header->cover()->superview().get(), screen->view().get());
        EXPECT_EQ(strip->superview().get(), screen->view().get());
        // Swiping back is switched off immediately, without waiting for the animation.
        EXPECT_FALSE(navigation->slideStatus()) << "no swipe back while the strip stands in the bar's place";
        advance(0.4);
        EXPECT_TRUE(bar->isHidden());
        EXPECT_EQ(strip->frame(), Rect(0, 0, 320, 64));
        // The point lies well below the 64 point strip, so the tap hits the cover.
        m_window->tap({ 160, 400 });
        EXPECT_EQ(taps, 1) << "a tap on the cover is the screen's to answer";

        // The bar and the swipe come back right away, while the cover goes only after the strip
        // has come down. The function passed in tells whether something covers the header, and
        // that decides where the strip ends up.
        header->endSearchMode(*screen, 0.3, [headerCovered] { return headerCovered; });
        EXPECT_FALSE(bar->isHidden());
        EXPECT_TRUE(navigation->slideStatus());
        EXPECT_TRUE(header->cover()) << "the cover stays until the strip is down";
        advance(0.4);
        EXPECT_FALSE(header->cover());
        if (headerCovered) {
            EXPECT_FALSE(strip->superview()) << "the strip waits off the screen while the header is covered";
            // While the header is covered, the strip is left without a parent, and the owner has
            // to put it back. In the other round it returns by itself, and the checks that follow
            // hold for both.
            header->putBackSearchContentView();
        }
        EXPECT_EQ(strip->superview().get(), header.get());
        EXPECT_EQ(strip->frame(), Rect(0, 0, 320, 44));
    }
}

TEST_F(QXSearchHeaderViewTest, TheTextObserverHearsOnlyTheSearchField)
{
    auto header = QXSearchHeaderView::create(320, "按标题进行模糊查询");
    auto other = std::make_shared<TextField>(Rect(0, 100, 200, 30));
    m_window->addSubview(header);
    m_window->addSubview(other);
    int changes = 0;
    auto observer = header->observeSearchText([&] { ++changes; });
    // The notification is posted by hand with a chosen sender, so the sender alone decides whether
    // the observer is called.
    NotificationCenter::defaultCenter().postFromSender(TextField::textDidChangeNotification, other.get());
    EXPECT_EQ(changes, 0) << "another field's text is not the search's";
    NotificationCenter::defaultCenter().postFromSender(TextField::textDidChangeNotification, header->searchBar().get());
    EXPECT_EQ(changes, 1);
    // After the cancel, the same notification from the search field must leave the count at 1.
    observer.cancel();
    NotificationCenter::defaultCenter().postFromSender(TextField::textDidChangeNotification, header->searchBar().get());
    EXPECT_EQ(changes, 1);
}
