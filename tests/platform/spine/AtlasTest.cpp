/*
 * Checks that the atlas text parser builds pages and regions with pixel rectangles and texture
 * coordinates scaled to the page size. It also checks trimmed regions, several pages, CRLF line
 * ends, a page size taken from the texture loader, and that malformed text is refused with a
 * readable reason. Regions are looked up by name through findRegion.
 */
#include "spine/Atlas.h"
#include "SkeletonWriter.h"

#include <gtest/gtest.h>

namespace {

// Passes "images/" as the image directory and no texture loader. The first test shows that a
// page's imagePath is this prefix followed by the page name. On failure the reason goes into error
// when one is given.
std::unique_ptr<spAtlas> parse(const std::string& text, std::string* error = nullptr) {
    return spAtlas_create(text.data(), text.size(), "images/", nullptr, error);
}

TEST(AtlasTest, ReadsPagesAndRegions) {
    std::unique_ptr<spAtlas> atlas = parse(testsupport::sampleAtlas().text());
    ASSERT_NE(atlas, nullptr);
    ASSERT_EQ(atlas->pages.size(), 1u);
    const spAtlasPage& page = *atlas->pages[0];
    EXPECT_EQ(page.name, "sample.png");
    EXPECT_EQ(page.imagePath, "images/sample.png");
    EXPECT_EQ(page.width, 64);
    EXPECT_EQ(page.height, 64);
    EXPECT_EQ(page.minFilter, spAtlasFilter::Nearest);
    EXPECT_EQ(atlas->regions.size(), 5u);

    const spAtlasRegion* body = atlas->findRegion("body-light");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->page, &page);
    EXPECT_EQ(body->x, 20);
    EXPECT_EQ(body->width, 20);
    EXPECT_EQ(body->height, 40);
    // u and u2 are the left and right pixel edges over the page width: 20/64 and (20 + 20)/64. v2
    // is the bottom edge at 40 over the height of 64.
    EXPECT_FLOAT_EQ(body->u, 20.0f / 64);
    EXPECT_FLOAT_EQ(body->v, 0);
    EXPECT_FLOAT_EQ(body->u2, 40.0f / 64);
    EXPECT_FLOAT_EQ(body->v2, 40.0f / 64);

    // A rotated region lies across the page with its width running down.
    const spAtlasRegion* hand = atlas->findRegion("hand");
    ASSERT_NE(hand, nullptr);
    EXPECT_TRUE(hand->rotate);
    // The turned hand takes a rectangle on the page whose right edge is 8 pixels across and whose
    // bottom edge is 56 pixels down.
    EXPECT_FLOAT_EQ(hand->u2, 8.0f / 64);
    EXPECT_FLOAT_EQ(hand->v2, 56.0f / 64);
    EXPECT_EQ(atlas->findRegion("missing"), nullptr);
}

TEST(AtlasTest, ReadsStrippingTwoPagesAndWindowsLineEnds) {
    testsupport::AtlasWriter writer;
    writer.page("a.png", 32, 32)
        .region("trimmed", 1, 2, 10, 6)
        .stripped(16, 12, 3, 4)
        .line("  split: 1, 2, 3, 4")
        .line("  pad: 0, 0, 0, 0")
        .page("b.png", 16, 16)
        .region("second", 0, 0, 4, 4);
    std::string text = writer.text();
    // Every '\n' becomes "\r\n", so region names such as "trimmed" and "second" only match if the
    // '\r' is kept out of names and values.
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::unique_ptr<spAtlas> atlas = parse(crlf);
    ASSERT_NE(atlas, nullptr);
    ASSERT_EQ(atlas->pages.size(), 2u);
    const spAtlasRegion* trimmed = atlas->findRegion("trimmed");
    ASSERT_NE(trimmed, nullptr);
    // stripped(16, 12, 3, 4) gives the untrimmed size 16 x 12 and the offsets 3 and 4; the split
    // and pad lines must parse without being checked.
    EXPECT_EQ(trimmed->originalWidth, 16);
    EXPECT_EQ(trimmed->originalHeight, 12);
    EXPECT_EQ(trimmed->offsetX, 3);
    EXPECT_EQ(trimmed->offsetY, 4);
    // A region belongs to the most recent page line above it.
    EXPECT_EQ(atlas->findRegion("second")->page, atlas->pages[1].get());
}

TEST(AtlasTest, PageWithoutSizeTakesTheTextureSize) {
    struct SizingLoader : spAtlasTextureLoader {
        bool load(spAtlasPage& page, const std::string&) override {
            page.width = 100;
            page.height = 50;
            page.rendererObject = &page;
            return true;
        }
        void unload(spAtlasPage& page) override { page.rendererObject = nullptr; }
    } loader;
    const std::string text = "page.png\nformat: RGBA8888\nr\n  xy: 10, 5\n  size: 50, 25\n";
    std::unique_ptr<spAtlas> atlas = spAtlas_create(text.data(), text.size(), "", &loader, nullptr);
    ASSERT_NE(atlas, nullptr);
    // The text gives no page size, so the loader's 100 x 50 is used: u = 10/100 = 0.1 and v2 = (5
    // + 25)/50 = 0.6.
    EXPECT_FLOAT_EQ(atlas->regions[0].u, 0.1f);
    EXPECT_FLOAT_EQ(atlas->regions[0].v2, 0.6f);
}

TEST(AtlasTest, RefusesBrokenText) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"  xy: 1, 2\n", "line 1: a region before any page"},
        {"p.png\nsize: 10\n", "line 2: wrong number of values for 'size'"},
        {"p.png\nformat: RGB999\n", "unknown value for 'format'"},
        {"p.png\nfilter: Linear\n", "wrong number of values for 'filter'"},
        {"p.png\nrepeat: z\n", "unknown value for 'repeat'"},
        {"p.png\nr\n  xy: a, 2\n", "line 3: bad number for 'xy'"},
        {"p.png\nr\n  xy: 99999999999, 2\n", "bad number for 'xy'"},
        {"p.png\nr\n  rotate: maybe\n", "unknown value for 'rotate'"},
        {"p.png\nr\n  size: -1, 2\n", "negative size for 'size'"},
        {"p.png\nr\n  orig: 4\n", "wrong number of values for 'orig'"},
        {"p.png\nr\n  index: \n", "bad number for 'index'"},
    };
    // Each case must give a null atlas and a message containing the reason; line numbers in
    // reasons count from 1.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(parse(c.text, &error), nullptr) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " gave: " << error;
    }
}

} // namespace
