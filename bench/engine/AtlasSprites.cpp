/*
 * Builds the scene shared by the sprite benchmarks: a reset director on a headless kWidth x
 * kHeight view, and sprites cut from one solid 512 x 512 texture.
 */
#include "AtlasSprites.h"

#include "Images.h"

using namespace cocos2d;

namespace atlassprites {

void startHeadlessDirector() {
    Director* director = Director::getInstance();
    director->reset();
    GLView* view = GLViewImpl::createHeadless("bench");
    view->setFrameSize(kWidth, kHeight);
    view->setDesignResolutionSize(kWidth, kHeight, ResolutionPolicy::EXACT_FIT);
    director->setOpenGLView(view);
}

std::vector<Sprite*> addSprites(Node* parent) {
    const testsupport::Pixels pixels =
        testsupport::solidPixels(512, 512, testsupport::rgba(200, 100, 50));
    auto* atlas = new Texture2D();
    atlas->initWithData(pixels.rgba.data(), static_cast<ssize_t>(pixels.rgba.size()),
                        Texture2D::PixelFormat::RGBA8888, 512, 512, Size(512, 512));
    // The sprites hold it.
    atlas->autorelease();
    std::vector<Sprite*> sprites;
    for (int i = 0; i < kSprites; ++i) {
        // Cells form a 16 x 16 grid that repeats every 256 sprites; i = 300 takes column 12, row
        // 2, the rect at (384, 64).
        Sprite* sprite =
            Sprite::createWithTexture(atlas, Rect(32 * (i % 16), 32 * (i % 256 / 16), 32, 32));
        // i = 100 lands at (3700 % 1920, 5300 % 1080) = (1780, 980).
        sprite->setPosition(static_cast<float>(i * 37 % kWidth),
                            static_cast<float>(i * 53 % kHeight));
        parent->addChild(sprite);
        sprites.push_back(sprite);
    }
    return sprites;
}

} // namespace atlassprites
