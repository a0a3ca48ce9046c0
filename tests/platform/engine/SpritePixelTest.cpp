/*
 * Draws sprites, a DrawNode and kept quads through the fixture and checks the resulting pixels. It
 * covers placement under anchor, scale and rotation, the direction of rotation, drawing order by z
 * and arrival, blend functions, and tint and opacity. It also covers texture rects beyond the
 * texture, stretched content size, fixArtifact, texture updates, segments, screen capture and kept
 * quads. fromBottom counts rows from the bottom, and black is where nothing was drawn.
 */
#include "SceneFixture.h"

using namespace cocos2d;
using testsupport::boundsOfNot;
using testsupport::PixelRect;
using testsupport::Pixels;
using testsupport::rgba;

namespace {
constexpr uint32_t kBlack = rgba(0, 0, 0);
constexpr uint32_t kRed = rgba(255, 0, 0);
constexpr uint32_t kGreen = rgba(0, 255, 0);
constexpr uint32_t kBlue = rgba(0, 0, 255);
} // namespace

using SpritePixelTest = SceneFixture;

TEST_F(SpritePixelTest, SpriteCoversItsRectangleForAnchorScaleAndRotation) {
    // Each case gives the rectangle of non-black pixels as x, y, width and height from the bottom.
    // Traced: 8 x 4 anchored in the middle at (20, 16) starts at (16, 14). Rotated 90 degrees
    // about the bottom-left corner, (dx, dy) becomes (dy, -dx), so the sprite spans x 20 to 24 and
    // y 8 to 16.
    struct Case {
        Vec2 anchor;
        float scaleX;
        float scaleY;
        float rotation;
        PixelRect expected;
    };
    // An 8 x 4 sprite at (20, 16).
    const Case cases[] = {
        {Vec2::ANCHOR_MIDDLE, 1, 1, 0, {16, 14, 8, 4}},
        {Vec2::ANCHOR_BOTTOM_LEFT, 1, 1, 0, {20, 16, 8, 4}},
        {Vec2::ANCHOR_TOP_LEFT, 1, 1, 0, {20, 12, 8, 4}},
        {Vec2(1, 1), 1, 1, 0, {12, 12, 8, 4}},
        {Vec2::ANCHOR_BOTTOM_LEFT, 2, 3, 0, {20, 16, 16, 12}},
        {Vec2::ANCHOR_MIDDLE, 0.5f, 1, 0, {18, 14, 4, 4}},
        {Vec2::ANCHOR_BOTTOM_LEFT, 1, 1, 90, {20, 8, 4, 8}},
        {Vec2::ANCHOR_BOTTOM_LEFT, 1, 1, 180, {12, 12, 8, 4}},
        {Vec2::ANCHOR_MIDDLE, 2, 1, 90, {18, 8, 4, 16}},
    };
    Sprite* sprite = solidSprite(8, 4, kRed);
    sprite->setPosition(20, 16);
    scene->addChild(sprite);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "anchor " << c.anchor.x << "," << c.anchor.y << " scale " << c.scaleX << "x"
                     << c.scaleY << " rotation " << c.rotation);
        sprite->setAnchorPoint(c.anchor);
        sprite->setScale(c.scaleX, c.scaleY);
        sprite->setRotation(c.rotation);
        const Pixels frame = drawFrame();
        ASSERT_EQ(frame.width, kWidth);
        EXPECT_EQ(boundsOfNot(frame, kBlack), c.expected);
        // The expected rectangle's corner pixel must be the sprite's own colour, not just
        // non-black.
        EXPECT_EQ(frame.fromBottom(c.expected.x, c.expected.y), kRed);
    }
}

TEST_F(SpritePixelTest, PositiveRotationTurnsClockwise) {
    // Left half red, right half green; turned 90 degrees clockwise, red is on top.
    Pixels pixels = testsupport::solidPixels(8, 8, kRed);
    for (int y = 0; y < 8; ++y) {
        for (int x = 4; x < 8; ++x)
            pixels.set(x, y, kGreen);
    }
    Sprite* sprite = Sprite::createWithTexture(makeTexture(pixels));
    sprite->setPosition(32, 24);
    sprite->setRotation(90);
    scene->addChild(sprite);
    const Pixels frame = drawFrame();
    // The sprite is centred on (32, 24), so y 26 lies in its top half and y 21 in its bottom half.
    EXPECT_EQ(frame.fromBottom(30, 26), kRed);
    EXPECT_EQ(frame.fromBottom(30, 21), kGreen);
}

TEST_F(SpritePixelTest, ChildrenDrawByZThenArrivalAndBelowZeroBeforeTheirParent) {
    // Three overlapping 8 x 8 sprites on one spot: the colour on top is the last drawn.
    Sprite* parent = solidSprite(8, 8, kRed);
    parent->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    parent->setPosition(10, 10);
    scene->addChild(parent);
    Sprite* green = solidSprite(8, 8, kGreen);
    Sprite* blue = solidSprite(8, 8, kBlue);
    for (Sprite* child : {green, blue})
        child->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    parent->addChild(green, 1);
    // Both have z 1; blue arrived later, so it draws on top.
    parent->addChild(blue, 1);
    EXPECT_EQ(drawFrame().fromBottom(12, 12), kBlue) << "equal z: order of arrival";

    // Setting z to the value green already has still moves it after blue among the z 1 children.
    green->setLocalZOrder(1);
    EXPECT_EQ(drawFrame().fromBottom(12, 12), kGreen) << "a changed z goes after its equals";

    // Green now draws before the parent and blue after it.
    green->setLocalZOrder(-1);
    EXPECT_EQ(drawFrame().fromBottom(12, 12), kBlue);
    // With both children below zero, both draw before the red parent, which covers them.
    blue->setLocalZOrder(-2);
    EXPECT_EQ(drawFrame().fromBottom(12, 12), kRed) << "negative z under the parent";

    blue->setLocalZOrder(-1);
    // Blue at -1 is still under the parent.
    EXPECT_EQ(drawFrame().fromBottom(12, 12), kRed);
    parent->setVisible(false);
    EXPECT_EQ(drawFrame().fromBottom(12, 12), kBlack) << "a hidden node hides its children";
}

TEST_F(SpritePixelTest, BlendFunctionsFollowTheirFormulas) {
    struct Case {
        BlendFunc blend;
        // result = src * srcFactor + dst * dstFactor, channel by channel in 0..1.
        float (*result)(float src, float srcAlpha, float dst);
    };
    // Traced for red with the first case: 220 * 96/255 + 40 * 159/255 is about 82.8 + 24.9 =
    // 107.8, and the drawn red is expected within 1 of that.
    const Case cases[] = {
        {BlendFunc::ALPHA_NON_PREMULTIPLIED,
         [](float s, float a, float d) { return s * a + d * (1 - a); }},
        {BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_COLOR},
         [](float s, float, float d) { return s + d * (1 - s); }},
    };
    const uint32_t background = rgba(40, 120, 200);
    const uint32_t source = rgba(220, 100, 30, 96);
    Sprite* below = solidSprite(16, 16, background);
    below->setPosition(32, 24);
    scene->addChild(below);
    Sprite* above = solidSprite(16, 16, source);
    above->setPosition(32, 24);
    scene->addChild(above);
    for (const Case& c : cases) {
        above->setBlendFunc(c.blend);
        const uint32_t drawn = drawFrame().fromBottom(32, 24);
        // The source's fourth channel as a fraction: 96/255 is about 0.38.
        const float alpha = testsupport::channel(source, 3) / 255.0f;
        for (int i = 0; i < 3; ++i) {
            const float expected = c.result(testsupport::channel(source, i) / 255.0f, alpha,
                                            testsupport::channel(background, i) / 255.0f);
            EXPECT_NEAR(testsupport::channel(drawn, i), expected * 255.0f, 1.0f)
                << "blend " << c.blend.src << "/" << c.blend.dst << " channel " << i;
        }
    }
}

TEST_F(SpritePixelTest, ColourAndOpacityTintTheTexture) {
    Sprite* sprite = solidSprite(8, 8, rgba(200, 100, 50));
    sprite->setPosition(32, 24);
    sprite->setColor(Color3B(128, 255, 0));
    sprite->setOpacity(255);
    scene->addChild(sprite);
    // The tint multiplies channel by channel: 200 * 128/255 is about 100, 100 * 255/255 is 100,
    // and 50 * 0 is 0.
    const uint32_t tinted = drawFrame().fromBottom(32, 24);
    EXPECT_NEAR(testsupport::channel(tinted, 0), 100, 1);
    EXPECT_NEAR(testsupport::channel(tinted, 1), 100, 1);
    EXPECT_EQ(testsupport::channel(tinted, 2), 0);

    sprite->setColor(Color3B::WHITE);
    // Opacity 0 leaves the background black.
    sprite->setOpacity(0);
    EXPECT_EQ(drawFrame().fromBottom(32, 24), kBlack);
}

TEST_F(SpritePixelTest, RectangleBeyondTheTextureClampsToItsEdge) {
    // A 4 x 4 texture: left column red, the rest green; the rectangle reaches 4 texels past the
    // left edge and 4 past the right one.
    Pixels pixels = testsupport::solidPixels(4, 4, kGreen);
    for (int y = 0; y < 4; ++y)
        pixels.set(0, y, kRed);
    Texture2D* texture = makeTexture(pixels);
    // Nearest sampling keeps the red and green texels from mixing at their border.
    texture->setAliasTexParameters();
    Sprite* sprite = Sprite::createWithTexture(texture);
    // The rect spans texels -4 to 8. The four texels before column 0, plus column 0 itself, draw
    // red at x 10 to 14. Columns 1 to 3, plus the four texels past the edge, draw green at x 15 to
    // 21.
    sprite->setTextureRect(Rect(-4, 0, 12, 4));
    sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    sprite->setPosition(10, 10);
    scene->addChild(sprite);
    const Pixels frame = drawFrame();
    EXPECT_EQ(boundsOfNot(frame, kBlack), (PixelRect{10, 10, 12, 4}));
    for (int x = 10; x < 15; ++x)
        EXPECT_EQ(frame.fromBottom(x, 11), kRed) << x;
    for (int x = 15; x < 22; ++x)
        EXPECT_EQ(frame.fromBottom(x, 11), kGreen) << x;
}

TEST_F(SpritePixelTest, ContentSizeStretchesTheQuad) {
    Sprite* sprite = solidSprite(8, 4, kRed);
    sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    sprite->setPosition(4, 4);
    // The 8 x 4 texture is stretched over 20 x 10 pixels.
    sprite->setContentSize(Size(20, 10));
    scene->addChild(sprite);
    EXPECT_EQ(boundsOfNot(drawFrame(), kBlack), (PixelRect{4, 4, 20, 10}));
}

TEST_F(SpritePixelTest, FixArtifactKeepsFilteringInsideTheFrame) {
    // Two 4 x 4 frames side by side; the left one drawn four times larger with linear filtering.
    Pixels pixels = testsupport::solidPixels(8, 4, kRed);
    for (int y = 0; y < 4; ++y) {
        for (int x = 4; x < 8; ++x)
            pixels.set(x, y, kGreen);
    }
    Texture2D* texture = makeTexture(pixels);
    texture->setAntiAliasTexParameters();
    // Only the left 4 x 4 frame is drawn, scaled 4 times to cover 16 x 16 pixels from the origin.
    Sprite* sprite = Sprite::createWithTexture(texture, Rect(0, 0, 4, 4));
    sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    sprite->setScale(4);
    sprite->setPosition(0, 0);
    scene->addChild(sprite);
    // The rightmost column samples at the frame's edge, where the green frame bleeds in.
    EXPECT_NE(testsupport::channel(drawFrame().fromBottom(15, 8), 1), 0);
    // With this set, the rightmost column is expected to be pure red, while the drawn size stays
    // 16 x 16.
    sprite->fixArtifact(true);
    EXPECT_EQ(drawFrame().fromBottom(15, 8), kRed);
    EXPECT_EQ(boundsOfNot(drawFrame(), kBlack), (PixelRect{0, 0, 16, 16}));
}

TEST_F(SpritePixelTest, TextureDataIsVisibleOnlyAfterTheUpdate) {
    // The buffer's first row is the texture's top row.
    Pixels pixels = testsupport::solidPixels(4, 4, kRed);
    Texture2D* texture = makeTexture(pixels);
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    sprite->setPosition(10, 10);
    scene->addChild(sprite);
    // Screen row 13 is the sprite's top row, which holds the buffer's first row.
    EXPECT_EQ(drawFrame().fromBottom(10, 13), kRed);

    for (int x = 0; x < 4; ++x)
        pixels.set(x, 0, kBlue);
    EXPECT_EQ(drawFrame().fromBottom(10, 13), kRed) << "the buffer alone changes nothing";
    ASSERT_TRUE(texture->updateWithData(pixels.rgba.data(), 0, 0, 4, 4));
    const Pixels frame = drawFrame();
    EXPECT_EQ(frame.fromBottom(10, 13), kBlue);
    EXPECT_EQ(frame.fromBottom(10, 12), kRed);

    // A region reaching past the texture, or starting at a negative offset, is rejected.
    EXPECT_FALSE(texture->updateWithData(pixels.rgba.data(), 1, 0, 4, 4));
    EXPECT_FALSE(texture->updateWithData(pixels.rgba.data(), 0, -1, 4, 4));
}

TEST_F(SpritePixelTest, DrawSegmentIsThickWithRoundEnds) {
    DrawNode* node = DrawNode::create();
    node->drawSegment(Vec2(20, 20), Vec2(40, 20), 4, Color4F(0, 1, 0, 1));
    scene->addChild(node);
    const Pixels frame = drawFrame();
    // With 4 as the radius, the bounds run from 20 - 4 to 40 + 4 across and from 20 - 4 to 20 + 4
    // up, giving 28 x 8.
    EXPECT_EQ(boundsOfNot(frame, kBlack), (PixelRect{16, 16, 28, 8}));
    EXPECT_EQ(frame.fromBottom(30, 16), kGreen) << "body, bottom edge";
    EXPECT_EQ(frame.fromBottom(16, 19), kGreen) << "start cap, tip";
    // Corners of the bounding box fall outside the round caps.
    EXPECT_EQ(frame.fromBottom(16, 16), kBlack) << "start cap, corner cut round";
    EXPECT_EQ(frame.fromBottom(43, 23), kBlack) << "end cap, corner cut round";

    node->clear();
    // After clear, nothing is drawn.
    EXPECT_EQ(boundsOfNot(drawFrame(), kBlack), PixelRect{});
}

TEST_F(SpritePixelTest, CapturedScreenReadsBackAsTheFrame) {
    Sprite* sprite = solidSprite(8, 4, rgba(10, 200, 30));
    sprite->setPosition(20, 20);
    scene->addChild(sprite);
    int calls = 0;
    bool succeeded = false;
    std::string path;
    utils::captureScreen(
        [&](bool ok, const std::string& file) {
            ++calls;
            succeeded = ok;
            path = file;
        },
        "shot.png");
    // The capture waits for a frame to be drawn, so there is no callback before that.
    EXPECT_EQ(calls, 0);
    const Pixels frame = drawFrame();
    ASSERT_EQ(calls, 1);
    EXPECT_TRUE(succeeded);
    // The file name given is placed under the writable path.
    EXPECT_EQ(path, FileUtils::getInstance()->getWritablePath() + "shot.png");
    const Pixels saved =
        testsupport::decodeImage(FileUtils::getInstance()->getStringFromFile(path));
    EXPECT_EQ(saved.width, kWidth);
    EXPECT_EQ(saved.height, kHeight);
    EXPECT_EQ(saved.rgba, frame.rgba);
    drawFrame();
    // A second frame does not call again: one capture gives one callback.
    EXPECT_EQ(calls, 1);
}

// Quads a node keeps are drawn from their own buffer between batches of the renderer's: each
// batch shows where it belongs, also in a frame where a kept quad changed.
TEST_F(SpritePixelTest, KeptQuadsDrawBetweenTheRenderersOwnBatches) {
    Node* kept = Node::create();
    kept->setKeepsChildQuads(true);
    const auto place = [](Node* parent, uint32_t colour, float x) {
        Sprite* sprite = solidSprite(4, 4, colour);
        sprite->setPosition(x, 10);
        parent->addChild(sprite);
        return sprite;
    };
    place(scene, kRed, 10);
    scene->addChild(kept);
    Sprite* middle = place(kept, kGreen, 20);
    place(scene, kBlue, 30);
    // Frame 0 is the first draw, frame 1 repeats it unchanged, and frame 2 moves the kept green
    // sprite up to y 30.
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        if (frame == 2)
            middle->setPosition(20, 30);
        const float y = frame == 2 ? 30.0f : 10.0f;
        const Pixels pixels = drawFrame();
        EXPECT_EQ(pixels.fromBottom(10, 10), kRed);
        EXPECT_EQ(pixels.fromBottom(20, static_cast<int>(y)), kGreen);
        EXPECT_EQ(pixels.fromBottom(30, 10), kBlue);
        // The spot the green sprite is not at must stay black, so a stale kept quad would show.
        EXPECT_EQ(pixels.fromBottom(20, frame == 2 ? 10 : 30), kBlack);
    }
}
