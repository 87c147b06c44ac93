// The PDF pages module: poppler is linked here only (see PdfPagesModule.h).

#include "platform/services/PdfPagesModule.h"

#include <memory>
#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

extern "C" [[gnu::visibility("default")]] int qx_pdf_draw_pages(const char* path, int maximumPages, double width,
    double pixelsPerPoint, QXPdfPageDrawn drawn, void* context)
{
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path));
    // The load gives a null document for a file it cannot read, while a locked one loads but
    // cannot be drawn without its password.
    if (!document || document->is_locked())
        return -1;
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    int pages = document->pages();
    // The limit applies to page positions, so a skipped page still uses up one of the
    // maximumPages.
    for (int index = 0; index < pages && index < maximumPages; ++index) {
        std::unique_ptr<poppler::page> page(document->create_page(index));
        if (!page)
            continue;
        poppler::rectf box = page->page_rect();
        if (box.width() <= 0 || box.height() <= 0)
            continue;
        // Scales the page to the wanted pixel width: a box 600 points wide, at width 300 and 2
        // pixels per point, gives 72 dpi and so 600 pixels.
        double dpi = 72.0 * pixelsPerPoint * width / box.width();
        poppler::image picture = renderer.render_page(page.get(), dpi, dpi);
        if (!picture.is_valid())
            continue;
        // The pixels belong to picture and go away after this pass, so the callback must copy
        // them.
        drawn(context, box.width(), box.height(), reinterpret_cast<const unsigned char*>(picture.const_data()), picture.width(),
            picture.height(), picture.bytes_per_row());
    }
    return pages;
}
