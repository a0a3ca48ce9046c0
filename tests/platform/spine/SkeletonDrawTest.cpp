#include "SceneFixture.h"
#include "SkeletonWriter.h"
#include "spine/SkeletonAnimation.h"

#include <cstdlib>

using testsupport::channel;
using testsupport::Pixels;
using testsupport::rgba;

namespace {

constexpr uint32_t kBlack = rgba(0, 0, 0);
constexpr uint32_t kBlue = rgba(0, 0, 255);
constexpr uint32_t kRed = rgba(255, 0, 0);
constexpr uint32_t kGreen = rgba(0, 255, 0);

// Within two steps per channel of the expected colour.
::testing::AssertionResult near(uint32_t actual, uint32_t expected) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(int(channel(actual, i)) - int(channel(expected, i))) > 2) {
            return ::testing::AssertionFailure()
                   << std::hex << "0x" << actual << " is not near 0x" << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

// The sample skeleton placed so that its root is at (24, -8) of the 64 x 48 view: the body
// covers x 14..34, y 2..42 and the hand x 24..40, y 38..46 (red left half, green right half).
class SkeletonDrawTest : public SceneFixture {
protected:
    spine::SkeletonAnimation* place(const testsupport::SkeletonJsonWriter& skeleton) {
        for (const auto& [name, content] : testsupport::sampleFiles())
            host.writeLauncherFile("spine/" + name, content);
        host.writeLauncherFile("spine/sample.json", skeleton.text());
        host.launch();
        auto* node =
            spine::SkeletonAnimation::createWithFile("spine/sample.json", "spine/sample.atlas");
        node->setPosition(24, -8);
        scene->addChild(node);
        return node;
    }

    // The frame drawn with the node's animation at exactly the given time.
    Pixels drawAt(spine::SkeletonAnimation* node, float time) {
        const int frames = int(time * 64);
        for (int i = 0; i < frames; ++i)
            cocos2d::Director::getInstance()->mainLoop(1.0f / 64);
        node->setTimeScale(0);
        Pixels frame = drawFrame();
        node->setTimeScale(1);
        return frame;
    }
};

TEST_F(SkeletonDrawTest, RegionsInDrawOrderWithTheirRotationAndSlotColour) {
    spine::SkeletonAnimation* node = place(testsupport::sampleSkeleton());
    Pixels frame = drawFrame();
    EXPECT_EQ(testsupport::boundsOfNot(frame, kBlack), (testsupport::PixelRect{14, 2, 26, 44}));
    EXPECT_TRUE(near(frame.fromBottom(16, 10), kBlue));
    // The hand is drawn over the body; its image stands upright although the page stores it
    // turned.
    EXPECT_TRUE(near(frame.fromBottom(26, 40), kRed));
    EXPECT_TRUE(near(frame.fromBottom(38, 40), kGreen));

    // From 0.5 on, "reorder" draws the body over the hand.
    node->setAnimation(0, "reorder", false);
    frame = drawAt(node, 0.5f);
    EXPECT_TRUE(near(frame.fromBottom(26, 40), kBlue));
    EXPECT_TRUE(near(frame.fromBottom(38, 40), kGreen));

    // Slot colour at 0.5: half transparent, green and blue halved, over black.
    node->setAnimation(0, "change", false);
    frame = drawAt(node, 0.5f);
    EXPECT_TRUE(near(frame.fromBottom(16, 10), rgba(0, 0, 64)));
}

TEST_F(SkeletonDrawTest, NodeColourAndOpacityTintEverything) {
    spine::SkeletonAnimation* node = place(testsupport::sampleSkeleton());
    node->setColor(cocos2d::Color3B(255, 255, 0));
    const Pixels frame = drawFrame();
    EXPECT_TRUE(near(frame.fromBottom(16, 10), kBlack));
    EXPECT_TRUE(near(frame.fromBottom(26, 40), kRed));
    EXPECT_TRUE(near(frame.fromBottom(38, 40), kGreen));
    node->setOpacity(0);
    EXPECT_EQ(testsupport::boundsOfNot(drawFrame(), kBlack), testsupport::PixelRect{});
}

TEST_F(SkeletonDrawTest, AdditiveSlotsAddTheirColour) {
    testsupport::SkeletonJsonWriter skeleton = testsupport::sampleSkeleton();
    skeleton.set("/slots/1/blend", R"("additive")");
    place(skeleton);
    const Pixels frame = drawFrame();
    EXPECT_TRUE(near(frame.fromBottom(26, 40), rgba(255, 0, 255)));
    EXPECT_TRUE(near(frame.fromBottom(38, 40), kGreen));
}

TEST_F(SkeletonDrawTest, MeshesAreDrawnWithTheirTextureCoordinates) {
    testsupport::SkeletonJsonWriter skeleton = testsupport::sampleSkeleton();
    // The hand as a mesh over the same rectangle: left half red, right half green.
    skeleton.attachment("default", "hand", "hand",
                        R"({"type": "mesh", "uvs": [0, 1, 0, 0, 1, 0, 1, 1],
                            "triangles": [0, 1, 2, 2, 3, 0], "hull": 4,
                            "vertices": [0, -4, 0, 4, 16, 4, 16, -4]})");
    place(skeleton);
    const Pixels frame = drawFrame();
    EXPECT_TRUE(near(frame.fromBottom(26, 40), kRed));
    EXPECT_TRUE(near(frame.fromBottom(38, 40), kGreen));
}

TEST_F(SkeletonDrawTest, DebugOutlinesOfSlotsAndBones) {
    spine::SkeletonAnimation* node = place(testsupport::sampleSkeleton());
    node->setOpacity(0);
    EXPECT_EQ(testsupport::boundsOfNot(drawFrame(), kBlack), testsupport::PixelRect{});
    node->setDebugSlotsEnabled(true);
    Pixels frame = drawFrame();
    // The body's outline runs up its left edge; its inside stays empty.
    EXPECT_TRUE(near(frame.fromBottom(14, 20), kBlue));
    EXPECT_TRUE(near(frame.fromBottom(20, 20), kBlack));
    node->setDebugSlotsEnabled(false);
    node->setDebugBonesEnabled(true);
    frame = drawFrame();
    // The torso runs up from (24, 2) for 40; the arm right from (24, 42) for 20.
    EXPECT_TRUE(near(frame.fromBottom(24, 20), kRed));
    EXPECT_TRUE(near(frame.fromBottom(34, 42), kRed));
    EXPECT_TRUE(near(frame.fromBottom(14, 20), kBlack));
}

TEST_F(SkeletonDrawTest, NodesOfOnePageShareDrawCalls) {
    spine::SkeletonAnimation* first = place(testsupport::sampleSkeleton());
    first->setAnimation(0, "walk", true);
    for (int i = 0; i < 9; ++i) {
        auto* node =
            spine::SkeletonAnimation::createWithFile("spine/sample.json", "spine/sample.atlas");
        node->setAnimation(0, "walk", true);
        scene->addChild(node);
    }
    cocos2d::Renderer* renderer = cocos2d::Director::getInstance()->getRenderer();
    host.stepFrame();
    renderer->resetStats();
    host.stepFrame();
    EXPECT_EQ(renderer->getDrawCalls(), 1u);
    EXPECT_EQ(renderer->getDrawnVertices(), 10u * 8);
}

} // namespace
