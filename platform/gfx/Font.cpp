#include "platform/gfx/Font.h"

#include "platform/gfx/FontConfiguration.h"
#include "platform/gfx/IconFont.h"
#include "platform/gfx/PangoSupport.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <future>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace qx {

namespace {

    // Characters the CJK font lacks, emoji among them, come from fontconfig's fallback. Naming the
    // emoji font here as well would make Pango take digits and punctuation from it, which has
    // glyphs for them too, and draws them wide and grey.
    constexpr const char* familyList = "Noto Sans CJK SC";

    // Fontconfig's own start (FcInit, which Pango calls) reads the configuration file with the files
    // it includes and then every file of fontconfig's folder of sample configurations as well, only
    // to keep their descriptions: that second reading applies no rule, and it was two fifths of the
    // start's instructions. This reads the same configuration file (FONTCONFIG_FILE when set) and
    // makes it the current one, so Pango's FcInit finds it. A configuration that fails to read, or
    // names no cache folder (fontconfig's own start would add its default one), is left to FcInit.
    void readFontConfiguration()
    {
        FcConfig* config = FcConfigCreate();
        if (!config)
            return;
        bool read = FcConfigParseAndLoad(config, nullptr, FcTrue);
        if (read) {
            FcStrList* cacheFolders = FcConfigGetCacheDirs(config);
            read = cacheFolders && FcStrListNext(cacheFolders);
            if (cacheFolders)
                FcStrListDone(cacheFolders);
        }
        if (read && FcConfigBuildFonts(config))
            FcConfigSetCurrent(config);
        FcConfigDestroy(config);
    }

    std::once_flag fontConfigurationRead;

    // The system family's regular and bold faces, opened by cairo beside the program's start:
    // reading a CJK face's tables takes about 3 million instructions, and cairo keeps one opened
    // face per font file for every thread while a font face made from it lives, so the first text
    // finds them open. Kept until the program's end, by a list that is never destroyed, so that a
    // program ending while this thread runs destroys nothing under it.
    void openSystemFaces()
    {
        static auto* kept = new std::vector<cairo_font_face_t*>;
        for (int weight : { FC_WEIGHT_REGULAR, FC_WEIGHT_BOLD }) {
            FcPattern* pattern = FcPatternCreate();
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyList));
            FcPatternAddInteger(pattern, FC_WEIGHT, weight);
            FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
            FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result;
            FcPattern* font = FcFontMatch(nullptr, pattern, &result);
            FcPatternDestroy(pattern);
            if (!font)
                continue;
            cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(font);
            FcPatternDestroy(font);
            cairo_matrix_t size;
            cairo_matrix_t identity;
            cairo_matrix_init_scale(&size, Font::defaultSize, Font::defaultSize);
            cairo_matrix_init_identity(&identity);
            cairo_font_options_t* options = cairo_font_options_create();
            cairo_scaled_font_destroy(cairo_scaled_font_create(face, &size, &identity, options));
            cairo_font_options_destroy(options);
            kept->push_back(face);
        }
    }

    struct PangoContextHolder {
        PangoFontMap* fontMap { nullptr };
        PangoContext* context { nullptr };

        PangoContextHolder()
        {
            prepareFontConfiguration();
            fontMap = pango_cairo_font_map_new();
            pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(fontMap), 72.0);
            context = pango_font_map_create_context(fontMap);
            cairo_font_options_t* options = cairo_font_options_create();
            cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
            cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
            cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
            pango_cairo_context_set_font_options(context, options);
            cairo_font_options_destroy(options);
            pango_context_set_round_glyph_positions(context, FALSE);
            pango_context_set_language(context, pango_language_from_string("zh-cn"));
            pango_context_set_base_dir(context, PANGO_DIRECTION_LTR);
            IconFont::install(context);
        }

        ~PangoContextHolder()
        {
            g_object_unref(context);
            g_object_unref(fontMap);
        }
    };

    struct Metrics {
        double ascent;
        double descent;
    };

    using MetricsKey = std::tuple<std::string, double, bool, bool>;

} // namespace

void prepareFontConfiguration()
{
    std::call_once(fontConfigurationRead, readFontConfiguration);
}

void prepareFontsInBackground()
{
    // Kept until the program's end, whose static destruction waits for the thread to finish.
    static std::once_flag started;
    static std::future<void> reading;
    std::call_once(started, [] {
        reading = std::async(std::launch::async, [] {
            prepareFontConfiguration();
            openSystemFaces();
        });
    });
}

PangoContext* pangoContext()
{
    thread_local PangoContextHolder holder;
    return holder.context;
}

PangoFontDescription* createPangoFontDescription(const Font& font)
{
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, familyList);
    pango_font_description_set_weight(description, font.isBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(description, font.isItalic() ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_font_description_set_absolute_size(description, std::max(font.pointSize(), 0.0) * PANGO_SCALE);
    return description;
}

Font::Font(double size, bool bold, bool italic, std::string name)
    : m_name(name.empty() ? std::string(systemFamily) : std::move(name))
    , m_size(std::isfinite(size) && size > 0 ? size : defaultSize)
    , m_bold(bold)
    , m_italic(italic)
{
}

std::optional<Font> Font::fontWithName(std::string_view name, double size)
{
    struct Named {
        std::string_view name;
        bool bold;
        bool italic;
    };
    static constexpr Named named[] = {
        { "Helvetica", false, false },
        { "Helvetica-Bold", true, false },
        { "Helvetica-Oblique", false, true },
        { "Helvetica-BoldOblique", true, true },
        { systemFamily, false, false },
        { iconFontName, false, false },
    };
    for (const Named& entry : named) {
        if (entry.name == name)
            return Font(size, entry.bold, entry.italic, std::string(name));
    }
    return std::nullopt;
}

std::string Font::familyName() const
{
    if (isIconFont())
        return std::string(iconFontName);
    if (m_name.starts_with("Helvetica"))
        return "Helvetica";
    return std::string(systemFamily);
}

Font Font::withSize(double size) const
{
    Font font = *this;
    font.m_size = std::isfinite(size) && size > 0 ? size : defaultSize;
    return font;
}

static Metrics metricsFor(const Font& font)
{
    static std::mutex mutex;
    static std::map<MetricsKey, Metrics> cache;
    MetricsKey key { std::string(), font.pointSize(), font.isBold(), font.isItalic() };
    {
        std::lock_guard lock(mutex);
        if (auto it = cache.find(key); it != cache.end())
            return it->second;
    }
    // One line of laid-out text, rather than the fontset's summary metrics, so that a font's
    // line height is exactly what a one-line text measures.
    PangoLayout* layout = pango_layout_new(pangoContext());
    PangoFontDescription* description = createPangoFontDescription(font);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    pango_layout_set_text(layout, "中", -1);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    double baseline = pango_layout_get_baseline(layout) / static_cast<double>(PANGO_SCALE);
    Metrics metrics { baseline, logical.height / static_cast<double>(PANGO_SCALE) - baseline };
    g_object_unref(layout);
    std::lock_guard lock(mutex);
    cache.emplace(key, metrics);
    return metrics;
}

double Font::ascender() const
{
    return metricsFor(*this).ascent;
}

double Font::descender() const
{
    return -metricsFor(*this).descent;
}

double Font::lineHeight() const
{
    Metrics metrics = metricsFor(*this);
    return metrics.ascent + metrics.descent;
}

std::string Font::pangoDescription() const
{
    PangoFontDescription* description = createPangoFontDescription(*this);
    char* text = pango_font_description_to_string(description);
    std::string result(text);
    g_free(text);
    pango_font_description_free(description);
    return result;
}

} // namespace qx

// g++ says that AddressSanitizer is on with a macro; clang before version 16 only through
// __has_feature, and the fuzz targets are built with clang.
#if defined(__SANITIZE_ADDRESS__)
#define QX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(QX_ADDRESS_SANITIZER)
// Fontconfig keeps caches that it frees only at its own shutdown, which nothing calls; the leak
// checker would report them in every program that lays out text.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif
