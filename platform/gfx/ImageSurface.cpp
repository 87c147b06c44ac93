/*
 * Makes ARGB32 pixel surfaces, placing those of 2 MB and more in memory mapped here instead of
 * Cairo's own. The mapping's record is tied to the surface as user data, so Cairo itself has the
 * memory unmapped when the surface is destroyed. Where the mapping or the surface over it fails,
 * the plain Cairo call is used.
 */
#include "platform/gfx/ImageSurface.h"

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace qx {

namespace {

    constexpr std::size_t largePage = 2 * 1024 * 1024;

    // Cairo tells user data apart by the key's address, so its contents do not matter.
    cairo_user_data_key_t mappingKey;

    struct Mapping {
        void* address;
        std::size_t length;
    };

    void unmap(void* data)
    {
        auto* mapping = static_cast<Mapping*>(data);
        ::munmap(mapping->address, mapping->length);
        delete mapping;
    }

    // Anonymous memory of the length starting on a large page's boundary, zeroed, with the large
    // pages asked for; null when it cannot be mapped.
    void* mapAligned(std::size_t length)
    {
        // The extra 2 MB leave room for an aligned start: memory at 3 MB gives a start at 4 MB,
        // with 1 MB cut off before and 1 MB behind.
        std::size_t reserved = length + largePage;
        void* raw = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            return nullptr;
        auto begin = reinterpret_cast<std::uintptr_t>(raw);
        auto start = (begin + largePage - 1) & ~static_cast<std::uintptr_t>(largePage - 1);
        std::size_t head = start - begin;
        std::size_t tail = reserved - head - length;
        if (head)
            ::munmap(raw, head);
        if (tail)
            ::munmap(reinterpret_cast<void*>(start + length), tail);
        // Only advice: where no large page is free the kernel gives small ones.
        ::madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
        return reinterpret_cast<void*>(start);
    }

} // namespace

cairo_surface_t* createImageSurface(int width, int height)
{
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    // An unusable width gives a stride of -1 and goes to Cairo for its error surface. 724 x 724
    // needs 2,096,704 bytes and stays with Cairo; 725 x 725 needs 2,102,500 and is mapped.
    if (stride <= 0 || height <= 0 || static_cast<std::size_t>(stride) * static_cast<std::size_t>(height) < largePage)
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    std::size_t pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Whole pages, because mapAligned unmaps from start + length, which must be a page boundary.
    std::size_t length = (static_cast<std::size_t>(stride) * static_cast<std::size_t>(height) + pageSize - 1) / pageSize * pageSize;
    void* pixels = mapAligned(length);
    if (!pixels)
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, width, height, stride);
    auto* mapping = new Mapping { pixels, length };
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS
        || cairo_surface_set_user_data(surface, &mappingKey, mapping, unmap) != CAIRO_STATUS_SUCCESS) {
        // The surface goes first, as it points into the mapping. The record was not attached, so
        // Cairo does not call unmap and the direct call frees it once.
        cairo_surface_destroy(surface);
        unmap(mapping);
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    return surface;
}

} // namespace qx
