#pragma once

// A launched headless client with the DejaVu fonts in its launcher folder and a running scene
// to which HUD nodes are added; frames are stepped one at a time.
#include "Fonts.h"
#include "HostHarness.h"
#include "Images.h"
#include "cocos2d.h"

#include <gtest/gtest.h>

class HudTest : public ::testing::Test {
protected:
    HudTest();
    ~HudTest() override;

    // Both fonts sit in the launcher folder: "fonts/sans.ttf" and "fonts/mono.ttf".
    static const char* const kSans;
    static const char* const kMono;

    cocos2d::Scene* scene() const { return _scene; }
    void frame(int count = 1) { harness.stepFrame(count); }

    // A frame read back from the headless target; (x, y) in world pixels, y up.
    struct Frame {
        testsupport::Pixels pixels;
        cocos2d::Color4B at(int x, int y) const;
    };
    // Draws one frame and reads it back.
    Frame drawFrame();

    testsupport::HostHarness harness;

private:
    cocos2d::Scene* _scene = nullptr;
};
