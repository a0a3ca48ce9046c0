#include "HostHarness.h"
#include "Images.h"
#include "cocos2d.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace cocos2d;

namespace {
// Runs a scene with a moving sprite where no GL driver loads; returns what went wrong.
std::string runWithoutGL() {
    setenv("LIBGL_DRIVERS_PATH", "/nonexistent", 1);
    testsupport::HostHarness host;
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    const testsupport::Pixels pixels = testsupport::solidPixels(4, 4, testsupport::rgba(1, 2, 3));
    auto* texture = new Texture2D();
    const bool made = texture->initWithData(pixels.rgba.data(), 64,
                                            Texture2D::PixelFormat::RGBA8888, 4, 4, Size(4, 4));
    texture->autorelease();
    Sprite* sprite = Sprite::createWithTexture(texture);
    scene->addChild(sprite);
    sprite->runAction(MoveTo::create(0.1f, Vec2(30, 0)));
    host.stepFrame(20);

    std::string problems;
    if (!host.log().contains("null renderer"))
        problems += "no log line; ";
    if (!made || texture->getName() != 0 || texture->getPixelsWide() != 4)
        problems += "texture; ";
    if (sprite->getPosition() != Vec2(30, 0))
        problems += "action did not run; ";
    if (Director::getInstance()->getRenderer()->getDrawCalls() != 1)
        problems += "nothing batched; ";
    if (!testsupport::readFrame().rgba.empty())
        problems += "a frame to read; ";
    return problems;
}
} // namespace

// In a process of its own: the GL context is made once per process.
TEST(NullRendererDeathTest, ScenesKeepRunningWithoutAGLContext) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string problems = runWithoutGL();
            std::fprintf(stderr, "%s\n", problems.c_str());
            // Without the exit-time leak check: the GL library's failed driver load leaves
            // allocations of its own behind.
            std::_Exit(problems.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
