/*
 * Tests the glyph atlas pipeline: FontAtlasPacker's row-then-page placement of rectangles with a
 * fixed gap, FontFreeType faces read through FileUtils, FontAtlas pages filled on demand with
 * rendered glyphs, and FontAtlasCache's per-key reference counting. Each fixture test gets a fresh
 * TempDir as resource root with two installed faces, captures the log so one-time messages can be
 * counted, and puts every atlas it obtains in held, so TearDown releases each lookup's reference
 * before resetting the director and file layer. Glyphs are made by prepareLetterDefinitions and
 * read back by getLetterDefinitionForChar, which fails for characters never prepared or never
 * placed.
 */
#include "Fonts.h"
#include "HostHarness.h"
#include "cocos2d.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

using namespace cocos2d;
using testsupport::TempDir;

namespace {

class FontAtlasTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::getInstance()->reset();
        FileUtils::destroyInstance();
        FileUtils::getInstance()->setDefaultResourceRootPath(root.path());
        FileUtils::getInstance()->setSearchPaths({root.path()});
        testsupport::installFont(root, "fonts/sans.ttf", testsupport::kDejaVuSans);
        testsupport::installFont(root, "fonts/mono.ttf", testsupport::kDejaVuSansMono);
    }
    void TearDown() override {
        // Releases one reference per recorded lookup; an atlas looked up twice appears twice in
        // held.
        for (FontAtlas* atlas : held)
            FontAtlasCache::releaseFontAtlas(atlas);
        Director::getInstance()->reset();
        FileUtils::destroyInstance();
    }

    // A 16 px config for the sans face, used by the cache tests that choose their own keys.
    static TTFConfig sans16() {
        TTFConfig config;
        config.fontFilePath = "fonts/sans.ttf";
        config.fontSize = 16;
        return config;
    }

    // An atlas under a key unique to this test (the folder is new each time).
    FontAtlas* atlas(const std::string& font, float size, int outline = 0, int page = 1024) {
        TTFConfig config;
        config.fontFilePath = font;
        config.fontSize = size;
        config.outlineSize = outline;
        // The key folds in the temp root, the face, the size, the outline and the page size, so
        // atlases differing in any of them never share a cache entry. For example, the 24 px atlas
        // with outline 2 gets root + fonts/sans.ttf24.000000/2/1024, since std::to_string prints a
        // float with six decimals.
        const std::string key = root.path() + font + std::to_string(size) + "/" +
                                std::to_string(outline) + "/" + std::to_string(page);
        // page is passed as both page width and height. Only a non-null result is held, so
        // TearDown never releases null.
        FontAtlas* found = FontAtlasCache::getFontAtlasTTF(&config, key, page, page);
        if (found != nullptr)
            held.push_back(found);
        return found;
    }

    // The RGBA pixel of a glyph's page at (col, row) of its rectangle.
    static const uint8_t* pixelAt(FontAtlas* atlas, const FontLetterDefinition& glyph, int col,
                                  int row) {
        // Pages are row-major RGBA, four bytes per pixel, and glyph pixel (col, row) sits at page
        // (U + col, V + row). For example, U 10, V 4, col 1, row 2 on a 1024-wide page gives a
        // byte offset of (6 * 1024 + 11) * 4 = 24620. A col or row of -1 wraps through size_t to
        // the gap pixel just before the glyph.
        const size_t x = static_cast<size_t>(glyph.U) + col;
        const size_t y = static_cast<size_t>(glyph.V) + row;
        return atlas->getPagePixels(glyph.textureID) + (y * atlas->getPageWidth() + x) * 4;
    }

    static std::u32string ascii() {
        std::u32string text;
        // The 95 printable ASCII characters, space (32) through tilde (126).
        for (char32_t c = 32; c < 127; ++c)
            text += c;
        return text;
    }

    TempDir root;
    testsupport::LogCapture log;
    std::vector<FontAtlas*> held;
};

} // namespace

TEST(FontAtlasPackerTest, PlacesRowsThenPagesAndRefusesWhatCannotFit) {
    // A 20 x 20 page with a gap of 2. The first 8x5 lands at (2, 2). 6x7 starts at 2 + 8 + 2 = 12.
    // 4x3 would end past the edge (18 + 4 + 2 > 20), so a new row starts below the tallest: 2 + 7
    // + 2 = 11. 10x8 fits the width but not the height from there, so page 1 opens. 17x3 needs 2 +
    // 17 + 2 = 21 and is refused without opening a page. 0x0 sits at 14 = 2 + 10 + 2. 16x16 fills
    // a page exactly (2 + 16 + 2 = 20) and opens page 2, giving a page count of 3.
    FontAtlasPacker packer(20, 20, 2);
    struct Case {
        int width, height;
        bool placed;
        int page, x, y;
    };
    const Case cases[] = {
        {8, 5, true, 0, 2, 2},   // first row
        {6, 7, true, 0, 12, 2},  // same row, x after the gap
        {4, 3, true, 0, 2, 11},  // row full: next row below the tallest (7) and the gap
        {10, 8, true, 1, 2, 2},  // page full: a new page
        {17, 3, false, 0, 0, 0}, // wider than a page with its gap
        {0, 0, true, 1, 14, 2},  // empty rectangles take no room beyond the gap
        {16, 16, true, 2, 2, 2}, // exactly a page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        FontAtlasPacker::Slot slot;
        ASSERT_EQ(packer.place(c.width, c.height, slot), c.placed);
        if (!c.placed)
            continue;
        EXPECT_EQ(slot.page, c.page);
        EXPECT_EQ(slot.x, c.x);
        EXPECT_EQ(slot.y, c.y);
    }
    EXPECT_EQ(packer.getPageCount(), 3);
}

TEST(FontAtlasPackerTest, RectanglesNeverOverlapOrLeaveThePage) {
    FontAtlasPacker packer(128, 96, 2);
    // A fixed seed keeps the 400 random sizes the same on every run. Each slot must keep the gap
    // from the page edges and, on its own page, from every earlier slot on at least one axis.
    std::mt19937 random(7);
    struct Placed {
        FontAtlasPacker::Slot slot;
        int width, height;
    };
    std::vector<Placed> placed;
    for (int i = 0; i < 400; ++i) {
        const int w = 1 + static_cast<int>(random() % 30);
        const int h = 1 + static_cast<int>(random() % 30);
        FontAtlasPacker::Slot slot;
        ASSERT_TRUE(packer.place(w, h, slot));
        EXPECT_GE(slot.x, 2);
        EXPECT_GE(slot.y, 2);
        EXPECT_LE(slot.x + w + 2, 128);
        EXPECT_LE(slot.y + h + 2, 96);
        for (const Placed& other : placed) {
            if (other.slot.page != slot.page)
                continue;
            // Apart by at least the gap on one axis.
            const bool apart =
                slot.x >= other.slot.x + other.width + 2 || other.slot.x >= slot.x + w + 2 ||
                slot.y >= other.slot.y + other.height + 2 || other.slot.y >= slot.y + h + 2;
            ASSERT_TRUE(apart) << i;
        }
        placed.push_back({slot, w, h});
    }
    // Sizes up to 30x30 on a 128 x 96 page cannot all fit one page, so more than one page must
    // exist.
    EXPECT_GT(packer.getPageCount(), 1);
}

TEST_F(FontAtlasTest, MonoFaceAdvancesEightPixelsAtFourteen) {
    FontAtlas* mono = atlas("fonts/mono.ttf", 14);
    ASSERT_NE(mono, nullptr);
    mono->prepareLetterDefinitions(ascii());
    for (char32_t c : ascii()) {
        FontLetterDefinition definition;
        // Every printable character of the mono face must get a definition and an 8 px advance at
        // size 14.
        ASSERT_TRUE(mono->getLetterDefinitionForChar(c, definition)) << static_cast<int>(c);
        EXPECT_EQ(definition.xAdvance, 8) << static_cast<int>(c);
    }
    // Line height is taken from the face's max height, which lies between 14 and 18 at this size.
    EXPECT_EQ(mono->getLineHeight(), mono->getFont()->getFontMaxHeight());
    EXPECT_GE(mono->getLineHeight(), 14.0f);
    EXPECT_LE(mono->getLineHeight(), 18.0f);
}

TEST_F(FontAtlasTest, GlyphsSitOnTheBaselineBelowTheLineTop) {
    FontAtlas* sans = atlas("fonts/sans.ttf", 20);
    ASSERT_NE(sans, nullptr);
    sans->prepareLetterDefinitions(U"Hxgp ");
    FontLetterDefinition h, x, g, space;
    ASSERT_TRUE(sans->getLetterDefinitionForChar(U'H', h));
    ASSERT_TRUE(sans->getLetterDefinitionForChar(U'x', x));
    ASSERT_TRUE(sans->getLetterDefinitionForChar(U'g', g));
    // Capitals and lower case share the baseline: their bottoms meet.
    EXPECT_NEAR(h.offsetY + h.height, x.offsetY + x.height, 1.0f);
    EXPECT_LT(h.offsetY, x.offsetY);
    // Descenders reach below the baseline but stay inside the line.
    EXPECT_GT(g.offsetY + g.height, h.offsetY + h.height);
    EXPECT_LE(g.offsetY + g.height, sans->getLineHeight());
    EXPECT_GE(h.offsetY, 0.0f);
    // A space advances without pixels.
    ASSERT_TRUE(sans->getLetterDefinitionForChar(U' ', space));
    EXPECT_EQ(space.width, 0.0f);
    EXPECT_GT(space.xAdvance, 0);
}

TEST_F(FontAtlasTest, PagePixelsHoldTheRenderedGlyph) {
    FontAtlas* sans = atlas("fonts/sans.ttf", 24);
    ASSERT_NE(sans, nullptr);
    sans->prepareLetterDefinitions(U"AB");
    FontLetterDefinition a;
    ASSERT_TRUE(sans->getLetterDefinitionForChar(U'A', a));
    GlyphBitmap rendered;
    // Renders A directly at the same page size so the atlas copy can be compared against it pixel
    // by pixel.
    ASSERT_TRUE(sans->getFont()->renderGlyph(U'A', 1024, 1024, rendered));
    ASSERT_EQ(rendered.width, a.width);
    ASSERT_EQ(rendered.height, a.height);
    long covered = 0;
    for (int row = 0; row < rendered.height; ++row) {
        for (int col = 0; col < rendered.width; ++col) {
            const uint8_t* pixel = pixelAt(sans, a, col, row);
            const uint8_t alpha = rendered.pixels[row * rendered.width + col];
            // Alpha holds the glyph's coverage byte for byte, and red is always 255.
            ASSERT_EQ(pixel[3], alpha);
            ASSERT_EQ(pixel[0], 255);
            covered += alpha > 0;
        }
    }
    // More than a fifth of the box must be inked, so a blank page cannot pass the comparison
    // above.
    EXPECT_GT(covered, rendered.width * rendered.height / 5);
    // The gap around the glyph is empty.
    for (int col = -1; col <= rendered.width; ++col)
        EXPECT_EQ(pixelAt(sans, a, col, -1)[3], 0);
}

TEST_F(FontAtlasTest, OutlineGlyphsCarryBorderInRedAndFillInAlpha) {
    FontAtlas* plain = atlas("fonts/sans.ttf", 24);
    FontAtlas* outline = atlas("fonts/sans.ttf", 24, 2);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(outline, nullptr);
    ASSERT_NE(plain, outline);
    plain->prepareLetterDefinitions(U"O");
    outline->prepareLetterDefinitions(U"O");
    FontLetterDefinition p, o;
    ASSERT_TRUE(plain->getLetterDefinitionForChar(U'O', p));
    ASSERT_TRUE(outline->getLetterDefinitionForChar(U'O', o));
    // An outline of 2 adds 2 on each side, so width, height, advance and line height each grow by
    // 4. The bitmap sizes may round by a pixel.
    EXPECT_NEAR(o.width, p.width + 4, 1.0f);
    EXPECT_NEAR(o.height, p.height + 4, 1.0f);
    EXPECT_EQ(o.xAdvance, p.xAdvance + 4);
    EXPECT_EQ(outline->getLineHeight(), plain->getLineHeight() + 4);

    int borderOnly = 0, fillOnly = 0, both = 0;
    for (int row = 0; row < o.height; ++row) {
        for (int col = 0; col < o.width; ++col) {
            const uint8_t* pixel = pixelAt(outline, o, col, row);
            // Red and green are expected to be equal, so red alone stands for the border, while
            // alpha carries the fill; 128 splits each into on and off.
            EXPECT_EQ(pixel[0], pixel[1]);
            const bool border = pixel[0] > 128, fill = pixel[3] > 128;
            borderOnly += border && !fill;
            fillOnly += fill && !border;
            both += border && fill;
        }
    }
    // The border wraps the fill: pixels of the border alone, none of the fill alone.
    EXPECT_GT(borderOnly, 50);
    EXPECT_GT(both, 50);
    EXPECT_EQ(fillOnly, 0);
}

TEST_F(FontAtlasTest, NewPagesStartAsTheyFill) {
    // At 20 px, 64 x 64 pages hold so few glyphs that ASCII needs more than three pages, and a
    // fresh atlas starts with one.
    FontAtlas* small = atlas("fonts/sans.ttf", 20, 0, 64);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->getTextureCount(), 1);
    small->prepareLetterDefinitions(ascii());
    EXPECT_GT(small->getTextureCount(), 3);
    for (char32_t c : ascii()) {
        FontLetterDefinition definition;
        ASSERT_TRUE(small->getLetterDefinitionForChar(c, definition));
        // Every glyph must name an existing 64-wide page and lie inside it.
        ASSERT_LT(definition.textureID, small->getTextureCount());
        Texture2D* texture = small->getTexture(definition.textureID);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getPixelsWide(), 64);
        EXPECT_LE(definition.U + definition.width, 64);
        EXPECT_LE(definition.V + definition.height, 64);
    }
    // A page index equal to the count returns null rather than reading past the last page.
    EXPECT_EQ(small->getTexture(small->getTextureCount()), nullptr);
}

TEST_F(FontAtlasTest, FullPagesLeaveLaterCharactersWithoutGlyphUntilAPurge) {
    // 40 px glyphs on 64 x 64 pages: two or three to a page, so ASCII wants far more pages.
    FontAtlas* big = atlas("fonts/sans.ttf", 40, 0, 64);
    ASSERT_NE(big, nullptr);
    big->prepareLetterDefinitions(ascii());
    // The second call adds two more characters once every page is full, yet only one full-pages
    // line is expected across both calls.
    big->prepareLetterDefinitions(ascii() + U"\u00e9\u00df");
    EXPECT_EQ(big->getTextureCount(), FontAtlas::MAX_PAGES);
    FontLetterDefinition definition;
    // Characters placed before the pages ran out keep their definitions; later ones such as tilde
    // and e-acute get none.
    ASSERT_TRUE(big->getLetterDefinitionForChar(U'!', definition));
    EXPECT_LT(definition.textureID, FontAtlas::MAX_PAGES);
    EXPECT_FALSE(big->getLetterDefinitionForChar(U'~', definition));
    EXPECT_FALSE(big->getLetterDefinitionForChar(U'\u00e9', definition));
    int fullLines = 0;
    for (const std::string& line : log.lines())
        fullLines += line.find("all 16 pages are full") != std::string::npos;
    EXPECT_EQ(fullLines, 1);

    // purgeTexturesAtlas clears the pages and their glyphs, so a character refused earlier can be
    // placed again.
    big->purgeTexturesAtlas();
    big->prepareLetterDefinitions(U"~");
    EXPECT_TRUE(big->getLetterDefinitionForChar(U'~', definition));
}

TEST_F(FontAtlasTest, OutlinesPastTheBoundMakeNoFace) {
    FontFreeType* widest =
        FontFreeType::create("fonts/sans.ttf", 16, FontFreeType::MAX_OUTLINE_SIZE);
    ASSERT_NE(widest, nullptr);
    EXPECT_GT(widest->getFontMaxHeight(), 2 * FontFreeType::MAX_OUTLINE_SIZE);
    // One past the bound, and INT_MAX, both make create return null.
    for (int outline : {FontFreeType::MAX_OUTLINE_SIZE + 1, INT_MAX})
        EXPECT_EQ(FontFreeType::create("fonts/sans.ttf", 16, outline), nullptr) << outline;
}

TEST_F(FontAtlasTest, CharactersWithoutUsableGlyphGetNoDefinitionAndOneLogLine) {
    FontAtlas* sans = atlas("fonts/sans.ttf", 14);
    FontAtlas* tiny = atlas("fonts/sans.ttf", 14, 0, 12);
    ASSERT_NE(sans, nullptr);
    ASSERT_NE(tiny, nullptr);
    // The face check below asserts the assumption behind this code point before the test depends
    // on it.
    const char32_t missing = 0x10FFFD; // private use: no face has it
    ASSERT_FALSE(sans->getFont()->hasGlyph(missing));
    // Preparing three times shows that each failure is logged once per atlas and character, not
    // once per call: the missing code point in sans, and W, which is too big for a 12 x 12 page,
    // in tiny. The other characters in the same strings still get definitions.
    for (int i = 0; i < 3; ++i) {
        sans->prepareLetterDefinitions(std::u32string(U"a") + missing + U"b");
        tiny->prepareLetterDefinitions(U"W.");
    }
    FontLetterDefinition definition;
    EXPECT_FALSE(sans->getLetterDefinitionForChar(missing, definition));
    EXPECT_TRUE(sans->getLetterDefinitionForChar(U'b', definition));
    EXPECT_FALSE(tiny->getLetterDefinitionForChar(U'W', definition));
    EXPECT_TRUE(tiny->getLetterDefinitionForChar(U'.', definition));
    EXPECT_FALSE(sans->getLetterDefinitionForChar(U'z', definition)); // not prepared
    int missingLines = 0, oversizeLines = 0;
    for (const std::string& line : log.lines()) {
        missingLines += line.find("no glyph for U+10FFFD") != std::string::npos;
        oversizeLines += line.find("U+0057 does not fit a 12 x 12 page") != std::string::npos;
    }
    EXPECT_EQ(missingLines, 1);
    EXPECT_EQ(oversizeLines, 1);
}

TEST_F(FontAtlasTest, AGlyphWithoutPixelsKeepsItsAdvance) {
    // The generated face's D draws no pixels. With and without an outline it must still get a
    // definition, a width of 0 and the same advance as A.
    root.write("fonts/tiny.ttf", testsupport::tinyTrueTypeFont());
    for (int outline : {0, 1}) {
        FontAtlas* tiny = atlas("fonts/tiny.ttf", 16, outline);
        ASSERT_NE(tiny, nullptr);
        tiny->prepareLetterDefinitions(U"AD");
        FontLetterDefinition square, line;
        ASSERT_TRUE(tiny->getLetterDefinitionForChar(U'A', square)) << outline;
        ASSERT_TRUE(tiny->getLetterDefinitionForChar(U'D', line)) << outline;
        EXPECT_EQ(line.width, 0) << outline;
        EXPECT_EQ(line.xAdvance, square.xAdvance) << outline;
    }
}

TEST_F(FontAtlasTest, OneAtlasPerKeyAndOneReferencePerLookup) {
    const TTFConfig config = sans16();
    const std::string key = root.path() + "shared";
    // Each getFontAtlasTTF call adds a reference to the atlas under that key, and each
    // releaseFontAtlas drops one and returns true.
    FontAtlas* first = FontAtlasCache::getFontAtlasTTF(&config, key, 1024, 1024);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    FontAtlas* second = FontAtlasCache::getFontAtlasTTF(&config, key, 1024, 1024);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    // Another key is another atlas, even with the same face.
    FontAtlas* other = FontAtlasCache::getFontAtlasTTF(&config, key + "!", 1024, 1024);
    EXPECT_NE(other, first);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(other));

    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(first));
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(first));
    // Gone from the cache: a lookup makes a fresh atlas.
    FontAtlas* fresh = FontAtlasCache::getFontAtlasTTF(&config, key, 1024, 1024);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getReferenceCount(), 1u);
    held.push_back(fresh);
}

TEST_F(FontAtlasTest, FacesAreReadThroughTheFileLayer) {
    FileUtils* files = FileUtils::getInstance();
    files->setSearchPaths({"mod"});
    files->setXXTEAKeyAndSign("key-one!", 8, "SIGN-ONE", 8);
    testsupport::installFont(root, "mod/sealed.ttf", testsupport::kDejaVuSansMono, "key-one!",
                             "SIGN-ONE");
    root.write("mod/broken.ttf", "not a font at all");
    root.write("mod/empty.ttf", "");
    // Fonts are read through FileUtils, so search paths and sealed-file decryption apply to them.
    // sealed.ttf is the mono face stored encrypted, and its M still advances 8 px.
    FontAtlas* sealed = atlas("sealed.ttf", 14);
    ASSERT_NE(sealed, nullptr);
    sealed->prepareLetterDefinitions(U"M");
    FontLetterDefinition m;
    ASSERT_TRUE(sealed->getLetterDefinitionForChar(U'M', m));
    EXPECT_EQ(m.xAdvance, 8);
    // Broken, empty and missing files, a zero size and a NaN size all yield no atlas, so none of
    // these is added to held.
    EXPECT_EQ(atlas("broken.ttf", 14), nullptr);
    EXPECT_EQ(atlas("empty.ttf", 14), nullptr);
    EXPECT_EQ(atlas("missing.ttf", 14), nullptr);
    EXPECT_EQ(atlas("sealed.ttf", 0), nullptr);
    EXPECT_EQ(atlas("sealed.ttf", std::nanf("")), nullptr);
    // Files that are there and are no font are named; the file layer names a missing one.
    EXPECT_TRUE(log.contains("Font: broken.ttf does not load as a font"));
    EXPECT_TRUE(log.contains("Font: empty.ttf does not load as a font"));
    EXPECT_FALSE(log.contains("missing.ttf does not load"));
    EXPECT_FALSE(log.contains("sealed.ttf does not load"));
}

TEST_F(FontAtlasTest, PurgeThenResetKeepTheAtlasAliveAndDropItsGlyphs) {
    const TTFConfig config = sans16();
    const std::string key = root.path() + "purged";
    // only is kept out of held because the purge listener below releases its single reference.
    FontAtlas* only = FontAtlasCache::getFontAtlasTTF(&config, key, 1024, 1024);
    ASSERT_NE(only, nullptr);
    only->prepareLetterDefinitions(U"abc");

    std::vector<std::string> heard;
    EventDispatcher* events = Director::getInstance()->getEventDispatcher();
    events->addCustomEventListener(FontAtlas::CMD_PURGE_FONTATLAS, [&](EventCustom* event) {
        ASSERT_EQ(event->getUserData(), only);
        heard.push_back("purge");
        // The only holder lets go; the atlas must outlive the reset all the same.
        FontAtlasCache::releaseFontAtlas(only);
    });
    events->addCustomEventListener(FontAtlas::CMD_RESET_FONTATLAS, [&](EventCustom* event) {
        auto* atlas = static_cast<FontAtlas*>(event->getUserData());
        ASSERT_EQ(atlas, only);
        heard.push_back("reset");
        FontLetterDefinition definition;
        EXPECT_FALSE(atlas->getLetterDefinitionForChar(U'a', definition));
        EXPECT_EQ(atlas->getTextureCount(), 1);
        atlas->prepareLetterDefinitions(U"a");
        EXPECT_TRUE(atlas->getLetterDefinitionForChar(U'a', definition));
    });
    // purgeCachedData is expected to send the purge event and then the reset event for this atlas.
    // The reset listener must still get a live atlas, with its glyphs cleared and a single page,
    // that accepts new glyphs again.
    Director::getInstance()->purgeCachedData();
    EXPECT_EQ(heard, (std::vector<std::string>{"purge", "reset"}));
}
