#include "UITestSupport.h"

#include "platform/gfx/GraphicsContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/VisualEffectView.h"

#include <cairo.h>
#include <filesystem>

using namespace qx;

namespace {

class CrossView : public View {
public:
    using View::View;
    void draw(GraphicsContext& context, const Rect& rect) override
    {
        context.fillRect({ rect.midX() - 1, 0, 2, rect.height() }, Color::blackColor());
    }
};

// Counts how often the renderer asked it to draw.
class RendererCountingView : public View {
public:
    using View::View;
    void draw(GraphicsContext&, const Rect&) override { ++m_draws; }
    int draws() const { return m_draws; }

private:
    int m_draws { 0 };
};

class RendererTest : public UITest {
protected:
    Color pixel(const Image& image, int x, int y) { return image.pixelColor(x, y); }
};

} // namespace

// A view drawn with alpha is drawn through a layer only as large as what its subtree can paint:
// subviews outside its bounds, grown by a transform or casting a shadow outside still show, at the
// view's alpha; a view that clips still cuts them.
TEST_F(RendererTest, AFadedViewShowsAllItsSubtreePaints)
{
    auto root = std::make_shared<View>(Rect(0, 0, 100, 100));
    root->setBackgroundColor(Color::whiteColor());
    auto faded = std::make_shared<View>(Rect(20, 20, 20, 20));
    faded->setAlpha(0.5);
    auto outside = std::make_shared<View>(Rect(40, 0, 10, 10));
    outside->setBackgroundColor(Color::blackColor());
    auto grown = std::make_shared<View>(Rect(0, 30, 10, 10));
    grown->setBackgroundColor(Color::blackColor());
    grown->setTransform(AffineTransform::scale(3, 3));
    auto shadowed = std::make_shared<View>(Rect(0, 0, 10, 10));
    shadowed->setBackgroundColor(Color::blackColor());
    shadowed->setShadowOpacity(1);
    shadowed->setShadowRadius(0);
    shadowed->setShadowOffset({ -15, 0 });
    root->addSubview(faded);
    faded->addSubview(outside);
    faded->addSubview(grown);
    faded->addSubview(shadowed);
    auto clipping = std::make_shared<View>(Rect(70, 70, 10, 10));
    clipping->setAlpha(0.5);
    clipping->setClipsToBounds(true);
    auto cut = std::make_shared<View>(Rect(0, 0, 30, 30));
    cut->setBackgroundColor(Color::blackColor());
    root->addSubview(clipping);
    clipping->addSubview(cut);

    Image image = Renderer::imageOfView(*root, 2);
    ASSERT_TRUE(image);
    struct Probe {
        const char* what;
        Point point;
        double red;
    } probes[] = {
        { "a subview outside the bounds", { 65, 25 }, 0.5 },
        { "a subview grown by its transform", { 12, 65 }, 0.5 },
        { "a shadow cast outside", { 10, 25 }, 0.5 },
        { "a subview inside the bounds", { 25, 25 }, 0.5 },
        { "a clipping view's subview", { 75, 75 }, 0.5 },
        { "what a clipping view cuts", { 85, 85 }, 1 },
        { "beside them", { 55, 45 }, 1 },
    };
    for (auto& probe : probes)
        EXPECT_NEAR(pixel(image, static_cast<int>(probe.point.x * 2), static_cast<int>(probe.point.y * 2)).red, probe.red, 0.01) << probe.what;
}

TEST_F(RendererTest, DrawsBackgroundsInTreeOrderWithAlphaClipAndTransform)
{
    auto root = std::make_shared<View>(Rect(0, 0, 100, 100));
    root->setBackgroundColor(Color::whiteColor());
    auto red = std::make_shared<View>(Rect(10, 10, 40, 40));
    red->setBackgroundColor(Color::redColor());
    auto clipper = std::make_shared<View>(Rect(50, 50, 20, 20));
    clipper->setClipsToBounds(true);
    auto overflow = std::make_shared<View>(Rect(0, 0, 50, 50));
    overflow->setBackgroundColor(Color::blueColor());
    auto faded = std::make_shared<View>(Rect(0, 80, 20, 20));
    faded->setBackgroundColor(Color::blackColor());
    faded->setAlpha(0.5);
    auto hidden = std::make_shared<View>(Rect(0, 0, 100, 100));
    hidden->setBackgroundColor(Color::greenColor());
    hidden->setHidden(true);
    auto drawn = std::make_shared<CrossView>(Rect(80, 0, 20, 20));
    root->addSubview(red);
    root->addSubview(clipper);
    clipper->addSubview(overflow);
    root->addSubview(faded);
    root->addSubview(hidden);
    root->addSubview(drawn);

    Image image = Renderer::imageOfView(*root, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image.pixelWidth(), 100);
    EXPECT_EQ(pixel(image, 5, 5), Color::whiteColor());
    EXPECT_EQ(pixel(image, 30, 30), Color::redColor());
    EXPECT_EQ(pixel(image, 60, 60), Color::blueColor());
    EXPECT_EQ(pixel(image, 75, 60), Color::whiteColor()) << "clipped to its superview's bounds";
    EXPECT_NEAR(pixel(image, 10, 90).red, 0.5, 0.01);
    EXPECT_EQ(pixel(image, 90, 10), Color::blackColor()) << "the view's own drawing";

    red->setTransform(AffineTransform::scale(0.5, 0.5));
    image = Renderer::imageOfView(*root, 1);
    EXPECT_EQ(pixel(image, 12, 12), Color::whiteColor());
    EXPECT_EQ(pixel(image, 30, 30), Color::redColor());
}

// At 1.65 pixels a point, views that meet between two device pixels leave no lighter line where they
// meet, whether side by side, one above the other, or clipped by a parent, and the drawing stays
// where it was at whole scales.
TEST_F(RendererTest, ViewsThatMeetAtAFractionalScaleLeaveNoLineBetweenThem)
{
    auto root = std::make_shared<View>(Rect(0, 0, 100, 100));
    root->setBackgroundColor(Color::whiteColor());
    for (Rect frame : { Rect(0, 0, 10, 50), Rect(10, 0, 90, 50), Rect(0, 50, 100, 10.3), Rect(0, 60.3, 100, 39.7) }) {
        auto part = std::make_shared<View>(frame);
        part->setBackgroundColor(Color::blackColor());
        root->addSubview(part);
    }
    Image image = Renderer::imageOfView(*root, 1.65);
    ASSERT_TRUE(image);
    // Every pixel of the black parts is black: 10 points is 16.5 pixels, 60.3 points 99.5 pixels.
    for (int y = 0; y < image.pixelHeight() - 1; ++y) {
        for (int x = 0; x < image.pixelWidth() - 1; ++x) {
            if (pixel(image, x, y) != Color::blackColor()) {
                ADD_FAILURE() << "pixel " << x << ", " << y << " is " << pixel(image, x, y).red;
                return;
            }
        }
    }
    // A screen of 568 points is 937.2 pixels: the picture ends with the last whole row, fully drawn.
    auto screen = std::make_shared<View>(Rect(0, 0, 20, 568));
    screen->setBackgroundColor(Color::whiteColor());
    Image tall = Renderer::imageOfView(*screen, 1.65);
    ASSERT_EQ(tall.pixelHeight(), 937);
    EXPECT_EQ(pixel(tall, 10, 936), Color::whiteColor());

    // At a whole scale a half-point edge still covers half of its pixel.
    auto half = std::make_shared<View>(Rect(0, 0, 20, 20));
    half->setBackgroundColor(Color::whiteColor());
    auto line = std::make_shared<View>(Rect(0, 9.5, 20, 0.5));
    line->setBackgroundColor(Color::blackColor());
    half->addSubview(line);
    EXPECT_NEAR(pixel(Renderer::imageOfView(*half, 1), 5, 9).red, 0.5, 0.01);
}

TEST_F(RendererTest, RoundedClipAndBorder)
{
    auto box = std::make_shared<View>(Rect(0, 0, 40, 40));
    box->setBackgroundColor(Color::redColor());
    box->setCornerRadius(20);
    box->setBorderWidth(2);
    box->setBorderColor(Color::blueColor());
    Image image = Renderer::imageOfView(*box, 1);
    EXPECT_TRUE(pixel(image, 1, 1).isClear()) << "the corner is cut";
    EXPECT_EQ(pixel(image, 20, 20), Color::redColor());
    EXPECT_EQ(pixel(image, 20, 1), Color::blueColor()) << "the border lies inside the bounds";
}

TEST_F(RendererTest, SnapshotOfAWindowMidAnimation)
{
    auto view = std::make_shared<View>(Rect(0, 0, 320, 100));
    view->setBackgroundColor(Color::blackColor());
    m_window->setBackgroundColor(Color::whiteColor());
    m_window->addSubview(view);
    View::animate(1, 0, AnimationOptionCurveLinear, [&] { view->setFrame({ 0, 200, 320, 100 }); });
    advance(0.5);
    Image image = Renderer::imageOfView(*m_window, 1);
    EXPECT_EQ(image.pixelHeight(), 568);
    EXPECT_EQ(pixel(image, 10, 120), Color::blackColor());
    EXPECT_EQ(pixel(image, 10, 50), Color::whiteColor());

    auto path = std::filesystem::temp_directory_path() / "qx-ui-snapshot-test.png";
    ASSERT_TRUE(Renderer::writeSnapshot(*m_window, path));
    EXPECT_GT(std::filesystem::file_size(path), 100u);
    std::filesystem::remove(path);
}

TEST_F(RendererTest, EffectViewBlursWhatLiesBehindIt)
{
    auto root = std::make_shared<View>(Rect(0, 0, 40, 20));
    root->setBackgroundColor(Color::whiteColor());
    auto black = std::make_shared<View>(Rect(0, 0, 20, 20));
    black->setBackgroundColor(Color::blackColor());
    root->addSubview(black);
    auto effect = std::make_shared<VisualEffectView>(BlurEffectStyle::Light, Rect(0, 0, 40, 20));
    effect->setBlurRadius(4);
    root->addSubview(effect);
    Image image = Renderer::imageOfView(*root, 1);
    Color nearEdge = image.pixelColor(18, 10);
    EXPECT_GT(nearEdge.red, 0.2) << "the sharp edge is softened";
    EXPECT_LT(image.pixelColor(2, 10).red, 0.6) << "far from the edge the black stays dark under the light tint";
}

// The renderer skips a view only when nothing of it or of its subtree can reach the area drawn:
// views far outside are not visited, while a non-clipping parent outside the area still draws its
// child inside it, and drawing that overflows a view's bounds (a centred image, unwrapped text, a
// transform) still lands.
TEST_F(RendererTest, SkipsOnlyViewsWhoseDrawingCannotReachTheArea)
{
    auto root = std::make_shared<View>(Rect(0, 0, 100, 100));
    root->setBackgroundColor(Color::whiteColor());

    auto outside = std::make_shared<RendererCountingView>(Rect(150, 0, 20, 20));
    root->addSubview(outside);

    // A parent beside the area with a child reaching back into it, and a grandchild of the child.
    auto openParent = std::make_shared<RendererCountingView>(Rect(200, 0, 20, 20));
    auto childInside = std::make_shared<RendererCountingView>(Rect(-190, 10, 20, 20));
    childInside->setBackgroundColor(Color::redColor());
    auto farChild = std::make_shared<RendererCountingView>(Rect(0, 500, 20, 20));
    openParent->addSubview(childInside);
    openParent->addSubview(farChild);
    root->addSubview(openParent);

    // The same shape behind a clipping parent: the child is cut away, so none of it is drawn.
    auto clippingParent = std::make_shared<RendererCountingView>(Rect(200, 40, 20, 20));
    clippingParent->setClipsToBounds(true);
    auto clippedChild = std::make_shared<RendererCountingView>(Rect(-190, 10, 20, 20));
    clippingParent->addSubview(clippedChild);
    root->addSubview(clippingParent);

    // Moved into the area by its transform only.
    auto moved = std::make_shared<RendererCountingView>(Rect(300, 70, 10, 10));
    moved->setBackgroundColor(Color::greenColor());
    moved->setTransform(AffineTransform::translation(-260, 0));
    root->addSubview(moved);

    Image image = Renderer::imageOfView(*root, 1);
    EXPECT_EQ(outside->draws(), 0);
    EXPECT_EQ(openParent->draws(), 1) << "its subtree reaches the area";
    EXPECT_EQ(childInside->draws(), 1);
    EXPECT_EQ(farChild->draws(), 0);
    EXPECT_EQ(pixel(image, 20, 20), Color::redColor());
    EXPECT_EQ(clippingParent->draws(), 0);
    EXPECT_EQ(clippedChild->draws(), 0);
    EXPECT_EQ(moved->draws(), 1);
    EXPECT_EQ(pixel(image, 45, 75), Color::greenColor());
}

TEST_F(RendererTest, DrawingThatOverflowsItsBoundsIntoTheAreaLands)
{
    struct Case {
        const char* name;
        std::function<std::shared_ptr<View>()> make;
        Rect expectedInk;
    };
    Case cases[] = {
        { "a centred image larger than its view",
            [] {
                auto view = std::make_shared<ImageView>(Rect(110, 10, 10, 10));
                view->setImage(Image::solidColor(Color::blueColor(), { 60, 60 }));
                view->setContentMode(ContentMode::Center);
                return view;
            },
            Rect(86, 0, 14, 40) },
        { "a label whose clipped line runs past its bounds",
            [] {
                auto view = std::make_shared<Label>(Rect(-60, 0, 50, 30));
                view->setText("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
                view->setLineBreakMode(LineBreakMode::Clip);
                view->setTextColor(Color::blackColor());
                return view;
            },
            Rect(0, 0, 100, 30) },
    };
    for (auto& test : cases) {
        auto root = std::make_shared<View>(Rect(0, 0, 100, 100));
        root->setBackgroundColor(Color::whiteColor());
        root->addSubview(test.make());
        Image image = Renderer::imageOfView(*root, 1);
        int inked = 0;
        for (int y = static_cast<int>(test.expectedInk.minY()); y < test.expectedInk.maxY(); ++y) {
            for (int x = static_cast<int>(test.expectedInk.minX()); x < test.expectedInk.maxX(); ++x)
                inked += pixel(image, x, y) != Color::whiteColor();
        }
        EXPECT_GT(inked, 0) << test.name;
    }
}

TEST_F(RendererTest, EffectViewBlursTheWindowsFrameOfTheDisplaysScale)
{
    // The window draws into a frame without alpha whose device scale is the display's.
    auto root = std::make_shared<View>(Rect(0, 0, 40, 20));
    root->setBackgroundColor(Color::whiteColor());
    auto black = std::make_shared<View>(Rect(0, 0, 20, 20));
    black->setBackgroundColor(Color::blackColor());
    root->addSubview(black);
    auto effect = std::make_shared<VisualEffectView>(BlurEffectStyle::Light, Rect(0, 0, 40, 20));
    effect->setBlurRadius(4);
    root->addSubview(effect);
    cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 80, 40);
    cairo_surface_set_device_scale(frame, 2, 2);
    cairo_t* cr = cairo_create(frame);
    {
        GraphicsContext context(cr);
        Renderer::renderContents(*root, context);
    }
    cairo_destroy(cr);
    cairo_surface_flush(frame);
    const unsigned char* data = cairo_image_surface_get_data(frame);
    int stride = cairo_image_surface_get_stride(frame);
    // The red byte of the pixel just left of the edge, in the black half (little-endian BGRX).
    auto red = [&](int x, int y) { return data[y * stride + x * 4 + 2] / 255.0; };
    // Unblurred, black under the light tint reads 0.3; blurred, the white beyond the edge lifts it.
    EXPECT_GT(red(37, 20), 0.45) << "the sharp edge is softened";
    EXPECT_LT(red(4, 20), 0.4) << "far from the edge the black stays dark under the light tint";
    EXPECT_LT(red(42, 20), 0.95) << "the white beyond the edge darkens";
    cairo_surface_destroy(frame);
}
