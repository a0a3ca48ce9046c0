#include "cocos2d.h"

#include <gtest/gtest.h>

using namespace cocos2d;

namespace {
// A view with a window, on the video driver that the tests run on (the offscreen one in CI).
class WindowView : public ::testing::Test {
protected:
    void SetUp() override {
        Director::getInstance()->reset();
        view = GLViewImpl::createHeadless("window");
        Director::getInstance()->setOpenGLView(view);
        ASSERT_TRUE(view->openWindow(true));
        view->setDesignResolutionSize(960, 640, ResolutionPolicy::SHOW_ALL);
    }
    void TearDown() override { Director::getInstance()->reset(); }

    GLViewImpl* view = nullptr;
};
} // namespace

TEST_F(WindowView, AWindowedFrameTakesTheSizeAsked) {
    view->setFrameSize(480, 320);
    view->pollEvents();
    EXPECT_EQ(view->getFrameSize(), Size(480, 320));
    EXPECT_EQ(view->getViewPortRect(), Rect(0, 0, 480, 320));
}

// A fullscreen window keeps the display's size: a frame of another size would leave the
// viewport on a part of the window.
TEST_F(WindowView, AFullscreenWindowKeepsItsFrameWhenAnotherSizeIsAsked) {
    view->setFullscreen();
    view->pollEvents();
    const Size fullscreen = view->getFrameSize();
    ASSERT_NE(fullscreen, Size(960, 640)) << "the window did not go fullscreen";
    const Rect viewport = view->getViewPortRect();

    view->setFrameSize(480, 320);
    view->pollEvents();
    EXPECT_EQ(view->getFrameSize(), fullscreen);
    EXPECT_EQ(view->getViewPortRect(), viewport);
}
