/*
 * Checks an image view that wraps an inner platform view: its layout inside the insets, the
 * rounding of its picture, its tap and long-press targets, and the handing of loads to a shared
 * loader. Receiver and RecordingLoader stand in for the target and the loader and keep what they
 * were sent. The loader is registered globally, so the fixture clears it after each test.
 */
#include "tests/platform/ui/UITestSupport.h"

#include "foundation/QXAttachmentImageLoading.h"
#include "foundation/QXImageView.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Renderer.h"

using namespace qx;

namespace {

// Stores the sender's address, so a test can check that the action receives the outer view and not
// the inner one.
class Receiver {
public:
    void tapped(QXImageView& sender) { taps.push_back(&sender); }
    void pressed(QXImageView& sender) { presses.push_back(&sender); }
    std::vector<QXImageView*> taps;
    std::vector<QXImageView*> presses;
};

class RecordingLoader : public QXAttachmentImageLoading {
public:
    void setImageWithAttachmentModel(const std::shared_ptr<ImageView>& view, const std::shared_ptr<QXAttachmentsModel>&, ProgressBlock,
        int64_t imageWidth, const Image& placeholder, const Image&) override
    {
        calls.push_back("attachment " + std::to_string(imageWidth));
        target = view;
        // Sets the placeholder at once, as the test later looks for it through the outer view. The
        // URL variant leaves the picture alone.
        view->setImage(placeholder);
    }
    void setImageWithUrl(const std::shared_ptr<ImageView>& view, const std::string& url, const Image&, const Image&, uint64_t) override
    {
        calls.push_back("url " + url);
        target = view;
    }
    std::vector<std::string> calls;
    std::shared_ptr<ImageView> target;
};

class QXImageViewTest : public UITest {
protected:
    void TearDown() override
    {
        // A loader left registered would also serve the tests that run afterwards, including one
        // that expects none.
        QXAttachmentImageLoading::setShared(nullptr);
        UITest::TearDown();
    }
};

} // namespace

TEST_F(QXImageViewTest, InnerViewFollowsInsetsAndFrame)
{
    auto view = std::make_shared<QXImageView>(Rect(10, 10, 60, 60));
    EXPECT_EQ(view->imageView()->contentMode(), ContentMode::ScaleAspectFill);
    view->setContentEdgeInsets({ 5, 5, 5, 5 });
    EXPECT_EQ(view->imageView()->frame(), Rect(5, 5, 50, 50));
    view->setFrame({ 10, 10, 80, 60 });
    EXPECT_EQ(view->imageView()->frame(), Rect(5, 5, 70, 50));
    // The second inset is the left one: the inner view moves to x 10 and keeps 80 - 10 = 70 of the
    // width, with the full height of 60.
    view->setContentEdgeInsets({ 0, 10, 0, 0 });
    EXPECT_EQ(view->imageView()->frame(), Rect(10, 0, 70, 60));
    EXPECT_EQ(view->imageView()->superview(), view);
}

TEST_F(QXImageViewTest, ContentRadiusOfHalfTheWidthShowsARoundPicture)
{
    auto view = std::make_shared<QXImageView>(Rect(0, 0, 40, 40));
    view->setImage(Image::solidColor(Color::redColor(), { 10, 10 }));
    view->setContentRadius(20);
    EXPECT_TRUE(view->imageView()->clipsToBounds());
    // At scale 1 a point is a pixel, so the coordinates below are those of the view.
    Image image = Renderer::imageOfView(*view, 1);
    EXPECT_EQ(image.pixelColor(20, 20), Color::redColor());
    // Pixel (1, 1) lies about 26 from the centre, outside the radius of 20, while (20, 1) lies
    // about 18.5 from it and keeps its colour.
    EXPECT_EQ(image.pixelColor(1, 1).alpha, 0) << "the corner is cut away";
    EXPECT_EQ(image.pixelColor(20, 1), Color::redColor());
}

TEST_F(QXImageViewTest, TapsReachALiveTargetWithTheViewItself)
{
    auto view = std::make_shared<QXImageView>(Rect(100, 100, 60, 60));
    // Switched off on purpose: adding a target has to switch touches back on.
    view->setUserInteractionEnabled(false);
    m_window->addSubview(view);
    auto receiver = std::make_shared<Receiver>();
    view->addTargetActionForTouchUpInside(receiver, &Receiver::tapped);
    view->addTargetActionForLongTap(receiver, &Receiver::pressed);
    EXPECT_TRUE(view->isUserInteractionEnabled());
    m_window->tapView(*view);
    m_window->longPress({ 130, 130 });
    // Counted after the long press, so this also shows that a long press is not taken for a tap.
    ASSERT_EQ(receiver->taps.size(), 1u);
    EXPECT_EQ(receiver->taps[0], view.get());
    EXPECT_EQ(receiver->presses.size(), 1u);
    receiver.reset();
    // The view still holds the registration, but the tap must not reach the destroyed receiver.
    m_window->tapView(*view);
}

TEST_F(QXImageViewTest, LoadsGoToTheRegisteredLoaderWithTheInnerView)
{
    auto view = std::make_shared<QXImageView>(Rect(0, 0, 60, 60));
    view->setImageWithUrl("http://127.0.0.1/checkCode.ashx?0.5", {}, {});
    EXPECT_FALSE(view->image().isNull()) << "without a loader the failure picture shows";

    auto loader = std::make_shared<RecordingLoader>();
    QXAttachmentImageLoading::setShared(loader);
    Image placeholder = Image::solidColor(Color::grayColor(), { 4, 4 });
    view->setImageWithAttachmentModel(nullptr, nullptr, 50, placeholder, {});
    view->setImageWithUrl("http://127.0.0.1/a.png", {}, {});
    EXPECT_EQ(loader->calls, (std::vector<std::string> { "attachment 50", "url http://127.0.0.1/a.png" }));
    // The loader gets the inner platform view, and image() on the outer view reads back what was
    // set there.
    EXPECT_EQ(loader->target, view->imageView());
    EXPECT_TRUE(view->image().isIdenticalTo(placeholder));
}
