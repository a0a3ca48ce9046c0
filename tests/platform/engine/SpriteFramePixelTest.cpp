/*
 * Draws sprites from frames of a sheet laid out by SpriteSheetWriter and compares the pixels with
 * each frame's untrimmed image. It then checks that a sprite made from a frame, and a frame's
 * clone, take over the frame's texture, rect, offset and original size.
 */
#include "SceneFixture.h"
#include "SpriteSheetWriter.h"

using namespace cocos2d;
using testsupport::Pixels;
using testsupport::SheetFrame;
using testsupport::SpriteSheetWriter;

using SpriteFramePixelTest = SceneFixture;

// Each frame, whether trimmed, rotated or both, lands where its untrimmed image would.
TEST_F(SpriteFramePixelTest, RotatedAndTrimmedFramesDrawTheUntrimmedImage) {
    SpriteSheetWriter writer(2);
    writer.add("plain.png", 12, 10);
    SheetFrame trimmed{"trimmed.png", 20, 16, false, 3, 2, 5, 4, {}};
    writer.add(trimmed);
    // Same image and trim as trimmed, with rotated set.
    SheetFrame rotated = trimmed;
    rotated.name = "rotated.png";
    rotated.rotated = true;
    writer.add(rotated);
    SheetFrame rotatedWhole{"rotated-whole.png", 14, 9, true, 0, 0, 0, 0, {}};
    writer.add(rotatedWhole);

    Texture2D* texture = makeTexture(writer.texture());
    // Nearest sampling keeps neighbouring frames on the sheet from bleeding into the compared
    // pixels.
    texture->setAliasTexParameters();
    Sprite* sprite = Sprite::create();
    sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    sprite->setPosition(7, 5);
    scene->addChild(sprite);
    for (const auto& placed : writer.layout()) {
        const SheetFrame& f = placed.frame;
        SCOPED_TRACE(f.name);
        // The frame is built from where the writer placed it: its stored rect, rotation, offset
        // and original size.
        SpriteFrame* frame = SpriteFrame::createWithTexture(
            texture, Rect(placed.x, placed.y, placed.storedWidth, placed.storedHeight), f.rotated,
            Vec2(placed.offsetX, placed.offsetY), Size(f.width, f.height));
        sprite->setSpriteFrame(frame);
        // The content size is the original size, not the stored rect's size.
        EXPECT_EQ(sprite->getContentSize(), Size(f.width, f.height));
        EXPECT_EQ(sprite->getSpriteFrame(), frame);

        const Pixels frameImage = drawFrame();
        const Pixels expected = writer.untrimmed(f.name);
        int mismatches = 0;
        for (int y = 0; y < f.height; ++y) {
            for (int x = 0; x < f.width; ++x) {
                // Where the untrimmed image's alpha byte is zero, nothing is drawn, so black
                // shows.
                const uint32_t want =
                    expected.at(x, y) >> 24 == 0 ? testsupport::rgba(0, 0, 0) : expected.at(x, y);
                // Image rows run from the top and frame rows from the bottom; the sprite's
                // bottom-left corner is at (7, 5).
                if (frameImage.fromBottom(7 + x, 5 + f.height - 1 - y) != want)
                    ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST_F(SpriteFramePixelTest, SpriteCreatedFromAFrameMatchesTheFrame) {
    Texture2D* texture = makeTexture(testsupport::solidPixels(16, 16, testsupport::rgba(9, 9, 9)));
    SpriteFrame* frame =
        SpriteFrame::createWithTexture(texture, Rect(2, 3, 6, 4), false, Vec2(1, -1), Size(10, 8));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getTexture(), texture);
    EXPECT_EQ(sprite->getTextureRect(), Rect(2, 3, 6, 4));
    EXPECT_EQ(sprite->getContentSize(), Size(10, 8));
    EXPECT_EQ(sprite->getOffsetPosition(), Vec2(1, -1));
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(Sprite::createWithTexture(nullptr), nullptr);

    SpriteFrame* copy = frame->clone();
    EXPECT_NE(copy, frame);
    EXPECT_EQ(copy->getTexture(), texture);
    EXPECT_EQ(copy->getRect(), frame->getRect());
    EXPECT_EQ(copy->getOffset(), frame->getOffset());
    EXPECT_EQ(copy->getOriginalSize(), frame->getOriginalSize());
}
