/*
 * Tests ui::Text by drawing scenes and reading pixels, using a tiny test font written into the
 * host root. Labels are placed at (4,4) in the fixture's scene, and the glyph shapes (a full
 * square for A, a square with a hole for C) let pixel counts be checked exactly. The checks cover
 * colour, line layout, falling back to DejaVu Sans for a missing or broken font, and an empty
 * string.
 */
#include "CCSprite.h"
#include "Fonts.h"
#include "SceneFixture.h"
#include "ui/UIText.h"

#include <gtest/gtest.h>

using namespace cocos2d;
using testsupport::Pixels;
using testsupport::rgba;

namespace {

constexpr uint32_t kBlack = rgba(0, 0, 0);
constexpr uint32_t kRed = rgba(255, 0, 0);

// Texts drawn over black: with the tiny face at 20 px, "A" is a full square and "C" a square
// with a square hole, each 10 x 14 pixels.
class TextWidgetTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // The font is written before the root becomes the search path, so "fonts/tiny.ttf"
        // resolves under it.
        host.root().write("fonts/tiny.ttf", testsupport::tinyTrueTypeFont());
        FileUtils::getInstance()->setSearchPaths({host.root().path()});
    }

    ui::Text* text(const std::string& string, const std::string& font, float size) {
        ui::Text* made = ui::Text::create(string, font, size);
        made->setPosition(Vec2(4, 4));
        scene->addChild(made);
        return made;
    }

    // The frame pixel under the middle of a glyph's box.
    static uint32_t middleOf(const Pixels& frame, const Sprite* glyph) {
        // The glyph's box is in its parent's space, so its centre is converted to world space
        // before sampling the frame from the bottom row up.
        const Rect box = glyph->getBoundingBox();
        const Vec2 world = glyph->getParent()->convertToWorldSpace(
            box.origin + Vec2(box.size.width / 2, box.size.height / 2));
        return frame.fromBottom(static_cast<int>(world.x), static_cast<int>(world.y));
    }
};

TEST_F(TextWidgetTest, DrawsItsGlyphsFromTheNamedFontInItsColourAndNothingElse) {
    ui::Text* label = text("AC", "fonts/tiny.ttf", 20);
    label->setTextColor(Color4B(255, 0, 0, 255));
    ASSERT_EQ(label->getGlyphs().size(), 2u);
    // Both glyphs together make a content width of 24.
    EXPECT_EQ(label->getContentSize().width, 24);

    const Pixels frame = drawFrame();
    EXPECT_EQ(middleOf(frame, label->getGlyphs()[0]), kRed) << "the square";
    EXPECT_EQ(middleOf(frame, label->getGlyphs()[1]), kBlack) << "the hole";
    // Every pixel of the frame is counted, so any stray colour anywhere counts in other.
    int red = 0, other = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t pixel = frame.fromBottom(x, y);
            red += pixel == kRed ? 1 : 0;
            other += pixel != kRed && pixel != kBlack ? 1 : 0;
        }
    }
    // The square and the frame, each 10 x 14, the hole 4 x 6, on whole pixels.
    EXPECT_EQ(red, 140 + 140 - 4 * 6);
    EXPECT_EQ(other, 0);

    // A colour change alone must show in the next frame.
    label->setTextColor(Color4B(0, 255, 0, 255));
    EXPECT_EQ(middleOf(drawFrame(), label->getGlyphs()[0]), rgba(0, 255, 0));
}

TEST_F(TextWidgetTest, LinesStackDownwardAndTheWidestSetsTheWidth) {
    ui::Text* label = text("A\nAA", "fonts/tiny.ttf", 20);
    ASSERT_EQ(label->getGlyphs().size(), 3u);
    const Vec2 first = label->getGlyphs()[0]->getPosition();
    const Vec2 second = label->getGlyphs()[1]->getPosition();
    const float lineHeight = label->getContentSize().height / 2;
    EXPECT_GT(lineHeight, 0);
    // The first glyph of the second line starts at the same x as the first line.
    EXPECT_EQ(second.x, first.x);
    EXPECT_FLOAT_EQ(first.y - second.y, lineHeight);
    // The width comes from the wider line "AA", not from "A".
    EXPECT_EQ(label->getContentSize().width, 24);
}

TEST_F(TextWidgetTest, AFontMissingOrNotLoadingGivesDejaVuSans) {
    // An error page that came as the font file.
    host.root().write("fonts/broken.ttf", "<html><body>Bad Gateway</body></html>");
    ui::Text* missing = text("Hi", "fonts/missing.ttf", 16);
    ui::Text* unnamed = text("Hi", "", 16);
    ui::Text* broken = text("Hi", "fonts/broken.ttf", 16);
    ui::Text* dejaVu = text("Hi", testsupport::kDejaVuSans, 16);
    ASSERT_FALSE(dejaVu->getGlyphs().empty());
    EXPECT_TRUE(host.log().contains("fonts/broken.ttf does not load"));
    // A missing file, an empty name and a file that does not load must each match DejaVu Sans in
    // size, glyph count and page.
    for (ui::Text* label : {missing, unnamed, broken}) {
        EXPECT_EQ(label->getContentSize().width, dejaVu->getContentSize().width);
        EXPECT_EQ(label->getContentSize().height, dejaVu->getContentSize().height);
        ASSERT_EQ(label->getGlyphs().size(), dejaVu->getGlyphs().size());
        EXPECT_EQ(label->getGlyphs()[0]->getTexture(), dejaVu->getGlyphs()[0]->getTexture());
    }
    // The tiny face differs in width, so the matches above are not true of every font.
    EXPECT_NE(text("Hi", "fonts/tiny.ttf", 16)->getContentSize().width,
              dejaVu->getContentSize().width);
}

TEST_F(TextWidgetTest, AnEmptyTextDrawsNothingAndHasNoSize) {
    ui::Text* label = text("A", "fonts/tiny.ttf", 20);
    label->setString("");
    EXPECT_TRUE(label->getGlyphs().empty());
    EXPECT_EQ(label->getContentSize().width, 0);
    const Pixels frame = drawFrame();
    // An empty bounding rect for non-black pixels means nothing was drawn.
    EXPECT_EQ(testsupport::boundsOfNot(frame, kBlack), testsupport::PixelRect{});
}

} // namespace
