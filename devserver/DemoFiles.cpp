/*
 * Builds sample files in memory and reduces pictures to JPEG. A marker picks a small file, built
 * from byte-level helpers for ZIP, PDF, GIF and MP4, while larger content is described by its size
 * and computed range by range, so it need not be held whole. Picture reduction decodes PNG or JPEG
 * into a cairo surface, scales it onto a second one and compresses that with TurboJPEG. No state
 * is kept between calls.
 */
#include "devserver/DemoFiles.h"

#include "devserver/HeadPicture.h"

#include <cairo.h>
#include <cstring>
#include <memory>
#include <turbojpeg.h>
#include <vector>
#include <zlib.h>

namespace devserver {

namespace {

// Writes the low byte first, the order ZIP fields use whatever the host's own order; bits above
// the sixteenth are dropped.
void put16(std::string& out, uint32_t value)
{
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

// Low half first, so 0x12345678 goes out as 78 56 34 12.
void put32(std::string& out, uint32_t value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

// A ZIP archive whose entries are stored uncompressed, as any unzip tool reads them.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string archive;
    // The central directory grows beside the archive in the same loop, since it repeats each
    // entry's values and must follow the last entry's content.
    std::string directory;
    for (auto& [name, content] : entries) {
        // The checksum covers the uncompressed content, which here is also what is stored.
        uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
        // Taken before the local header is appended: the directory entry must point at the
        // header's first byte, not at the content.
        uint32_t offset = static_cast<uint32_t>(archive.size());
        archive += "PK\x03\x04";
        put16(archive, 10); // version needed
        put16(archive, 0x0800); // names in UTF-8
        put16(archive, 0); // stored
        put16(archive, 0);
        // The date packs years since 1980, month and day as 7, 4 and 5 bits: 45 * 512 + 1 * 32 + 1
        // = 0x5a21.
        put16(archive, 0x5a21); // 2025-01-01
        put32(archive, crc);
        // Compressed and uncompressed size are the same number because the entry is stored. Both
        // are 32-bit fields, so content must stay below 4 GB.
        put32(archive, static_cast<uint32_t>(content.size()));
        put32(archive, static_cast<uint32_t>(content.size()));
        // The length counts the name's UTF-8 bytes, not its characters; the zero after it says
        // that no extra field stands between name and content.
        put16(archive, static_cast<uint32_t>(name.size()));
        put16(archive, 0);
        archive += name;
        archive += content;

        // From here the fields must agree with the local header above: flags, method, date,
        // checksum, sizes and name. A change to one has to be made in both.
        directory += "PK\x01\x02";
        put16(directory, 20);
        put16(directory, 10);
        put16(directory, 0x0800);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0x5a21);
        put32(directory, crc);
        put32(directory, static_cast<uint32_t>(content.size()));
        put32(directory, static_cast<uint32_t>(content.size()));
        put16(directory, static_cast<uint32_t>(name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory += name;
    }
    // Must be read before the directory is appended, as the end record gives where the directory
    // starts.
    uint32_t directoryOffset = static_cast<uint32_t>(archive.size());
    archive += directory;
    archive += "PK\x05\x06";
    put16(archive, 0);
    put16(archive, 0);
    // The entry count is written twice, for this disk and for the whole archive, which are equal
    // in an archive of one disk.
    put16(archive, static_cast<uint32_t>(entries.size()));
    put16(archive, static_cast<uint32_t>(entries.size()));
    put32(archive, static_cast<uint32_t>(directory.size()));
    put32(archive, directoryOffset);
    put16(archive, 0);
    return archive;
}

// Part names here begin with a slash, added before `part`, so callers pass "word/document.xml"
// without one. Both arguments go into the XML unescaped and must hold no markup characters.
std::string contentTypes(const std::string& part, const std::string& type)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/"
        + part + "\" ContentType=\"" + type + "\"/></Types>";
}

// The target is relative to the package root, so it is the same string that names the part's ZIP
// entry.
std::string rootRelationships(const std::string& part)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\""
        + part + "\"/></Relationships>";
}

std::string demonstrationPdf()
{
    // The font name /F1 must match the resource name that pdf() gives each page. The text starts
    // 72 points from the left and 72 below the top of a page 792 high.
    return DemoFiles::pdf({ "BT /F1 18 Tf 72 720 Td (QXBPM demonstration document) Tj ET" });
}

std::string gif()
{
    // A 1 by 1 picture of one colour.
    static const unsigned char bytes[] = { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0x1f, 0x6f, 0xb4, 0xff, 0xff, 0xff, 0x21, 0xf9, 4, 0, 0, 0,
        0, 0, 0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3b };
    // The length is passed explicitly because the picture contains zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// The size is big-endian, unlike the ZIP fields, and includes its own four bytes and the type's
// four: 32 bytes of content give 40, written 00 00 00 28. The type must be exactly four
// characters, or the size would be wrong.
std::string box(const char* type, const std::string& content)
{
    std::string out;
    uint32_t size = static_cast<uint32_t>(content.size() + 8);
    out += static_cast<char>(size >> 24);
    out += static_cast<char>((size >> 16) & 0xff);
    out += static_cast<char>((size >> 8) & 0xff);
    out += static_cast<char>(size & 0xff);
    out += type;
    out += content;
    return out;
}

std::string mp4()
{
    // The middle piece needs its length of 4, since it begins with zero bytes. The content is 4 +
    // 4 + 12 = 20 bytes, making a box of 28.
    std::string brand = std::string("isom") + std::string("\0\0\x02\0", 4) + "isomiso2mp41";
    return box("ftyp", brand) + box("free", std::string(32, '\0')) + box("mdat", std::string(1024, '\x55'));
}

struct DemoSurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

// Borrows the bytes, which must outlive the decoding, and remembers how far cairo has read.
struct PngReader {
    const std::string* bytes;
    size_t position { 0 };
};

cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length)
{
    auto& reader = *static_cast<PngReader*>(closure);
    // Cairo expects the full length or an error, so a truncated picture fails here instead of
    // being read past its end.
    if (reader.position + length > reader.bytes->size())
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, reader.bytes->data() + reader.position, length);
    reader.position += length;
    return CAIRO_STATUS_SUCCESS;
}

// Tells PNG by its eight-byte signature and tries anything else as JPEG. The result is null when
// the bytes cannot be decoded.
std::unique_ptr<cairo_surface_t, DemoSurfaceDeleter> decodePicture(const std::string& bytes)
{
    if (bytes.size() > 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
        PngReader reader { &bytes };
        std::unique_ptr<cairo_surface_t, DemoSurfaceDeleter> surface(cairo_image_surface_create_from_png_stream(readPng, &reader));
        // Cairo reports failure through a surface in an error state, not a null pointer, so the
        // status has to be asked.
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
            return nullptr;
        return surface;
    }
    tjhandle decoder = tjInitDecompress();
    if (!decoder)
        return nullptr;
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    std::unique_ptr<cairo_surface_t, DemoSurfaceDeleter> surface;
    auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // TurboJPEG returns zero for success. The dimensions are checked before the surface is
    // allocated, which bounds it to 8192 * 8192 * 4 bytes, or 256 MB.
    if (!tjDecompressHeader3(decoder, data, bytes.size(), &width, &height, &subsampling, &colorspace) && width > 0 && height > 0 && width <= 8192
        && height <= 8192) {
        surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
        cairo_surface_flush(surface.get());
        // Decodes straight into cairo's pixels, hence the flush before and the mark as dirty
        // after. BGRX is how RGB24 lies in memory on a little-endian machine, and the stride is
        // cairo's own.
        if (tjDecompress2(decoder, data, bytes.size(), cairo_image_surface_get_data(surface.get()), width, cairo_image_surface_get_stride(surface.get()),
                height, TJPF_BGRX, 0))
            surface = nullptr;
        else
            cairo_surface_mark_dirty(surface.get());
    }
    tjDestroy(decoder);
    return surface;
}

} // namespace

std::optional<std::string> DemoFiles::small(const std::string& marker)
{
    // The prefix is ten characters long, so "generated:pdf" gives "pdf". A marker without it gives
    // an empty kind, which matches no case and ends in nullopt.
    std::string kind = marker.rfind("generated:", 0) == 0 ? marker.substr(10) : std::string();
    if (kind == "pdf")
        return demonstrationPdf();
    if (kind == "docx") {
        // The main part's name appears in the content types, the relationship and the entry
        // itself; the three must agree for the document to be found.
        return zipOf({ { "[Content_Types].xml", contentTypes("word/document.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml") },
            { "_rels/.rels", rootRelationships("word/document.xml") },
            { "word/document.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                "<w:body><w:p><w:r><w:t>合同草案</w:t></w:r></w:p></w:body></w:document>" } });
    }
    if (kind == "xlsx") {
        return zipOf({ { "[Content_Types].xml", contentTypes("xl/workbook.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml") },
            { "_rels/.rels", rootRelationships("xl/workbook.xml") },
            { "xl/workbook.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                "<sheets><sheet name=\"销售\" sheetId=\"1\"/></sheets></workbook>" } });
    }
    if (kind == "pptx") {
        return zipOf({ { "[Content_Types].xml", contentTypes("ppt/presentation.xml", "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml") },
            { "_rels/.rels", rootRelationships("ppt/presentation.xml") },
            { "ppt/presentation.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<p:presentation xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"/>" } });
    }
    if (kind == "zip")
        return zipOf({ { "说明.txt", "QXBPM 演示压缩包。\n" }, { "data/values.csv", "月份,金额\n1,100\n2,200\n" } });
    if (kind == "jpg")
        return HeadPicture::jpeg(2);
    if (kind == "gif")
        return gif();
    if (kind == "mp4")
        return mp4();
    return std::nullopt;
}

std::optional<uint64_t> DemoFiles::computedSize(const std::string& marker)
{
    if (marker == largeFileMarker)
        return largeFileSize;
    if (marker == mediumFileMarker)
        return mediumFileSize;
    return std::nullopt;
}

// The bytes depend on the offset alone, so ranges fetched in any order or size fit together. No
// size is checked here: the caller keeps the range within the file and supplies room for `count`
// bytes.
void DemoFiles::largeFileBytes(uint64_t offset, char* out, size_t count)
{
    // Each 8-byte block is a mix of its index (splitmix64), so any range is computed on its own.
    auto block = [](uint64_t index) {
        uint64_t z = index + 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    };
    for (size_t i = 0; i < count;) {
        uint64_t position = offset + i;
        uint64_t value = block(position / 8);
        size_t within = position % 8;
        // Stops at the block's end or the range's. For offset 13 and count 10, the first round
        // takes 3 bytes from byte 5 of block 1, the second 7 from the start of block 2.
        size_t take = std::min<size_t>(8 - within, count - i);
        for (size_t k = 0; k < take; ++k)
            out[i + k] = static_cast<char>((value >> (8 * (within + k))) & 0xff);
        i += take;
    }
}

// Gives nullopt for a width outside 1 to 4096, or when decoding or encoding fails. A width above
// the source's is accepted and enlarges the picture.
std::optional<std::string> DemoFiles::reducedJpeg(const std::string& picture, int width)
{
    if (width <= 0 || width > 4096)
        return std::nullopt;
    auto source = decodePicture(picture);
    if (!source)
        return std::nullopt;
    int sourceWidth = cairo_image_surface_get_width(source.get());
    int sourceHeight = cairo_image_surface_get_height(source.get());
    // Keeps the proportions, rounded to the nearest pixel: 1000 by 333 at width 200 gives 66.6, so
    // 67. A very flat picture would round to 0, hence the minimum of 1.
    int height = std::max(1, static_cast<int>(static_cast<double>(sourceHeight) * width / sourceWidth + 0.5));
    std::unique_ptr<cairo_surface_t, DemoSurfaceDeleter> target(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    cairo_t* context = cairo_create(target.get());
    // JPEG has no transparency, so white is laid down first and shows through the transparent
    // parts of a PNG.
    cairo_set_source_rgb(context, 1, 1, 1);
    cairo_paint(context);
    // The scale must be set before the source, because cairo fixes the source's placement by the
    // transformation in force when it is set.
    cairo_scale(context, static_cast<double>(width) / sourceWidth, static_cast<double>(height) / sourceHeight);
    cairo_set_source_surface(context, source.get(), 0, 0);
    cairo_paint(context);
    cairo_destroy(context);
    // Finishes pending drawing before the encoder reads the pixels directly.
    cairo_surface_flush(target.get());
    tjhandle encoder = tjInitCompress();
    if (!encoder)
        return std::nullopt;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer TurboJPEG allocates the output itself, so it has to be released with
    // tjFree, after the bytes are copied out.
    int result = tjCompress2(encoder, cairo_image_surface_get_data(target.get()), width, cairo_image_surface_get_stride(target.get()), height, TJPF_BGRX,
        &buffer, &size, TJSAMP_420, 80, 0);
    std::optional<std::string> bytes;
    if (!result)
        bytes = std::string(reinterpret_cast<const char*>(buffer), size);
    tjFree(buffer);
    tjDestroy(encoder);
    return bytes;
}

// Each string is a page's content stream, written as it stands: it must hold PDF operators, not
// plain text, and can use the font as /F1.
std::string DemoFiles::pdf(const std::vector<std::string>& pages)
{
    // Objects: the catalog, the page tree, then each page and its content, then the one font.
    size_t fontObject = 3 + 2 * pages.size();
    std::string kids;
    // Pages take the odd object numbers from 3, each followed by its content: two pages are 3 and
    // 5, their contents 4 and 6, and the font 7.
    for (size_t page = 0; page < pages.size(); ++page)
        kids += (page ? " " : "") + std::to_string(3 + 2 * page) + " 0 R";
    std::vector<std::string> objects {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>",
    };
    for (const std::string& text : pages) {
        // An object's number is its index plus one. With two objects in the list this page becomes
        // 3 and its content, pushed next, 4, which is size + 2.
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(objects.size() + 2)
            + " 0 R /Resources << /Font << /F1 " + std::to_string(fontObject) + " 0 R >> >> >>");
        objects.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
    }
    // Has to be pushed last, to land on the number the pages already refer to.
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    std::string out = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Recorded before the object is written, as the table gives where each begins; the first
        // is 9, the length of the header line.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    size_t xref = out.size();
    // The count is one more than the objects because entry 0, the head of the free list, comes
    // first.
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[24];
        // Each entry must be exactly 20 bytes, with the space before the line feed, since readers
        // find entries by multiplying; the buffer leaves room for the terminator.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

} // namespace devserver
