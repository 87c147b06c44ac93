#include "platform/gfx/Font.h"
#include "platform/gfx/FontConfiguration.h"

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <string>
#include <vector>

using namespace qx;

namespace {

// What a request for fonts comes to under a configuration: every font of the sorted fallback list
// (file and face index) and the best one's pattern as it is prepared for drawing (hinting,
// antialiasing, embolden and the other rules' edits).
struct Outcome {
    std::vector<std::string> fonts;
    std::string prepared;
};

Outcome outcomeOf(FcConfig* config, const std::string& request, FcChar32 character)
{
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(request.c_str()));
    if (character) {
        FcCharSet* characters = FcCharSetCreate();
        FcCharSetAddChar(characters, character);
        FcPatternAddCharSet(pattern, FC_CHARSET, characters);
        FcCharSetDestroy(characters);
    }
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    Outcome outcome;
    FcResult result;
    if (FcFontSet* sorted = FcFontSort(config, pattern, FcTrue, nullptr, &result)) {
        for (int i = 0; i < sorted->nfont; ++i) {
            FcChar8* file = nullptr;
            int index = 0;
            FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file);
            FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &index);
            outcome.fonts.push_back(std::string(file ? reinterpret_cast<const char*>(file) : "?") + "#" + std::to_string(index));
        }
        if (sorted->nfont > 0) {
            FcPattern* prepared = FcFontRenderPrepare(config, pattern, sorted->fonts[0]);
            FcPatternDel(prepared, FC_CHARSET); // the font's own, long; the file names the font
            FcPatternDel(prepared, FC_LANG);
            FcChar8* text = FcNameUnparse(prepared);
            outcome.prepared = reinterpret_cast<const char*>(text);
            FcStrFree(text);
            FcPatternDestroy(prepared);
        }
        FcFontSetDestroy(sorted);
    }
    FcPatternDestroy(pattern);
    return outcome;
}

// The configuration the program reads for its text picks the same fonts, in the same fallback
// order and with the same drawing settings, as fontconfig's own start would: it leaves out only
// the reading of fontconfig's sample files, which applies no rule.
TEST(FontConfigurationTest, TextFindsTheFontsAndSettingsOfFontconfigsOwnStart)
{
    prepareFontsInBackground();
    ASSERT_GT(Font::systemFontOfSize(13).lineHeight(), 0);
    FcConfig* ours = FcConfigGetCurrent();
    FcConfig* fontconfigs = FcInitLoadConfigAndFonts();
    ASSERT_NE(fontconfigs, nullptr);

    struct Case {
        const char* request;
        FcChar32 character;
    };
    const Case cases[] = {
        { "Noto Sans CJK SC:pixelsize=13:lang=zh-cn", 0 },
        { "Noto Sans CJK SC:weight=200:pixelsize=17:lang=zh-cn", 0 },
        { "Noto Sans CJK SC:slant=100:pixelsize=9.5:lang=zh-cn:hintstyle=0:antialias=True", 0 },
        { "Noto Sans CJK SC:pixelsize=15:lang=zh-cn", 0x1F600 }, // an emoji, from the fallback
        { "Noto Sans CJK SC:pixelsize=15:lang=zh-cn", 0x0627 }, // Arabic, which the CJK face lacks
        { "sans-serif:pixelsize=12", 0 },
        { "Helvetica:weight=200", 0 },
        { "monospace", 0 },
        { "emoji", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        Outcome expected = outcomeOf(fontconfigs, c.request, c.character);
        Outcome got = outcomeOf(ours, c.request, c.character);
        ASSERT_FALSE(expected.fonts.empty());
        EXPECT_EQ(got.fonts, expected.fonts);
        EXPECT_EQ(got.prepared, expected.prepared);
    }
    FcConfigDestroy(fontconfigs);
}

} // namespace
