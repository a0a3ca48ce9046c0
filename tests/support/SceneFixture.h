/*
 * Sets up a 64 by 48 view with an exact-fit design size, starts an empty scene on it for each
 * test, and lets tests render one frame at a time through the host harness and read the pixels
 * back. Test sprites are made from in-memory pixel buffers wrapped in autoreleased textures.
 */
#pragma once

#include "HostHarness.h"
#include "Images.h"
#include "cocos2d.h"

#include <gtest/gtest.h>

// A running scene on a small window-less view, drawn one frame at a time.
class SceneFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    void SetUp() override {
        cocos2d::GLView* view = cocos2d::Director::getInstance()->getOpenGLView();
        view->setFrameSize(kWidth, kHeight);
        // With the design size equal to the frame size, EXACT_FIT scales by 1, so one design unit
        // is one pixel in the frames read back.
        view->setDesignResolutionSize(kWidth, kHeight, cocos2d::ResolutionPolicy::EXACT_FIT);
        scene = cocos2d::Scene::create();
        cocos2d::Director::getInstance()->runWithScene(scene);
    }

    testsupport::Pixels drawFrame() {
        host.stepFrame();
        return testsupport::readFrame();
    }

    // A texture of the pixels, autoreleased.
    static cocos2d::Texture2D* makeTexture(const testsupport::Pixels& pixels) {
        // The new texture holds one reference; autorelease hands it to the pool, so a sprite that
        // takes it keeps it alive and an unused one is released later.
        auto* texture = new cocos2d::Texture2D();
        texture->initWithData(
            pixels.rgba.data(), static_cast<ssize_t>(pixels.rgba.size()),
            cocos2d::Texture2D::PixelFormat::RGBA8888, pixels.width, pixels.height,
            cocos2d::Size(static_cast<float>(pixels.width), static_cast<float>(pixels.height)));
        texture->autorelease();
        return texture;
    }

    static cocos2d::Sprite* solidSprite(int width, int height, uint32_t colour) {
        return cocos2d::Sprite::createWithTexture(
            makeTexture(testsupport::solidPixels(width, height, colour)));
    }

    testsupport::HostHarness host;
    cocos2d::Scene* scene = nullptr;
};
