/*
 * Checks, pixel by pixel, that sprites cut from a generated sprite sheet draw exactly where a
 * sprite made from the whole untrimmed image would, including trimmed and rotated frames. The
 * fixture resets the director, file layer and frame cache, then opens a 256 by 256 headless view
 * whose design size equals its frame size. It runs a scene holding one empty layer. draw() puts a
 * single sprite under that layer, steps one frame and reads the framebuffer back. The test loads
 * each sheet in formats 2 and 3 and compares the two renderings for every laid-out frame at two
 * anchors, allowing one step of difference per byte.
 */
#include "HostHarness.h"
#include "SpriteSheetWriter.h"
#include "cocos2d.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace cocos2d;
using testsupport::Pixels;
using testsupport::SheetFrame;
using testsupport::SpriteSheetWriter;
using testsupport::TempDir;

namespace {

// Side of the square view and of its design resolution, in pixels; draw() checks the read-back
// width against it.
constexpr int kView = 256;

class SheetFramePixels : public ::testing::Test {
protected:
    void SetUp() override {
        Director* director = Director::getInstance();
        // Resetting the director and recreating the file and frame-cache singletons keeps search
        // paths, sheets and textures from an earlier test out of this one; the new FileUtils looks
        // only in the temporary directory.
        director->reset();
        FileUtils::destroyInstance();
        FileUtils::getInstance()->setSearchPaths({_dir.path()});
        SpriteFrameCache::destroyInstance();
        GLViewImpl* view = GLViewImpl::createHeadless("sheet frames");
        view->setFrameSize(kView, kView);
        // With EXACT_FIT and equal frame and design sizes, one design unit is one pixel, so a
        // position such as (100, 120) falls on whole pixels.
        view->setDesignResolutionSize(kView, kView, ResolutionPolicy::EXACT_FIT);
        director->setOpenGLView(view);
        Scene* scene = Scene::create();
        _layer = Node::create();
        scene->addChild(_layer);
        director->runWithScene(scene);
        // One frame is stepped so the scene is already running before the first sprite is drawn.
        director->mainLoop(1.0f / 60.0f);
    }
    void TearDown() override {
        SpriteFrameCache::destroyInstance();
        Director::getInstance()->reset();
        FileUtils::destroyInstance();
    }

    // The frame drawn with only this sprite in the scene.
    std::vector<unsigned char> draw(Sprite* sprite) {
        // Clearing the layer first means each read-back shows only the sprite passed in, not the
        // one from the previous call.
        _layer->removeAllChildren();
        _layer->addChild(sprite);
        Director::getInstance()->mainLoop(1.0f / 60.0f);
        std::vector<unsigned char> rgba;
        int width = 0;
        int height = 0;
        // A failed read or a wrong width is recorded but the buffer is still returned; the
        // caller's size comparison then reports the mismatch.
        EXPECT_TRUE(Director::getInstance()->getOpenGLView()->readFramePixels(rgba, width, height));
        EXPECT_EQ(width, kView);
        return rgba;
    }

    TempDir _dir;
    // Holds the sprite drawn; the scene's own camera stays beside it.
    Node* _layer = nullptr;
};

// Builds an RGBA8888 texture of the given image's exact size and autoreleases it, so it lasts
// beyond the current frame only while something holds a reference to it.
Texture2D* textureOf(const Pixels& pixels) {
    auto* texture = new Texture2D();
    texture->initWithData(pixels.rgba.data(), static_cast<ssize_t>(pixels.rgba.size()),
                          Texture2D::PixelFormat::RGBA8888, pixels.width, pixels.height,
                          Size(pixels.width, pixels.height));
    // Nearest-pixel sampling keeps edges unblended, which the byte comparison needs.
    texture->setAliasTexParameters();
    texture->autorelease();
    return texture;
}

} // namespace

TEST_F(SheetFramePixels, RotatedAndTrimmedFramesLandWhereTheUntrimmedImageWould) {
    // Each format is written under its own base name, so the frame cache treats the two sheets as
    // separate files.
    for (int format : {2, 3}) {
        SpriteSheetWriter writer(format);
        SheetFrame frame;
        frame.width = 96;
        frame.height = 64;
        frame.name = "upright.png";
        writer.add(frame);
        // The frame object is reused, so settings build up: trimmed.png stores 96-10-2 = 84 by
        // 64-4-12 = 48 pixels; rotated.png is the same cut, turned; tall.png keeps the rotation
        // and the top and bottom trims, but is 128 high and cut 30 on the right only.
        frame.trimLeft = 10;
        frame.trimTop = 4;
        frame.trimRight = 2;
        frame.trimBottom = 12;
        frame.name = "trimmed.png";
        writer.add(frame);
        frame.rotated = true;
        frame.name = "rotated.png";
        writer.add(frame);
        frame.height = 128;
        frame.trimLeft = 0;
        frame.trimRight = 30;
        frame.name = "tall.png";
        writer.add(frame);
        const std::string base = "f" + std::to_string(format);
        writer.write(_dir.path() + base);
        ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile(base + ".plist"));
        // The sheet texture gets the same nearest-pixel sampling as the whole-image texture, so
        // both renderings sample alike.
        Director::getInstance()
            ->getTextureCache()
            ->getTextureForKey(base + ".png")
            ->setAliasTexParameters();

        for (const auto& placed : writer.layout()) {
            for (const Vec2& anchor : {Vec2(0.5f, 0.5f), Vec2(0.0f, 1.0f)}) {
                SCOPED_TRACE(std::to_string(format) + " " + placed.frame.name + " anchor " +
                             std::to_string(anchor.x) + "," + std::to_string(anchor.y));
                Sprite* fromSheet = Sprite::createWithSpriteFrameName(placed.frame.name);
                ASSERT_NE(fromSheet, nullptr);
                Sprite* whole =
                    Sprite::createWithTexture(textureOf(writer.untrimmed(placed.frame.name)));
                // Retaining both keeps them alive through the autorelease pool drain in draw()'s
                // frame step and through the next draw() removing them from the layer.
                for (Sprite* sprite : {fromSheet, whole}) {
                    sprite->retain();
                    sprite->setAnchorPoint(anchor);
                    sprite->setPosition(100.0f, 120.0f);
                }
                // A sheet sprite must report the untrimmed original size, not the stored
                // rectangle.
                EXPECT_EQ(fromSheet->getContentSize(), whole->getContentSize());
                const std::vector<unsigned char> expected = draw(whole);
                const std::vector<unsigned char> actual = draw(fromSheet);
                fromSheet->release();
                whole->release();
                ASSERT_EQ(actual.size(), expected.size());
                size_t differing = 0;
                size_t lit = 0;
                for (size_t i = 0; i < expected.size(); ++i) {
                    // A byte counts as differing only when it is off by more than 1, which absorbs
                    // rounding in blending.
                    differing += std::abs(int(actual[i]) - int(expected[i])) > 1;
                    lit += expected[i] != 0;
                }
                EXPECT_EQ(differing, 0u);
                // Without enough lit bytes, two blank or off-screen renderings would match and the
                // comparison would prove nothing.
                EXPECT_GT(lit, 1000u) << "the image is on screen";
            }
        }
    }
}
