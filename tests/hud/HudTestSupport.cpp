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
    const size_t offset = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
    return cocos2d::Color4B(rgba[offset], rgba[offset + 1], rgba[offset + 2], rgba[offset + 3]);
}

HudTest::Frame HudTest::drawFrame() {
    frame();
    Frame drawn;
    auto* view = static_cast<cocos2d::GLViewImpl*>(cocos2d::Director::getInstance()->getOpenGLView());
    EXPECT_TRUE(view->readFramePixels(drawn.rgba, drawn.width, drawn.height));
    return drawn;
}
