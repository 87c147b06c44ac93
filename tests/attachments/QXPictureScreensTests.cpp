// The photo strip, the image browser, the photo upload screen and the image list of a picture
// field, driven through their window against the development server.

#include "tests/net/ServerTestFixture.h"

#include "attachments/QXAttachmentsModel.h"
#include "attachments/QXCameraCheck.h"
#include "attachments/QXDownLoadImageViewCell.h"
#include "attachments/QXImageBrowseViewController.h"
#include "attachments/QXImageFieldTableViewCell.h"
#include "attachments/QXImageListViewController.h"
#include "attachments/QXImageViewAutoFitImageSize.h"
#include "attachments/QXPhotoAlbumView.h"
#include "attachments/QXPhotoAlbumViewCell.h"
#include "attachments/QXPhotoAlbumViewDataSource.h"
#include "attachments/QXPhotoAlbumViewDelegate.h"
#include "attachments/QXScrollView.h"
#include "attachments/QXUploadImageViewCell.h"
#include "attachments/QXUploadImageViewController.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormNotifications.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/ViewControllerNewProperties.h"
#include "foundation/QXCheckBox.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/media/AlbumPickerViewController.h"
#include "platform/media/CameraDevice.h"
#include "platform/media/CameraPickerViewController.h"
#include "platform/media/PhotoAlbum.h"
#include "platform/services/StatusBar.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopupView.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <filesystem>
#include <fstream>

using namespace qx;

namespace {

constexpr const char* formId = "89f0df2d-6801-5366-ab14-6163cfdb9a17";
constexpr const char* fieldName = "现场照片";

Size screen()
{
    return Screen::mainScreen().bounds().size;
}

// Pages for the strip: item ids in a list the test edits, the item each page shows, and what the
// strip told.
class StripSource : public QXPhotoAlbumViewDataSource, public QXPhotoAlbumViewDelegate {
public:
    long numberOfColumnsInPhotoAlbumView(QXPhotoAlbumView&) override { return static_cast<long>(items.size()); }
    double widthForColumnAtIndex(long) override { return width; }
    std::shared_ptr<View> photoAlbumViewViewForColumnAtIndex(QXPhotoAlbumView& strip, long index) override
    {
        auto page = strip.dequeueReusableCellWithIdentifier("CELL");
        if (!page) {
            page = std::make_shared<QXPhotoAlbumViewCell>(Rect(0, 0, width, screen().height), "CELL");
            if (thumbnails) {
                page->setIsNeedBeZoom(false);
                page->setIsAutoFitImageSize(false);
            }
            ++made;
        }
        shows[page.get()] = items.at(static_cast<size_t>(index));
        return page;
    }
    void photoAlbumViewDidShowCellAtIndex(QXPhotoAlbumView&, long index) override { shown.push_back(index); }
    void photoAlbumViewDidSelectedCellAtIndex(QXPhotoAlbumView&, long index) override { selected.push_back(index); }

    std::vector<int> visibleItems(const QXPhotoAlbumView& strip)
    {
        std::vector<int> result;
        for (auto& page : strip.visibleListCells())
            result.push_back(shows[page.get()]);
        return result;
    }

    std::vector<int> items;
    double width { screen().width };
    bool thumbnails { false };
    int made { 0 };
    std::map<View*, int> shows;
    std::vector<long> shown;
    std::vector<long> selected;
};

// The screen the user sees: the top of what the root presents.
class PictureTestSession : public TestSession {
public:
    std::shared_ptr<ViewController> currentViewController() const override
    {
        auto current = root.lock();
        while (current && current->presentedViewController())
            current = current->presentedViewController();
        return current;
    }
    std::shared_ptr<Window> window() const override { return shownWindow.lock(); }

    std::weak_ptr<ViewController> root;
    std::weak_ptr<Window> shownWindow;
};

class PictureScreensTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        QXAttachmentsModel::installAsFieldRecords();
        window = std::make_shared<Window>(Rect(Point(0, 0), screen()));
        window->makeKeyAndVisible();
        root = std::make_shared<ViewController>();
        window->setRootViewController(root);
        pictureSession = std::make_shared<PictureTestSession>();
        pictureSession->setBaseUrl(server.baseUrl());
        pictureSession->root = root;
        pictureSession->shownWindow = window;
        session = pictureSession;
        QXSessionState::install(session);
        QXProgressHUD::setCurrentViewControllerSource([this] { return pictureSession->currentViewController(); });
        QXCustomNavigationBar::setFirstShowFlagsSource([] { return Value::dictionary({ { "HaveShowMoreButtonGuide", 1 } }); });
        album = std::filesystem::temp_directory_path() / ("qx-picture-album-" + std::to_string(::getpid()));
        std::filesystem::remove_all(album);
        std::filesystem::create_directories(album);
        ASSERT_TRUE(PhotoAlbum::shared().setFolder(album.string()));
        logOn();
        field = std::make_shared<QXFormFieldCellModel>();
        field->setControlTypes(Value(7));
        field->setCaption(Value(fieldName));
        field->setEntityFormId(Value(formId));
        field->setFieldName(Value(fieldName));
    }

    void TearDown() override
    {
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        for (auto& popup : PopupView::visiblePopups())
            popup->removeFromSuperview();
        QXProgressHUD::setCurrentViewControllerSource(nullptr);
        QXCustomNavigationBar::setFirstShowFlagsSource(nullptr);
        window->setRootViewController(nullptr);
        root.reset();
        window.reset();
        std::filesystem::remove_all(album);
        ServerTest::TearDown();
    }

    void run(double seconds = 1)
    {
        settle();
        RunLoop::main().advance(seconds);
        settle();
    }

    void writePhoto(const std::string& name, int side, double shade)
    {
        BitmapContext bitmap({ double(side), double(side) }, 1, true);
        for (int y = 0; y < side; y += 4)
            for (int x = 0; x < side; x += 4)
                bitmap.context().fillRect({ double(x), double(y), 4, 4 }, Color(((x * 7 + y) % 255) / 255.0, shade, ((x * y) % 255) / 255.0));
        ASSERT_TRUE(bitmap.makeImage().writeJPEG(album / name, 0.9));
    }

    std::shared_ptr<ViewController> top() const { return pictureSession->currentViewController(); }
    bool windowShows(const std::string& text) { return !window->findViewsWithText(text).empty(); }

    void tapAlertButton(long index)
    {
        auto alerts = AlertView::visibleAlerts();
        ASSERT_FALSE(alerts.empty());
        window->layoutNow();
        window->tapView(*alerts.back()->buttonAtIndex(index));
        run();
    }

    std::vector<std::string> alertTitles()
    {
        std::vector<std::string> titles;
        for (auto& alert : AlertView::visibleAlerts())
            titles.push_back(alert->title());
        return titles;
    }

    void dismissAlerts()
    {
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        run();
    }

    // Opens the upload screen on the album, picks the album's photos by index and comes back.
    std::shared_ptr<QXUploadImageViewController> pickPhotos(const std::vector<size_t>& indexes)
    {
        auto upload = std::make_shared<QXUploadImageViewController>();
        upload->setPictureFieldModel(field);
        upload->setOpenType("album");
        root->presentViewController(upload, false);
        run();
        auto navigation = std::dynamic_pointer_cast<NavigationController>(upload->presentedViewController());
        EXPECT_TRUE(navigation);
        if (!navigation)
            return upload;
        auto picker = std::dynamic_pointer_cast<AlbumPickerViewController>(navigation->topViewController());
        EXPECT_TRUE(picker);
        for (size_t index : indexes)
            EXPECT_TRUE(picker->toggle(index));
        picker->done();
        run();
        return upload;
    }

    // Uploads three album photos through the screen, as the user does, so that the server holds
    // them as the field's pictures.
    void uploadThreePhotos()
    {
        for (int i = 1; i <= 3; ++i)
            writePhoto("photo" + std::to_string(i) + ".jpg", 160, i / 4.0);
        auto upload = pickPhotos({ 0, 1, 2 });
        upload->uploadImage();
        ASSERT_TRUE(waitFor([&] { return !upload->isUploading(); }, 120));
        run(3);
        ASSERT_FALSE(root->presentedViewController());
        ASSERT_EQ(field->attachmentRecords().size(), 3u);
    }

    // Opens the browser over the field's pictures at the second one and deletes it there, as the
    // user does: a tap shows the bars, then the delete button and the sheet's "删除".
    std::shared_ptr<QXImageBrowseViewController> deleteSecondInBrowser()
    {
        auto browser = std::make_shared<QXImageBrowseViewController>();
        browser->setDataSourceArray(field->value());
        browser->setAttachments(field->attachmentRecords());
        browser->setFirstIndex(1);
        root->presentViewController(browser, false);
        run();
        window->layoutNow();
        window->tap(Point(screen().width / 2, screen().height / 2));
        run();
        browser->deleteAction();
        run();
        auto sheet = std::dynamic_pointer_cast<ActionSheet>(PopupView::visiblePopups().back());
        EXPECT_TRUE(sheet);
        if (!sheet)
            return browser;
        window->layoutNow();
        window->tapView(*sheet->buttonAtIndex(sheet->destructiveButtonIndex()));
        return browser;
    }

    // Opens the field's image list, marks the second picture and deletes it.
    std::shared_ptr<QXImageListViewController> deleteSecondInImageList()
    {
        auto list = std::make_shared<QXImageListViewController>();
        list->setPictureFieldModel(field);
        root->presentViewController(list, false);
        run();
        list->beginDeleting();
        window->layoutNow();
        auto cell = std::dynamic_pointer_cast<QXImageFieldTableViewCell>(tableView(*list)->cellForRow(IndexPath(0, 0)));
        EXPECT_TRUE(cell);
        if (!cell)
            return list;
        auto& thumbnail = cell->imageViewsArray().at(1);
        Rect frame = thumbnail->convertRectTo(thumbnail->bounds(), nullptr);
        window->tap(Point(frame.midX(), frame.midY()));
        run(0.5);
        EXPECT_EQ(list->actionButton()->currentTitle(), "删除(1)");
        list->actionButtonClicked();
        run();
        tapAlertButton(1);
        return list;
    }

    // Whether a camera screen stands anywhere over the root.
    bool cameraShown() const
    {
        for (auto shown = root->presentedViewController(); shown; shown = shown->presentedViewController()) {
            if (std::dynamic_pointer_cast<CameraPickerViewController>(shown))
                return true;
        }
        return false;
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> root;
    std::shared_ptr<PictureTestSession> pictureSession;
    std::filesystem::path album;
    std::shared_ptr<QXFormFieldCellModel> field;
};

} // namespace

TEST_F(PictureScreensTest, StripKeepsTwoPagesRecyclesThemAndShowsTheNeighbourOfADeletedPicture)
{
    auto source = std::make_shared<StripSource>();
    source->items = { 0, 1, 2, 3, 4 };
    auto strip = std::make_shared<QXPhotoAlbumView>();
    strip->setFrame(Rect(Point(0, 0), screen()));
    window->addSubview(strip);
    strip->setDataSource(source);
    strip->setDelegate(source);
    EXPECT_TRUE(source->shown.empty()) << "the data source came before the delegate";
    EXPECT_EQ(source->visibleItems(*strip), (std::vector<int> { 0, 1 }));

    // The position label counts from 1 while the delegate hears 0-based columns.
    strip->scrollViewWillBeginDragging(*strip->scrollView());
    EXPECT_EQ(strip->prosessLabel()->text(), "1/5");

    strip->reloadDataAtIndex(4);
    EXPECT_EQ(source->shown, (std::vector<long> { 4 }));
    EXPECT_EQ(source->visibleItems(*strip), (std::vector<int> { 4 }));
    EXPECT_DOUBLE_EQ(strip->scrollView()->contentOffset().x, 4 * screen().width);
    EXPECT_EQ(source->made, 2) << "the pages of a reload come from the pool";

    // The last picture deleted: the previous one shows, and nothing of the deleted one stays.
    source->items.pop_back();
    strip->deleteCurrentView();
    EXPECT_EQ(source->shown.back(), 3);
    EXPECT_EQ(source->shows[strip->currentView().get()], 3);
    auto remaining = source->visibleItems(*strip);
    EXPECT_EQ(std::count(remaining.begin(), remaining.end(), 4), 0);
    // Any other: the next one moves into its place.
    strip->reloadDataAtIndex(1);
    source->items.erase(source->items.begin() + 1);
    strip->deleteCurrentView();
    EXPECT_EQ(source->shown.back(), 1);
    EXPECT_EQ(source->shows[strip->currentView().get()], 2);
    auto visible = source->visibleItems(*strip);
    EXPECT_EQ(std::count(visible.begin(), visible.end(), 1), 0);

    // Paging on recycles the page left behind.
    strip->scrollView()->setContentOffset(Point(2 * screen().width, 0));
    EXPECT_EQ(source->visibleItems(*strip), (std::vector<int> { 3 }));
    EXPECT_EQ(strip->currentView()->tag(), 2);

    // No pictures: the strip keeps its content size and place.
    Size size = strip->scrollView()->contentSize();
    Point offset = strip->scrollView()->contentOffset();
    source->items.clear();
    strip->reloadDataAtIndex(0);
    EXPECT_TRUE(strip->visibleListCells().empty());
    EXPECT_EQ(strip->scrollView()->contentSize().width, size.width);
    EXPECT_EQ(strip->scrollView()->contentOffset().x, offset.x);
}

TEST_F(PictureScreensTest, ThumbnailStripScrollsFreelyAndATapReachesTheDelegate)
{
    auto source = std::make_shared<StripSource>();
    source->items = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
    source->width = 55;
    source->thumbnails = true;
    auto strip = std::make_shared<QXPhotoAlbumView>();
    strip->setFrame(Rect(100, 200, screen().width - 120, 50));
    window->addSubview(strip);
    strip->setDataSource(source);
    strip->setDelegate(source);
    strip->setIsShowProgress(false);
    EXPECT_FALSE(strip->prosessLabel());
    EXPECT_FALSE(strip->scrollView()->isPagingEnabled());
    // Columns load until their widths pass one screen width.
    size_t expected = static_cast<size_t>(screen().width / 55) + 1;
    EXPECT_EQ(strip->visibleListCells().size(), std::min<size_t>(expected, 12));

    strip->reloadDataAtIndex(0);
    source->shown.clear();
    window->layoutNow();
    window->tap(Point(100 + 55 + 27, 225));
    run();
    EXPECT_EQ(source->selected, (std::vector<long> { 1 }));
    strip->scrollViewDidEndDecelerating(*strip->scrollView());
    EXPECT_TRUE(source->shown.empty()) << "thumbnails do not report a shown column";
}

TEST_F(PictureScreensTest, DoubleTapZoomsInOnTheTappedPointAndTheNextReturnsToTheWholePicture)
{
    Size size = screen();
    auto page = std::make_shared<QXPhotoAlbumViewCell>(Rect(Point(0, 0), size), "CELL");
    page->setFrame(Rect(Point(0, 0), size));
    page->setIsNeedTapZoom(true);
    window->addSubview(page);
    page->imageView()->setImage(Image::solidColor(Color::whiteColor(), size));
    window->layoutNow();

    Point tapped(size.width / 2 + 40, size.height / 2 + 60);
    window->doubleTap(tapped);
    run();
    EXPECT_DOUBLE_EQ(page->scrollView()->zoomScale(), 2.5);
    // The tapped point of the picture is now in the middle of the page.
    Point middle = page->imageView()->convertPointFrom(Point(size.width / 2, size.height / 2), page.get());
    EXPECT_NEAR(middle.x, tapped.x, 1);
    EXPECT_NEAR(middle.y, tapped.y, 1);

    window->doubleTap(tapped);
    run();
    EXPECT_DOUBLE_EQ(page->scrollView()->zoomScale(), 1.0);
}

TEST_F(PictureScreensTest, AutoFitShowsSmallPicturesAtTheirSizeAndFitsLargerOnesByTheirRatio)
{
    double w = 320, h = 480;
    struct Case {
        Size image;
        Rect frame;
    } cases[] = {
        { { 100, 50 }, { (w - 100) / 2, (h - 50) / 2, 100, 50 } }, // smaller: natural size, centred
        { { 160, 480 }, { 80, 0, 160, 480 } }, // exactly as tall: fitted to the height
        { { 640, 480 }, { 0, (h - 240) / 2, 320, 240 } }, // wider: fitted to the width
    };
    for (auto& test : cases) {
        SCOPED_TRACE(test.image.width);
        auto view = std::make_shared<QXImageViewAutoFitImageSize>(Rect(0, 0, w, h));
        view->setImage(Image::solidColor(Color::blackColor(), test.image));
        EXPECT_EQ(view->frame(), test.frame);
    }
}

TEST_F(PictureScreensTest, UploadScreenKeepsFailedPhotosForAnotherTryAndSaysHowManyFailed)
{
    for (int i = 1; i <= 3; ++i)
        writePhoto("photo" + std::to_string(i) + ".jpg", 160, i / 4.0);
    int doneNotices = 0;
    auto token = NotificationCenter::defaultCenter().addObserver("uploadImageDone", [&](const Notification&) { ++doneNotices; });
    auto upload = pickPhotos({ 0, 1, 2 });
    ASSERT_EQ(upload->uploadImageViewsArray().size(), 3u);
    EXPECT_EQ(upload->addImageButton()->currentTitle(), "继续添加3/9");
    EXPECT_EQ(upload->imageDataSize(), 1) << "the middle size unless the user chooses";
    EXPECT_TRUE(upload->checkBox(1)->isChecked());
    EXPECT_EQ(upload->title(), std::string("添加 ") + fieldName);

    // The first post is refused with HTTP 500; the other two arrive.
    server.setFault(devserver::FaultKind::ServerError, { "UploadFormAttachment", 1 });
    upload->uploadImage();
    ASSERT_TRUE(waitFor([&] { return !upload->isUploading(); }, 120));
    run(3);
    EXPECT_TRUE(field->formInstanceId().stringValue().rfind("temp_", 0) == 0) << field->formInstanceId().description();
    auto titles = alertTitles();
    EXPECT_NE(std::find(titles.begin(), titles.end(), "第 1 张 (photo1.jpg) 上传失败"), titles.end());
    EXPECT_NE(std::find(titles.begin(), titles.end(), "1 张照片上传失败"), titles.end());
    EXPECT_EQ(root->presentedViewController(), upload) << "the screen stays with the failed photo";
    ASSERT_EQ(upload->uploadImageViewsArray().size(), 1u);
    EXPECT_EQ(upload->uploadImageViewsArray().front()->imageName(), "photo1.jpg");
    EXPECT_EQ(upload->localImages().size(), 1u);
    EXPECT_EQ(upload->addImageButton()->currentTitle(), "继续添加1/9");
    EXPECT_EQ(field->attachmentRecords().size(), 2u) << "the field holds what arrived";
    EXPECT_EQ(doneNotices, 1);
    dismissAlerts();

    // Another try sends the photo that failed, and only that one.
    server.clearRequests();
    upload->uploadImage();
    ASSERT_TRUE(waitFor([&] { return !upload->isUploading(); }, 120));
    run(3);
    ASSERT_FALSE(root->presentedViewController()) << "the screen closes after a batch without failures";
    auto posts = server.requestsForAction("UploadFormAttachment");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].files.at(0).fileName, "photo1.jpg");
    EXPECT_EQ(field->attachmentRecords().size(), 3u);
    EXPECT_EQ(doneNotices, 2);
    NotificationCenter::defaultCenter().removeObserver(token);
}

// A camera shot reaches the upload screen and the server although the album could not keep a copy of
// it (its folder gone): the shot is kept in the app's caches instead, and nothing is said of the
// album. (The shot was lost, with "照片保存失败" and an English detail.)
TEST_F(PictureScreensTest, ACameraShotTheAlbumCouldNotKeepIsUploadedAllTheSame)
{
    writePhoto("seen.jpg", 64, 0.5);
    auto lens = std::filesystem::temp_directory_path() / ("qx-picture-camera-" + std::to_string(::getpid()) + ".jpg");
    std::filesystem::copy_file(album / "seen.jpg", lens, std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(CameraDevice::shared().setSource(lens.string()));
    struct CameraTakenAway {
        std::filesystem::path lens;
        ~CameraTakenAway()
        {
            CameraDevice::shared().setSource({});
            std::filesystem::remove(lens);
        }
    } takenAway { lens };
    auto upload = std::make_shared<QXUploadImageViewController>();
    upload->setPictureFieldModel(field);
    upload->setOpenType("camera");
    root->presentViewController(upload, false);
    run();
    auto camera = std::dynamic_pointer_cast<CameraPickerViewController>(upload->presentedViewController());
    ASSERT_TRUE(camera);
    std::filesystem::remove_all(album);
    BitmapContext bitmap({ 200, 150 }, 1, true);
    for (int y = 0; y < 150; y += 10)
        for (int x = 0; x < 200; x += 10)
            bitmap.context().fillRect({ double(x), double(y), 10, 10 }, Color(x / 200.0, y / 150.0, 0.4));
    upload->didTakePhoto(bitmap.makeImage());
    run();
    EXPECT_TRUE(AlertView::visibleAlerts().empty()) << alertTitles().front();
    EXPECT_FALSE(upload->presentedViewController()) << "the camera closes";
    ASSERT_EQ(upload->localImages().size(), 1u);
    ASSERT_EQ(upload->uploadImageViewsArray().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(album)) << "the album was not made again";
    window->layoutNow();
    std::filesystem::create_directories("snapshots");
    EXPECT_TRUE(Renderer::writeSnapshot(*window, "snapshots/upload-camera-shot-without-album.png"));

    upload->uploadImage();
    ASSERT_TRUE(waitFor([&] { return !upload->isUploading(); }, 120));
    run(3);
    EXPECT_FALSE(root->presentedViewController()) << "the screen closes after the upload";
    ASSERT_EQ(server.requestsForAction("UploadFormAttachment").size(), 1u);
    EXPECT_EQ(field->attachmentRecords().size(), 1u);
}

// A device without a camera (the camera stand-in given no pictures, as a desktop started without
// --camera): every way to the camera on these screens says so at once, naming the camera, and no
// camera screen opens. Where the album is offered beside the camera the alert points there and the
// album stays on the sheet; a field that takes camera shots only asks for no place and shows no
// notice first. An upload screen that holds photos stays; one that holds none shows its own
// buttons behind the alert and closes once it is read. (The camera opened on a black screen whose
// shutter did nothing, with no word.)
TEST_F(PictureScreensTest, WithoutACameraEveryWayToTheCameraSaysSoAndOpensNothing)
{
    CameraDevice::shared().setSource({});
    UserDefaults::standardUserDefaults().set("SkipWaterMarkAlert", Value(false));
    writePhoto("kept.jpg", 64, 0.3);
    auto tapCameraOnTheSheet = [&] {
        run();
        EXPECT_TRUE(windowShows("从手机相册选择")) << "the album is offered beside the camera";
        auto camera = window->findViewsWithText("拍照");
        ASSERT_FALSE(camera.empty());
        window->layoutNow();
        window->tapView(*camera.back());
        run();
    };
    struct Case {
        const char* way;
        bool cameraOnly;
        // Takes the way to the camera and answers the screen that stays in front once the alert is
        // read (the root when nothing stays).
        std::function<std::shared_ptr<ViewController>()> open;
        // The photos the upload screen in front holds, when one stays.
        size_t photosKept;
    };
    std::vector<Case> cases {
        { "the image list's sheet", false,
            [&]() -> std::shared_ptr<ViewController> {
                auto list = std::make_shared<QXImageListViewController>();
                list->setPictureFieldModel(field);
                root->presentViewController(list, false);
                run();
                list->actionButtonClicked();
                tapCameraOnTheSheet();
                return list;
            },
            0 },
        { "the image list of a field of camera shots with a watermark", true,
            [&]() -> std::shared_ptr<ViewController> {
                auto list = std::make_shared<QXImageListViewController>();
                list->setPictureFieldModel(field);
                root->presentViewController(list, false);
                run();
                list->actionButtonClicked();
                run();
                return list;
            },
            0 },
        { "an upload screen opened on the camera", false,
            [&]() -> std::shared_ptr<ViewController> {
                auto upload = std::make_shared<QXUploadImageViewController>();
                upload->setPictureFieldModel(field);
                upload->setOpenType("camera");
                root->presentViewController(upload, false);
                run();
                EXPECT_TRUE(upload->addImageButton()) << "the alert stands over the black of a camera that did not open";
                return root;
            },
            0 },
        { "the upload screen's sheet, a photo taken from the album", false,
            [&]() -> std::shared_ptr<ViewController> {
                auto upload = pickPhotos({ 0 });
                upload->addImage();
                tapCameraOnTheSheet();
                return upload;
            },
            1 },
        { "the upload screen of a field of camera shots with a watermark", true,
            [&]() -> std::shared_ptr<ViewController> {
                auto upload = std::make_shared<QXUploadImageViewController>();
                upload->setPictureFieldModel(field);
                upload->setOpenType("camera");
                root->presentViewController(upload, false);
                run();
                return root;
            },
            0 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.way);
        field->setCameraOnly(Value(c.cameraOnly));
        field->setAddWaterMark(Value(c.cameraOnly));
        field->setRealDataSource(Value());
        auto stays = c.open();
        ASSERT_EQ(alertTitles(), std::vector<std::string> { QXCameraCheck::noCameraTitle }) << "no place, no notice, only the camera's word";
        EXPECT_EQ(AlertView::visibleAlerts().back()->message(), c.cameraOnly ? QXCameraCheck::noCameraMessage : QXCameraCheck::noCameraAlbumMessage);
        EXPECT_FALSE(cameraShown());
        if (std::string(c.way) == "an upload screen opened on the camera") {
            window->layoutNow();
            std::filesystem::create_directories("snapshots");
            EXPECT_TRUE(Renderer::writeSnapshot(*window, "snapshots/upload-without-camera.png"));
        }
        tapAlertButton(0);
        run();
        EXPECT_EQ(top(), stays);
        EXPECT_FALSE(cameraShown());
        if (auto upload = std::dynamic_pointer_cast<QXUploadImageViewController>(stays)) {
            EXPECT_EQ(upload->localImages().size(), c.photosKept);
        }
        EXPECT_TRUE(AlertView::visibleAlerts().empty());
        while (root->presentedViewController()) {
            root->dismissViewControllerAnimated(false);
            run();
        }
    }
    field->setCameraOnly(Value());
    field->setAddWaterMark(Value());
}

TEST_F(PictureScreensTest, UploadScreenTotalsTheSizesAndStopsAtNinePhotos)
{
    // Photo files of 2,000,000 and 50,000 bytes: a picture followed by padding.
    writePhoto("a.jpg", 64, 0.2);
    writePhoto("b.jpg", 64, 0.6);
    for (auto [name, bytes] : { std::pair { "a.jpg", 2000000 }, std::pair { "b.jpg", 50000 } }) {
        auto path = album / name;
        auto have = std::filesystem::file_size(path);
        std::ofstream(path, std::ios::app | std::ios::binary) << std::string(bytes - have, '\0');
    }
    auto upload = pickPhotos({ 0, 1 });
    ASSERT_EQ(upload->uploadImageViewsArray().size(), 2u);
    EXPECT_EQ(upload->checkBox(2)->title(), "大图(1.96MB)");
    EXPECT_EQ(upload->checkBox(1)->title(), "中图(848.83KB)");
    EXPECT_EQ(upload->checkBox(0)->title(), "小图(148.83KB)");
    // Deleting a photo takes its sizes off.
    upload->uploadImageViewsArray().back()->deleteImage();
    run();
    EXPECT_EQ(upload->checkBox(0)->title(), "小图(100.00KB)");
    EXPECT_EQ(upload->addImageButton()->currentTitle(), "继续添加1/9");

    // Choosing a size checks that box alone.
    upload->sizeTypeChange(*upload->checkBox(0));
    EXPECT_EQ(upload->imageDataSize(), 0);
    EXPECT_FALSE(upload->checkBox(1)->isChecked());

    // Nine photos: the add button says so instead of opening anything.
    for (int i = 0; i < 8; ++i)
        upload->addNewImageWithAsset(PhotoAlbum::shared().assets().back());
    upload->refreshUploadImageWindow();
    EXPECT_EQ(upload->addImageButton()->currentTitle(), "继续添加9/9");
    upload->addImage();
    run();
    auto titles = alertTitles();
    EXPECT_NE(std::find(titles.begin(), titles.end(), "对不起！每次最多只能上传 9 张照片。"), titles.end());
    EXPECT_FALSE(upload->presentedViewController());
}

TEST_F(PictureScreensTest, BrowserDeletesThePictureOnTheServerShowsItsNeighbourAndClosesAfterTheLast)
{
    uploadThreePhotos();
    auto browser = std::make_shared<QXImageBrowseViewController>();
    browser->setDataSourceArray(field->value());
    browser->setAttachments(field->attachmentRecords());
    browser->setFirstIndex(2);
    root->presentViewController(browser, false);
    run();
    EXPECT_EQ(browser->title(), "photo3.jpg");
    EXPECT_EQ(browser->captionLabel()->text(), std::string("共 3 张 ") + fieldName);
    EXPECT_TRUE(windowShows("查看全部 >"));
    EXPECT_TRUE(browser->barsHidden());
    EXPECT_FALSE(browser->deleteButton());

    // A tap on an editable field's picture brings the bars with the delete button.
    window->layoutNow();
    window->tap(Point(screen().width / 2, screen().height / 2));
    run();
    EXPECT_FALSE(browser->barsHidden());
    ASSERT_TRUE(browser->deleteButton());
    EXPECT_EQ(browser->deleteButton()->superview(), browser->actionsBar());

    auto deleteOnScreen = [&] {
        std::string id = browser->currentAttachmentsModel()->remoteFileName().stringValue();
        server.clearRequests();
        browser->deleteAction();
        run();
        auto sheets = PopupView::visiblePopups();
        ASSERT_FALSE(sheets.empty());
        auto sheet = std::dynamic_pointer_cast<ActionSheet>(sheets.back());
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->title(), "要删除这张图片吗？");
        window->layoutNow();
        window->tapView(*sheet->buttonAtIndex(sheet->destructiveButtonIndex()));
        run(3);
        auto deletes = server.requestsForAction("deleteFileAttatchments");
        ASSERT_EQ(deletes.size(), 1u);
        EXPECT_EQ(deletes[0].field("ids"), id);
        EXPECT_EQ(deletes[0].field("formTplId"), formId);
    };
    // The last of three: the previous picture shows and the count drops with the field's value.
    deleteOnScreen();
    EXPECT_EQ(browser->title(), "photo2.jpg");
    EXPECT_EQ(browser->captionLabel()->text(), std::string("共 2 张 ") + fieldName);
    EXPECT_EQ(field->value().count(), 2u);
    EXPECT_EQ(root->presentedViewController(), browser);
    // Then the two others; the browser closes with the last.
    deleteOnScreen();
    EXPECT_EQ(browser->title(), "photo1.jpg");
    deleteOnScreen();
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_EQ(field->value().count(), 0u);
}

TEST_F(PictureScreensTest, BrowserOfAReadOnlyFieldClosesOnATapAndOffersNoDeletion)
{
    field->setValue(Value::array({ Value::dictionary({ { "Id", "f-1" }, { "FileName", "one.jpg" } }),
        Value::dictionary({ { "Id", "f-2" }, { "FileName", "two.jpg" } }) }));
    field->setIsEnable(false);
    auto browser = std::make_shared<QXImageBrowseViewController>();
    browser->setAttachments(field->attachmentRecords());
    browser->setImageBrowseType(QXImageBrowseType::FieldImageList);
    qx::StatusBar::shared().setHidden(false);
    root->presentViewController(browser, false);
    run();
    EXPECT_TRUE(qx::StatusBar::shared().isHidden()) << "the picture takes the whole screen";
    EXPECT_FALSE(windowShows("查看全部 >")) << "the image list opened this browser";
    EXPECT_EQ(browser->captionLabel()->text(), std::string("共 2 张 ") + fieldName);
    window->layoutNow();
    window->tap(Point(screen().width / 2, screen().height / 2));
    run();
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_FALSE(browser->deleteButton());
    EXPECT_FALSE(qx::StatusBar::shared().isHidden()) << "the status bar comes back with the first tap";
}

TEST_F(PictureScreensTest, ImageListCutsRowsOfFourAndDeletesTheMarkedPicturesOnTheServer)
{
    Value pictures = Value::array();
    for (int i = 1; i <= 9; ++i)
        pictures.append(Value::dictionary({ { "Id", "f-" + std::to_string(i) }, { "FileName", std::to_string(i) + ".jpg" } }));
    field->setValue(pictures);
    field->setFormInstanceId(Value("inst-9"));
    auto list = std::make_shared<QXImageListViewController>();
    list->setPictureFieldModel(field);
    root->presentViewController(list, false);
    run();
    ASSERT_EQ(list->rows().size(), 3u);
    EXPECT_EQ(list->rows()[2].size(), 1u);
    EXPECT_EQ(list->title(), fieldName);
    ASSERT_TRUE(list->trashButton());

    // The trash button twice: in and out of delete mode, every mark cleared.
    list->beginDeleting();
    EXPECT_TRUE(list->isDeleting());
    EXPECT_EQ(list->actionButton()->currentTitle(), "删除");
    EXPECT_FALSE(list->cancelButton()->isHidden());
    list->beginDeleting();
    EXPECT_FALSE(list->isDeleting());
    EXPECT_TRUE(list->cancelButton()->isHidden());

    // Marks by taps on the thumbnails, in the order tapped.
    list->beginDeleting();
    window->layoutNow();
    auto table = tableView(*list);
    ASSERT_TRUE(table);
    auto tapPicture = [&](long row, size_t column) {
        auto cell = std::dynamic_pointer_cast<QXImageFieldTableViewCell>(table->cellForRow(IndexPath(row, 0)));
        ASSERT_TRUE(cell);
        EXPECT_TRUE(cell->isEditing());
        auto& thumbnail = cell->imageViewsArray().at(column);
        Rect frame = thumbnail->convertRectTo(thumbnail->bounds(), nullptr);
        window->tap(Point(frame.midX(), frame.midY()));
        run(0.5);
    };
    tapPicture(1, 2);
    tapPicture(0, 0);
    tapPicture(2, 0);
    EXPECT_EQ(list->actionButton()->currentTitle(), "删除(3)");
    tapPicture(2, 0);
    EXPECT_EQ(list->actionButton()->currentTitle(), "删除(2)");

    server.clearRequests();
    list->actionButtonClicked();
    run();
    ASSERT_FALSE(AlertView::visibleAlerts().empty());
    EXPECT_EQ(AlertView::visibleAlerts().back()->message(), "确定删除这2张图片吗？删除之后不可恢复哦！");
    tapAlertButton(1);
    run(2);
    auto deletes = server.requestsForAction("deleteFileAttatchments");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].field("ids"), "f-7|f-1");
    EXPECT_EQ(deletes[0].field("formTplId"), formId);
}

TEST_F(PictureScreensTest, ImageListOfAReadOnlyFieldShowsTheGridAlone)
{
    field->setValue(Value::array({ Value::dictionary({ { "Id", "f-1" }, { "FileName", "one.jpg" } }) }));
    field->setIsEnable(false);
    auto list = std::make_shared<QXImageListViewController>();
    list->setPictureFieldModel(field);
    root->presentViewController(list, false);
    run();
    EXPECT_FALSE(list->trashButton());
    EXPECT_FALSE(windowShows("取消"));
    EXPECT_EQ(list->rows().size(), 1u);
}

// A deletion whose answer is lost after the server deleted the picture, from either screen that
// deletes pictures: the screen reads the field's list again, so the picture leaves the screen and
// the field, and the user reads the sender's unknown-result message alone, with no checkmark. (Both
// screens kept showing the picture the server had deleted.) The browser's deletion the server
// answers leaves the other pictures in the field. (Deleting a picture before the last also took the
// next one out of the field, whose value is the browser's list.)
TEST_F(PictureScreensTest, DeletingAPictureKeepsTheOthersAndALostAnswerReadsTheListAgainWithOneMessage)
{
    struct Case {
        std::string screen;
        bool answerLost;
        // Opens the screen over the field's three pictures and deletes the second one.
        std::function<std::shared_ptr<ViewController>()> deleteSecond;
        // The names of the pictures the screen shows.
        std::function<std::vector<std::string>(ViewController&)> shownNames;
    };
    auto namesOf = [](const std::vector<std::shared_ptr<QXAttachmentsModel>>& records) {
        std::vector<std::string> names;
        for (auto& record : records)
            names.push_back(record->fileName().stringValue());
        return names;
    };
    auto deleteInBrowser = [&]() -> std::shared_ptr<ViewController> { return deleteSecondInBrowser(); };
    auto browserNames = [&](ViewController& screen) { return namesOf(static_cast<QXImageBrowseViewController&>(screen).attachments()); };
    std::vector<Case> cases {
        { "browser", true, deleteInBrowser, browserNames },
        { "image list", true,
            [&]() -> std::shared_ptr<ViewController> { return deleteSecondInImageList(); },
            [&](ViewController& screen) {
                std::vector<std::string> names;
                for (auto& row : static_cast<QXImageListViewController&>(screen).rows())
                    for (auto& name : namesOf(row))
                        names.push_back(name);
                return names;
            } },
        { "browser, answered", false, deleteInBrowser, browserNames },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.screen);
        uploadThreePhotos();
        std::string second = field->attachmentRecords().at(1)->remoteFileName().stringValue();
        server.clearRequests();
        if (c.answerLost)
            server.setFault(devserver::FaultKind::DropAfterStoring, devserver::FaultRule { "deleteFileAttatchments", 1, {} });
        shown = {};
        auto screenShown = c.deleteSecond();
        ASSERT_TRUE(waitFor([&] { return !server.requestsForAction("deleteFileAttatchments").empty(); }, 120));
        EXPECT_EQ(server.requestsForAction("deleteFileAttatchments").front().field("ids"), second);
        ASSERT_TRUE(waitFor([&] { return c.shownNames(*screenShown).size() == 2; }, 120)) << "the list was not read again";
        settle();
        EXPECT_EQ(windowShows("删除成功！"), !c.answerLost) << "a lost answer is no success";
        run(3);

        EXPECT_EQ(c.shownNames(*screenShown), (std::vector<std::string> { "photo1.jpg", "photo3.jpg" }));
        EXPECT_EQ(namesOf(field->attachmentRecords()), (std::vector<std::string> { "photo1.jpg", "photo3.jpg" }));
        EXPECT_EQ(shown.alerts, c.answerLost ? std::vector<std::string> { QXInternetConnecter::unknownOutcomeTitle } : std::vector<std::string> {});
        EXPECT_TRUE(AlertView::visibleAlerts().empty()) << "the screen added an alert of its own";
        EXPECT_EQ(root->presentedViewController(), screenShown);
        if (auto browser = std::dynamic_pointer_cast<QXImageBrowseViewController>(screenShown)) {
            EXPECT_EQ(browser->title(), "photo3.jpg");
            EXPECT_EQ(browser->captionLabel()->text(), std::string("共 2 张 ") + fieldName);
        }
        if (auto list = std::dynamic_pointer_cast<QXImageListViewController>(screenShown)) {
            EXPECT_FALSE(list->isDeleting());
            EXPECT_TRUE(list->selectedImagesArray().empty());
        }
        window->layoutNow();
        std::filesystem::create_directories("snapshots");
        std::string name = c.screen == "image list" ? "image-list" : "browser";
        if (c.answerLost) {
            EXPECT_TRUE(Renderer::writeSnapshot(*window, "snapshots/picture-" + name + "-lost-delete.png"));
        }

        root->dismissViewControllerAnimated(false);
        run();
        // The next case starts from a field whose pictures the server deleted.
        field->setValue(Value::array());
        field->setFormInstanceId(Value());
    }
}

// A deletion whose answer is lost, on a screen closed while the field's list is read again: the
// field takes the list all the same, as the server holds it, and so the form in front is asked to
// show it anew, as the image list's field does. (The image browser's callback did nothing once it
// had closed, so the field kept the picture the server had deleted until the form was read again.)
TEST_F(PictureScreensTest, AFieldTakesTheListReadAgainAfterALostDeletionThoughItsScreenHasClosed)
{
    struct Case {
        const char* screen;
        std::function<std::shared_ptr<ViewController>()> deleteSecond;
    } cases[] = {
        { "browser", [&]() -> std::shared_ptr<ViewController> { return deleteSecondInBrowser(); } },
        { "image list", [&]() -> std::shared_ptr<ViewController> { return deleteSecondInImageList(); } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.screen);
        uploadThreePhotos();
        server.clearRequests();
        server.setFault(devserver::FaultKind::DropAfterStoring, devserver::FaultRule { "deleteFileAttatchments", 1, {} });
        server.setFault(devserver::FaultKind::Delay, devserver::FaultRule { "getFileAttachments", -1, std::chrono::minutes(10) });
        shown = {};
        // The list read again stays on its way until the test lets it go.
        answersHeldBack = 1;
        std::weak_ptr<ViewController> closed = c.deleteSecond();
        ASSERT_TRUE(waitFor([&] { return !server.requestsForAction("getFileAttachments").empty(); }, 120)) << "the list was not read again";
        // The user closes the screen while the server holds the list back.
        root->dismissViewControllerAnimated(false);
        run();
        EXPECT_TRUE(closed.expired()) << "the screen outlived its closing";
        EXPECT_EQ(field->attachmentRecords().size(), 3u) << "the list is still on its way";

        int reloads = 0;
        auto counted = NotificationCenter::defaultCenter().subscribe(QXFormNotifications::reloadTableView, [&](const Notification&) { ++reloads; });
        server.clearFault(devserver::FaultKind::Delay);
        server.releaseHeldAnswers();
        answersHeldBack = 0;
        ASSERT_TRUE(waitFor([&] { return field->attachmentRecords().size() == 2; }, 120)) << "the field kept the picture the server deleted";
        run();
        std::vector<std::string> names;
        for (auto& record : field->attachmentRecords())
            names.push_back(record->fileName().stringValue());
        EXPECT_EQ(names, (std::vector<std::string> { "photo1.jpg", "photo3.jpg" }));
        EXPECT_EQ(field->value().count(), 2u);
        EXPECT_GE(reloads, 1) << "the form in front was not asked to show the field anew";
        EXPECT_EQ(shown.alerts, std::vector<std::string> { QXInternetConnecter::unknownOutcomeTitle });
        EXPECT_TRUE(AlertView::visibleAlerts().empty());

        // The next case starts from a field whose pictures the server deleted.
        field->setValue(Value::array());
        field->setFormInstanceId(Value());
    }
}
