/*
 * Draws HUD text, textures and underlines in a headless client and checks the read-back frame
 * pixel by pixel. The fixture extends HudTest: a LabelBatchNode lays out a string, a frame is
 * drawn, and expectGlyphs walks every glyph's texels in atlas page 0. It turns each texel's alpha
 * (fill) and red (border) into the colour that a test's callback expects at the matching frame
 * pixel. Tests without the white backdrop draw over black, so glyph coverage shows directly as
 * brightness.
 */
#include "CustomTexture2D.h"
#include "HudTestSupport.h"
#include "LabelBatchNode.h"
#include "LabelBatchString.h"
#include "UnderLineComponent.h"
#include "ui/UIText.h"

#include <cmath>

using namespace cocos2d;

namespace {

// Frames are compared channel by channel within 2 / 255.
constexpr int kTolerance = 2;

class HudPixelTest : public HudTest {
protected:
    // A white backdrop over the whole frame, drawn below everything.
    void whiteBackdrop() {
        // A 4 by 4 texture scaled 300 times covers 1200 by 1200 units from the origin, and z order
        // -10 keeps it below HUD nodes added at the default order.
        CustomTexture2D* white = CustomTexture2D::create(4, 4, Color4B(255, 255, 255, 255));
        Sprite* backdrop = Sprite::createWithTexture(white);
        backdrop->setAnchorPoint(Vec2::ZERO);
        backdrop->setScale(300);
        scene()->addChild(backdrop, -10);
    }

    LabelBatchNode* node(const char* font, float size, int outline) {
        LabelBatchNode* made = LabelBatchNode::create(font, size, outline);
        scene()->addChild(made);
        // addChild holds the node, so dropping the reference create returned leaves the scene's as
        // the only one.
        made->release();
        return made;
    }

    // Checks every pixel of each glyph of text against expected(fill, border) over the
    // glyph's texels, the glyph standing at its string's place.
    template <class Expected>
    void expectGlyphs(const Frame& frame, LabelBatchString* text, Expected expected) {
        FontAtlas* atlas = text->getOwner()->getFontAtlas();
        int mismatches = 0;
        for (size_t i = 0; i < text->getGlyphs().size(); ++i) {
            Sprite* glyph = text->getGlyphs()[i];
            const Rect rect = glyph->getTextureRect();
            const uint8_t* page = atlas->getPagePixels(0);
            // Glyphs hang from a top-left anchor, so their position is taken as the glyph's
            // top-left corner in frame pixels.
            const Vec2 topLeft = glyph->getPosition();
            for (int row = 0; row < rect.size.height; ++row) {
                for (int col = 0; col < rect.size.width; ++col) {
                    // Pages are RGBA, four bytes per texel, in rows of getPageWidth texels: texel
                    // (x, y) starts at byte (y * width + x) * 4.
                    const uint8_t* texel =
                        page + ((static_cast<size_t>(rect.origin.y) + row) * atlas->getPageWidth() +
                                static_cast<size_t>(rect.origin.x) + col) *
                                   4;
                    // Alpha holds the glyph's fill coverage and red its outline coverage, both
                    // scaled to 0..1.
                    const Color4B want = expected(texel[3] / 255.0f, texel[0] / 255.0f);
                    // Frame y counts upward while texel rows count down from the glyph top, so row
                    // 0 of a glyph whose top is at y = 100 is read from frame row 99.
                    const Color4B got = frame.at(static_cast<int>(topLeft.x) + col,
                                                 static_cast<int>(topLeft.y) - 1 - row);
                    if (std::abs(got.r - want.r) > kTolerance ||
                        std::abs(got.g - want.g) > kTolerance ||
                        std::abs(got.b - want.b) > kTolerance)
                        ++mismatches;
                }
            }
        }
        // Counting instead of failing per texel gives one failure line for the whole string; alpha
        // is never compared.
        EXPECT_EQ(mismatches, 0);
    }
};

uint8_t byte(float value) {
    // Clamping to 0..1 before scaling keeps overshoot from wrapping; 0.5 gives 127.5, which lround
    // makes 128.
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

} // namespace

TEST_F(HudPixelTest, PlainTextIsItsColourShapedByTheGlyph) {
    LabelBatchString* text = node(kSans, 20, 0)->createLabelString(0, 2);
    text->setString("Hag!");
    text->setColor(Color3B(255, 200, 40));
    text->setPosition(Vec2(100, 100));
    const Frame frame = drawFrame();
    // Over black, a texel with fill f shows as f times the colour: full coverage gives (255, 200,
    // 40), half gives (128, 100, 20).
    expectGlyphs(frame, text, [](float fill, float) {
        return Color4B(byte(fill), byte(fill * 200 / 255.0f), byte(fill * 40 / 255.0f), 255);
    });
    // A point left of and below the string's position stays black; taking alpha from the frame
    // itself leaves only colour checked.
    EXPECT_EQ(frame.at(90, 90), Color4B(0, 0, 0, frame.at(90, 90).a));
}

TEST_F(HudPixelTest, HalfOpacityHalvesTheCoverage) {
    LabelBatchString* text = node(kSans, 20, 0)->createLabelString(0, 2);
    text->setString("Mw");
    text->setOpacity(128);
    text->setPosition(Vec2(40, 300));
    const Frame frame = drawFrame();
    // Opacity 128 scales white by 128 / 255: a fully covered texel reads 128, a half covered one
    // 64.
    expectGlyphs(frame, text, [](float fill, float) {
        const uint8_t v = byte(fill * 128 / 255.0f);
        return Color4B(v, v, v, 255);
    });
}

TEST_F(HudPixelTest, OutlinedTextHasABlackBorderAroundItsFill) {
    whiteBackdrop();
    LabelBatchString* text = node(kSans, 24, 2)->createLabelString(0, 2);
    text->setString("Ox");
    text->setColor(Color3B(255, 0, 0));
    text->setPosition(Vec2(200, 200));
    const Frame frame = drawFrame();
    // Texels with neither fill nor border show the backdrop. Elsewhere coverage is the larger of
    // the two, with red fill and black border over white: fill 1 gives pure red, border 1 with
    // fill 0 gives black, and fill 0.5 inside a full border gives (128, 0, 0).
    expectGlyphs(frame, text, [](float fill, float border) {
        if (fill + border <= 0.0f)
            return Color4B(255, 255, 255, 255);
        const float alpha = std::max(fill, border);
        return Color4B(byte(fill * alpha + (1 - alpha)), byte(1 - alpha), byte(1 - alpha), 255);
    });
}

TEST_F(HudPixelTest, AMovedStringLeavesItsOldPlace) {
    LabelBatchString* text = node(kMono, 14, 0)->createLabelString(0, 2);
    text->setString("####");
    text->setPosition(Vec2(50, 50));
    const Frame before = drawFrame();
    text->setPosition(Vec2(400, 300));
    const Frame after = drawFrame();
    // Counts pixels with red above 128 in a 32 by 16 box whose lower-left corner is (x0, y0).
    auto lit = [](const Frame& frame, int x0, int y0) {
        int count = 0;
        for (int y = y0; y < y0 + 16; ++y) {
            for (int x = x0; x < x0 + 32; ++x)
                count += frame.at(x, y).r > 128;
        }
        return count;
    };
    // The string lights its old box and not the new one, then the reverse; a move by whole pixels
    // keeps the same count.
    EXPECT_GT(lit(before, 50, 50), 20);
    EXPECT_EQ(lit(before, 400, 300), 0);
    EXPECT_EQ(lit(after, 50, 50), 0);
    EXPECT_EQ(lit(after, 400, 300), lit(before, 50, 50));
}

TEST_F(HudPixelTest, PaintingShowsOnlyAfterUpdateTexture) {
    CustomTexture2D* texture = CustomTexture2D::create(16, 16, Color4B(0, 0, 255, 255));
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPosition(Vec2(300, 300));
    scene()->addChild(sprite);
    EXPECT_EQ(drawFrame().at(305, 305), Color4B(0, 0, 255, drawFrame().at(305, 305).a));
    // Changes a square of size 4 at (5, 5) in the texture's own pixel data; the frame keeps
    // showing blue until UpdateTexture is called.
    texture->SetSquareData(5, 5, 4, Color4B(0, 255, 0, 255));
    Color4B seen = drawFrame().at(305, 305);
    EXPECT_EQ(seen.g, 0);
    texture->UpdateTexture();
    seen = drawFrame().at(305, 305);
    EXPECT_EQ(seen.g, 255);
    EXPECT_EQ(seen.b, 0);
}

TEST_F(HudPixelTest, UnderlinesRunAlongTheBottomInTheTextColour) {
    whiteBackdrop();
    ui::Text* label = ui::Text::create();
    label->setContentSize(Size(80, 20));
    label->setPosition(Vec2(100, 100));
    label->setTextColor(Color4B(255, 0, 0, 128));
    scene()->addChild(label);
    // The underline of a ui::Text takes the text colour, alpha included.
    UnderLineComponent::create()->attachToNode(label);

    Node* plain = Node::create();
    plain->setContentSize(Size(40, 10));
    plain->setPosition(Vec2(100, 200));
    plain->setColor(Color3B(10, 200, 30));
    scene()->addChild(plain);
    // The explicit colour wins over the node's own (10, 200, 30).
    UnderLineComponent::create()->attachToNode(plain, Color3B(0, 0, 255));

    const Frame frame = drawFrame();
    // The line, one pixel thick, lies 2 units above the node's bottom edge (the pixel row at
    // y = 102 - 0.5), from the node's left edge to its right edge.
    const Color4B white(255, 255, 255, 255);
    // Reads one row lower, so line(x, 102) samples the pixel row spanning y 101 to 102.
    auto line = [&](int x, int y) { return frame.at(x, y - 1); };
    // Half alpha lets half of the white through (the draw node blends premultiplied).
    EXPECT_EQ(line(140, 102).r, 255);
    EXPECT_NEAR(line(140, 102).g, 127, kTolerance);
    EXPECT_NEAR(line(101, 102).g, 127, kTolerance);
    EXPECT_NEAR(line(178, 102).g, 127, kTolerance);
    // Rows two units below and above stay white, because the line is one pixel thick.
    EXPECT_EQ(line(140, 100), white);
    EXPECT_EQ(line(140, 104), white);
    EXPECT_EQ(line(190, 102), white);
    EXPECT_EQ(line(120, 202), Color4B(0, 0, 255, line(120, 202).a));
    EXPECT_EQ(line(150, 202), white);
}
