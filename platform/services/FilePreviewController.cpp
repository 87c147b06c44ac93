/*
 * Builds a preview when the view loads: the file's extension picks a kind, and the matching show
 * method tries to fill the area below the bar. Each show method answers whether it put a view on
 * screen; on false, or when no file is there, a message takes its place. The bar is built last,
 * whatever the outcome, so the preview can be closed and an existing file handed on. PDF pages
 * come from a separately loaded module, which calls back once per drawn page, and the callback
 * stacks the pages in a scroll view.
 */
#include "platform/services/FilePreviewController.h"

#include "platform/base/FileSystem.h"
#include "platform/base/Log.h"
#include "platform/base/TextEncoding.h"
#include "platform/gfx/Image.h"
#include "platform/services/FileOpener.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebPageBundle.h"
#include "platform/web/WebRequest.h"
#include "platform/web/WebView.h"

#include "platform/runtime/SharedModule.h"
#include "platform/services/PdfPagesModule.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace qx {

namespace {

// Answers the last extension with its dot: "Photo.JPG" gives ".jpg", "a.tar.gz" gives ".gz", and a
// name without an extension gives an empty string.
std::string lowerExtension(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    // Taking unsigned char matters: std::tolower is undefined for negative values, which bytes of
    // a non-ASCII name would have where char is signed.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// A drawn page as an image: the module's rows are 32-bit ARGB in the machine's order, as Cairo
// keeps its images; a page is opaque, so nothing needs premultiplying.
Image imageFromPage(const unsigned char* source, int width, int height, int bytesPerRow)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo reports failure through the surface's status, not a null pointer, and even a failed
    // surface is released. The null image tells the caller to leave the page out.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return {};
    }
    // Cairo requires a flush before its pixels are touched directly, and the mark_dirty below once
    // they have changed.
    cairo_surface_flush(surface);
    unsigned char* target = cairo_image_surface_get_data(surface);
    int targetStride = cairo_image_surface_get_stride(surface);
    // Copied row by row because the two strides may differ: both can pad a row beyond its width *
    // 4 bytes of pixels, and one large copy would then skew the picture.
    for (int row = 0; row < height; ++row)
        std::memcpy(target + static_cast<ptrdiff_t>(row) * targetStride, source + static_cast<ptrdiff_t>(row) * bytesPerRow, static_cast<size_t>(width) * 4);
    cairo_surface_mark_dirty(surface);
    // The 2.0 goes with the pixels per point that showPDF asks the module for; change the two
    // together.
    Image image = Image::fromPlatformSurface(surface, 2.0);
    cairo_surface_destroy(surface);
    return image;
}

} // namespace

FilePreviewController::FilePreviewController(std::string path)
    : m_path(std::move(path))
{
}

FilePreviewController::~FilePreviewController() = default;

// Judges by the name alone and never opens the file, so a wrongly named file gets a kind here and
// fails later in its show method.
FilePreviewController::Kind FilePreviewController::kindForPath(const std::string& path)
{
    std::string extension = lowerExtension(path);
    for (const char* image : { ".png", ".jpg", ".jpeg", ".gif", ".bmp", ".svg" }) {
        if (extension == image)
            return Kind::Image;
    }
    for (const char* text : { ".txt", ".text", ".log", ".csv", ".json", ".xml", ".md", ".ini" }) {
        if (extension == text)
            return Kind::Text;
    }
    if (extension == ".pdf")
        return Kind::PDF;
    if (extension == ".html" || extension == ".htm" || extension == ".xhtml")
        return Kind::Web;
    return Kind::Unsupported;
}

void FilePreviewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::fromWhite(0.94));
    Rect bounds = view()->bounds();
    // The area is what the bar leaves: a view of 320 by 568 gives 320 by 504, starting at y 64.
    Rect area(0, barHeight, bounds.width(), bounds.height() - barHeight);
    bool shown = false;
    Kind kind = kindForPath(m_path);
    // A directory counts as absent even if its name ends in ".pdf"; openFile makes the same check,
    // so the button is enabled just for what it would accept.
    bool present = FileSystem::exists(m_path) && !FileSystem::isDirectory(m_path);
    if (present) {
        switch (kind) {
        case Kind::Image:
            shown = showImage(area);
            break;
        case Kind::Text:
            shown = showText(area);
            break;
        case Kind::PDF:
            shown = showPDF(area);
            break;
        case Kind::Web:
            shown = showWeb(area);
            break;
        case Kind::Unsupported:
            break;
        }
    }
    // A ".png" that cannot be decoded therefore ends as Unsupported, although kindForPath still
    // says Image.
    m_shownKind = shown ? kind : Kind::Unsupported;
    if (!shown)
        showCannotPreview(area);
    // Added after the content, so the bar lies on top of it. It also creates the button that the
    // next line enables, so this order must stay.
    buildBar();
    m_openElsewhereButton->setEnabled(present);
}

void FilePreviewController::buildBar()
{
    Rect bounds = view()->bounds();
    auto bar = std::make_shared<View>(Rect(0, 0, bounds.width(), barHeight));
    bar->setBackgroundColor(Color::fromWhite(0.98));

    // The controller owns the buttons and the buttons own their actions, so a strong pointer here
    // would form a cycle and keep the controller alive. weak_from_this works only when a
    // shared_ptr owns the controller; otherwise the pointer is empty and the actions do nothing.
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    m_doneButton = std::make_shared<Button>(Rect(5, 20, 60, 44));
    m_doneButton->setTitle("完成");
    m_doneButton->setTitleColor(Color::fromRGB255(0, 122, 255));
    m_doneButton->setTitleColor(Color::lightGrayColor(), ControlStateDisabled);
    m_doneButton->addAction(ControlEventTouchUpInside, [weakSelf](Control&) {
        if (auto self = weakSelf.lock())
            self->dismissViewControllerAnimated(true);
    });
    bar->addSubview(m_doneButton);

    m_openElsewhereButton = std::make_shared<Button>(Rect(bounds.width() - 125, 20, 120, 44));
    m_openElsewhereButton->setTitle(openElsewhereTitle);
    m_openElsewhereButton->setTitleColor(Color::fromRGB255(0, 122, 255));
    m_openElsewhereButton->setTitleColor(Color::lightGrayColor(), ControlStateDisabled);
    m_openElsewhereButton->titleLabel()->setFont(Font::systemFontOfSize(14));
    m_openElsewhereButton->addAction(ControlEventTouchUpInside, [weakSelf](Control&) {
        // Casting an empty pointer gives an empty pointer, so a controller that is gone is skipped
        // here too.
        if (auto self = std::static_pointer_cast<FilePreviewController>(weakSelf.lock()))
            self->openInOtherApplication();
    });
    bar->addSubview(m_openElsewhereButton);

    // The title takes the room between the two buttons, so a long file name is shortened in the
    // middle instead of running under the button on the right.
    double titleX = m_doneButton->frame().maxX() + 5;
    // In a view 320 wide the title starts at 70 and the right button at 195, which leaves 120.
    // Below a width of 200 the difference turns negative, and max keeps it at zero.
    double titleWidth = std::max(0.0, m_openElsewhereButton->frame().x() - 5 - titleX);
    auto title = std::make_shared<Label>(Rect(titleX, 20, titleWidth, 44));
    title->setText(this->title());
    title->setTextAlignment(TextAlignment::Center);
    title->setFont(Font::boldSystemFontOfSize(16));
    title->setLineBreakMode(LineBreakMode::TruncatingMiddle);
    bar->addSubview(title);
    m_titleLabel = title;
    auto line = std::make_shared<View>(Rect(0, barHeight - 0.5, bounds.width(), 0.5));
    line->setBackgroundColor(Color::fromWhite(0.8));
    bar->addSubview(line);
    view()->addSubview(bar);
}

void FilePreviewController::openInOtherApplication()
{
    FileOpener::shared().openFile(m_path);
}

bool FilePreviewController::showImage(const Rect& area)
{
    std::string error;
    Image image = Image::fromFile(m_path, 1.0, &error);
    if (image.isNull()) {
        Log::error("file preview: " + m_path + " is no readable picture: " + error);
        return false;
    }
    m_imageView = std::make_shared<ImageView>(area);
    m_imageView->setContentMode(ContentMode::ScaleAspectFit);
    m_imageView->setImage(image);
    view()->addSubview(m_imageView);
    return true;
}

bool FilePreviewController::showText(const Rect& area)
{
    std::ifstream file(m_path, std::ios::binary);
    if (!file)
        return false;
    // The buffer starts at the full limit and is cut to the bytes really read. A file shorter than
    // the limit sets the stream's fail bit, which is expected here; gcount still holds the right
    // length.
    std::string text(maximumTextBytes, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(file.gcount()));
    m_textView = std::make_shared<TextView>(area);
    m_textView->setEditable(false);
    m_textView->setBackgroundColor(Color::whiteColor());
    m_textView->setText(TextEncoding::decodePlainText(text));
    view()->addSubview(m_textView);
    return true;
}

bool FilePreviewController::showPDF(const Rect& area)
{
    // The module that draws pages is loaded with the first PDF shown.
    static QXPdfDrawPages drawPages = [] {
        // Runs once per process, and the outcome is kept even when it is null, so a module that
        // failed to load is not tried again for the next PDF.
        auto* module = SharedModule::load("qx_pdf");
        return module ? module->function<QXPdfDrawPages>("qx_pdf_draw_pages") : nullptr;
    }();
    if (!drawPages) {
        Log::error("file preview: the PDF pages module cannot be loaded");
        return false;
    }
    // Created before drawing because the callback adds pages to it, but put into the view only
    // once at least one page exists.
    m_pagesView = std::make_shared<ScrollView>(area);
    m_pagesView->setBackgroundColor(Color::fromWhite(0.85));
    // The module's callback is a plain function pointer and cannot capture, so what it needs
    // travels through the context pointer. The struct may live on the stack because the callback
    // is called only while drawPages runs.
    struct Pages {
        FilePreviewController& preview;
        double width;
        double y;
    } pages { *this, area.width() - 20, 10 };
    // Drawn at twice the points a page takes on screen, for a sharp picture on the phone's display.
    int count = drawPages(m_path.c_str(), maximumPages, pages.width, 2.0,
        [](void* context, double boxWidth, double boxHeight, const unsigned char* pixels, int pixelWidth, int pixelHeight, int bytesPerRow) {
            auto& pages = *static_cast<Pages*>(context);
            Image picture = imageFromPage(pixels, pixelWidth, pixelHeight, bytesPerRow);
            if (picture.isNull())
                return;
            // Keeps the page's proportions: at a width of 300, a box of 600 by 800 becomes 400
            // high, and the next page starts at 10 + 400 + 10 = 420. The module skips boxes
            // without a width, so the division is never by zero.
            double height = pages.width * boxHeight / boxWidth;
            auto pageView = std::make_shared<ImageView>(Rect(10, pages.y, pages.width, height));
            pageView->setImage(picture);
            pages.preview.m_pagesView->addSubview(pageView);
            pages.preview.m_pageViews.push_back(pageView);
            pages.y += height + 10;
        },
        &pages);
    if (count < 0)
        Log::error("file preview: " + m_path + " is no readable PDF document");
    // Success is judged by the pages drawn, not by count: a document that opens but yields no
    // picture also gets the message.
    if (m_pageViews.empty()) {
        m_pagesView = nullptr;
        return false;
    }
    // pages.y already includes the gap of 10 below the last page.
    m_pagesView->setContentSize(Size(area.width(), pages.y));
    view()->addSubview(m_pagesView);
    return true;
}

bool FilePreviewController::showWeb(const Rect& area)
{
    m_webView = std::make_shared<WebView>(area);
    m_webView->setScalesPageToFit(true);
    view()->addSubview(m_webView);
    // Made absolute because a file URL needs a full path; a relative one is resolved against the
    // current directory.
    m_webView->loadRequest(WebRequest(WebPageBundle::fileURL(std::filesystem::absolute(m_path).string())));
    return true;
}

void FilePreviewController::showCannotPreview(const Rect& area)
{
    m_messageLabel = std::make_shared<Label>(Rect(20, area.y(), area.width() - 40, area.height()));
    m_messageLabel->setText(cannotPreviewText);
    m_messageLabel->setTextAlignment(TextAlignment::Center);
    m_messageLabel->setTextColor(Color::grayColor());
    m_messageLabel->setFont(Font::systemFontOfSize(16));
    view()->addSubview(m_messageLabel);
}

} // namespace qx
