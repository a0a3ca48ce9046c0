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
