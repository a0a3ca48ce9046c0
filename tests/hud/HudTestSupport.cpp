/*
 * Sets up each HUD test's client: both DejaVu fonts are written to the launcher folder before
 * launch, then a fresh scene runs and one frame is stepped. Frame::at splits a packed pixel into
 * r, g, b, a, counting y from the bottom.
 */
#include "HudTestSupport.h"

const char* const HudTest::kSans = "fonts/sans.ttf";
const char* const HudTest::kMono = "fonts/mono.ttf";

HudTest::HudTest() {
    harness.writeLauncherFile(kSans, testsupport::readBinaryFile(testsupport::kDejaVuSans));
    harness.writeLauncherFile(kMono, testsupport::readBinaryFile(testsupport::kDejaVuSansMono));
    harness.launch();
    _scene = cocos2d::Scene::create();
    cocos2d::Director::getInstance()->runWithScene(_scene);
    frame();
}

HudTest::~HudTest() = default;

cocos2d::Color4B HudTest::Frame::at(int x, int y) const {
    const uint32_t colour = pixels.fromBottom(x, y);
    return cocos2d::Color4B(testsupport::channel(colour, 0), testsupport::channel(colour, 1),
                            testsupport::channel(colour, 2), testsupport::channel(colour, 3));
}

HudTest::Frame HudTest::drawFrame() {
    frame();
    Frame drawn{testsupport::readFrame()};
    EXPECT_GT(drawn.pixels.width, 0);
    return drawn;
}
