/*
 * Checks how Animate steps a sprite through its frames: order and loop count, empty and null
 * input, a start before the sprite is in the scene, pace over hours, bringing back the original
 * frame, syncing with the action manager's shared clock, and playing in reverse. The fixture
 * builds one 16 by 4 texture cut into four 4 by 4 frames, which it retains for the whole test and
 * releases after the director's reset. shown maps a sprite's current frame back to its index in
 * that list, so each expectation reads as a frame number.
 */
#include "cocos2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace cocos2d;

namespace {

class Animations : public ::testing::Test {
protected:
    void SetUp() override {
        Director::getInstance()->reset();
        _scene = Scene::create();
        Director::getInstance()->runWithScene(_scene);
        step();
        // 16 x 4 pixels at 4 bytes each for RGBA8888.
        const std::vector<unsigned char> pixels(16 * 4 * 4, 0xFF);
        _texture = new Texture2D();
        ASSERT_TRUE(_texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                           Texture2D::PixelFormat::RGBA8888, 16, 4,
                                           Size(16.0f, 4.0f)));
        for (int i = 0; i < 4; ++i) {
            _frames.push_back(SpriteFrame::createWithTexture(_texture, Rect(i * 4.0f, 0, 4, 4)));
            // Kept beyond the frame's autorelease so every test can reuse the same four frames.
            _frames.back()->retain();
        }
    }
    void TearDown() override {
        Director::getInstance()->reset();
        for (SpriteFrame* frame : _frames)
            frame->release();
        _texture->release();
    }

    static void step(int frames = 1, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i)
            Director::getInstance()->mainLoop(dt);
    }
    // Which of the four frames the sprite shows, or -1.
    int shown(const Sprite* sprite) const {
        for (size_t i = 0; i < _frames.size(); ++i) {
            if (sprite->getSpriteFrame() == _frames[i])
                return static_cast<int>(i);
        }
        return -1;
    }
    Sprite* addSprite() {
        Sprite* sprite = Sprite::create();
        _scene->addChild(sprite);
        return sprite;
    }

    Scene* _scene = nullptr;
    Texture2D* _texture = nullptr;
    std::vector<SpriteFrame*> _frames;
};

} // namespace

TEST_F(Animations, FramesShowInOrderForEachLoopAndTheLastStays) {
    Sprite* sprite = addSprite();
    // Four frames of 0.125 s over two loops make 1 s.
    auto* animate = Animate::create(Animation::createWithSpriteFrames(_frames, 0.125f, 2));
    EXPECT_FLOAT_EQ(animate->getDuration(), 1.0f);
    sprite->runAction(animate);
    std::vector<int> seen;
    for (int i = 0; i < 20; ++i) {
        step(1, 0.0625f);
        seen.push_back(shown(sprite));
    }
    // At 1/16 s steps each frame shows for two steps, and after 16 steps both loops are done and
    // frame 3 stays.
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3, 0, 0, 1, 1, 2, 2, 3, 3, 3, 3, 3, 3}));
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0);
}

TEST_F(Animations, NoFramesChangeNothingAndEnd) {
    // An empty animation leaves the sprite's frame as it was and ends, even when set to loop for
    // ever.
    for (unsigned int loops : {1u, Animation::LOOP_FOREVER}) {
        Sprite* sprite = addSprite();
        sprite->setSpriteFrame(_frames[2]);
        sprite->runAction(Animate::create(Animation::createWithSpriteFrames({}, 0.05f, loops)));
        step(3);
        EXPECT_EQ(shown(sprite), 2);
        EXPECT_EQ(sprite->getNumberOfRunningActions(), 0) << loops;
    }
    // A null frame in the list refuses the whole animation.
    EXPECT_EQ(Animation::createWithSpriteFrames({_frames[0], nullptr}, 0.1f), nullptr);
    EXPECT_EQ(Animate::create(nullptr), nullptr);
}

TEST_F(Animations, StartedBeforeTheSpriteIsAddedItPlaysFromItsAddition) {
    Sprite* sprite = Sprite::create();
    sprite->runAction(Animate::create(
        Animation::createWithSpriteFrames(_frames, 0.125f, Animation::LOOP_FOREVER)));
    step(5, 0.125f);
    EXPECT_EQ(sprite->getSpriteFrame(), nullptr);
    _scene->addChild(sprite);
    step(1, 0.125f);
    // The five frames before the addition count for nothing: playback begins at frame 0 once the
    // sprite is in the scene.
    EXPECT_EQ(shown(sprite), 0);
    step(1, 0.125f);
    EXPECT_EQ(shown(sprite), 1);
}

TEST_F(Animations, LoopingForEverKeepsItsPaceOverHours) {
    // 0.05 s frames at 60 frames a second for over three hours: a float clock would have
    // drifted by whole frames long before.
    Sprite* sprite = addSprite();
    auto* animate =
        Animate::create(Animation::createWithSpriteFrames(_frames, 0.05f, Animation::LOOP_FOREVER));
    sprite->runAction(animate);
    step();
    // The action manager alone: a whole frame each time would only slow the test down.
    ActionManager* manager = Director::getInstance()->getActionManager();
    const float dt = 1.0f / 60.0f;
    double elapsed = 0.0;
    int checked = 0;
    for (int i = 1; i <= 720000; ++i) {
        // Only the action manager is stepped, 720000 times at 1/60 s, about 12000 s in all.
        manager->update(dt);
        elapsed += dt;
        // The expected frame is floor(elapsed / 0.05) mod 4: at i = 997, elapsed is about 16.617 s
        // and units about 332.3, so frame 0.
        const double units = elapsed / static_cast<double>(0.05f);
        const double fraction = units - std::floor(units);
        // Only every 997th step is checked, and never within 1e-3 of a frame edge, where float
        // rounding could fall either side.
        if (i % 997 != 0 || fraction < 1e-3 || fraction > 1.0 - 1e-3)
            continue;
        ASSERT_EQ(shown(sprite), static_cast<int>(std::fmod(std::floor(units), 4.0))) << i;
        ++checked;
    }
    EXPECT_GT(checked, 500);
    // Looping for ever, it is never done.
    EXPECT_FALSE(animate->isDone());
}

TEST_F(Animations, TheOriginalFrameComesBackWhenAsked) {
    Sprite* sprite = addSprite();
    sprite->setSpriteFrame(_frames[3]);
    Animation* animation = Animation::createWithSpriteFrames({_frames[0], _frames[1]}, 0.125f);
    animation->setRestoreOriginalFrame(true);
    // Retained because it serves a second Animate after frames in which the autorelease pool would
    // drain.
    animation->retain();
    sprite->runAction(Animate::create(animation));
    step(1, 0.125f);
    EXPECT_EQ(shown(sprite), 0);
    // The start frame showed frame 0; these steps pass frame 1 and end the animation, which puts
    // the original frame 3 back.
    step(3, 0.125f);
    EXPECT_EQ(shown(sprite), 3);

    sprite->runAction(Animate::create(animation));
    step(2, 0.125f);
    // The start frame shows frame 0 and the next step shows frame 1.
    EXPECT_EQ(shown(sprite), 1);
    sprite->stopAllActions();
    EXPECT_EQ(shown(sprite), 3) << "also when stopped";
    animation->release();
}

TEST_F(Animations, SyncedAnimationsShowTheSameFrameWhenEverTheyStarted) {
    // The shared clock a little past a loop's start, well away from any frame's edge.
    const double clock = Director::getInstance()->getActionManager()->getClock();
    // The step lands the clock 1/32 s past a multiple of 0.5 s, which is one loop: a clock of 1.2
    // gives dt 0.33125 and a clock of 1.53125. With 1/16 s steps the clock then stays 1/32 s from
    // any 0.125 s frame edge.
    step(1, static_cast<float>(0.5 + 1.0 / 32.0 - std::fmod(clock, 0.5)));
    Animation* animation = Animation::createWithSpriteFrames(_frames, 0.125f, 3);
    Sprite* early = addSprite();
    Sprite* late = addSprite();
    Sprite* own = addSprite();
    early->runAction(Animate::create(animation)->syncInfo(true, false));
    step(3, 0.0625f);
    // late starts 3/16 s after early, yet with the same syncInfo it is expected to show early's
    // frame at each step, while own, started at the same time as late but without syncInfo, counts
    // from its own start.
    late->runAction(Animate::create(animation)->syncInfo(true, false));
    own->runAction(Animate::create(animation));
    int apart = 0;
    for (int i = 0; i < 20; ++i) {
        step(1, 0.0625f);
        ASSERT_EQ(shown(late), shown(early)) << i;
        apart += shown(own) != shown(early);
    }
    EXPECT_GT(apart, 10) << "an animation of its own keeps its own phase";
    // Each ends three loops after its own start.
    step(3, 0.0625f);
    // Three loops are 1.5 s, that is 24 steps. By now early has run 26 steps of 1/16 s and late
    // only 23, so late ends three steps later.
    EXPECT_EQ(early->getNumberOfRunningActions(), 0);
    EXPECT_EQ(late->getNumberOfRunningActions(), 1);
    step(3, 0.0625f);
    EXPECT_EQ(late->getNumberOfRunningActions(), 0);
}

TEST_F(Animations, AReversedAnimationPlaysBackwards) {
    Sprite* sprite = addSprite();
    auto* animate = Animate::create(Animation::createWithSpriteFrames(_frames, 0.125f));
    ASSERT_NE(animate->clone(), nullptr);
    // A clone is expected to carry equal frames.
    EXPECT_EQ(animate->clone()->getAnimation()->getFrames(), animate->getAnimation()->getFrames());
    // Reversed, the first step shows the last frame and each 0.125 s step goes one frame back.
    sprite->runAction(animate->reverse());
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        step(1, 0.125f);
        seen.push_back(shown(sprite));
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 2, 1, 0}));
}
