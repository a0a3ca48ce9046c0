/*
 * Plays sprite frames on a Sprite target. Animation holds retained frames, a delay per frame and a
 * loop count. Animate owns a retained Animation and takes frames times delay times loops as its
 * duration. It picks the frame for a given time and sets it only when it changes. With syncClock
 * the frame follows the action manager's shared clock, and with restore-original-frame the
 * sprite's frame at start comes back on stop.
 */
#include "CCAnimation.h"

#include "CCActionManager.h"
#include "CCDirector.h"
#include "CCSprite.h"
#include "CCSpriteFrame.h"

#include <algorithm>
#include <cmath>

namespace cocos2d {

Animation* Animation::createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delay,
                                             unsigned int loops) {
    // A negative or NaN delay, or any null frame, gives null.
    if (!(delay >= 0.0f) || std::find(frames.begin(), frames.end(), nullptr) != frames.end())
        return nullptr;
    auto* animation = new Animation();
    for (SpriteFrame* frame : frames)
        frame->retain();
    animation->_frames = frames;
    animation->_delayPerUnit = delay;
    animation->_loops = loops;
    animation->autorelease();
    return animation;
}

Animation::~Animation() {
    for (SpriteFrame* frame : _frames)
        frame->release();
}

Animation* Animation::clone() const {
    // The copy shares the same frames, retained again.
    Animation* copy = createWithSpriteFrames(_frames, _delayPerUnit, _loops);
    copy->_restoreOriginalFrame = _restoreOriginalFrame;
    return copy;
}

float Animation::getDuration() const {
    return static_cast<float>(_frames.size()) * _delayPerUnit;
}

Animate* Animate::create(Animation* animation) {
    if (animation == nullptr)
        return nullptr;
    auto* animate = new Animate();
    animate->setAnimation(animation);
    animate->autorelease();
    return animate;
}

Animate::~Animate() {
    if (_animation != nullptr)
        _animation->release();
    if (_originalFrame != nullptr)
        _originalFrame->release();
}

void Animate::setAnimation(Animation* animation) {
    if (animation == nullptr)
        return;
    animation->retain();
    if (_animation != nullptr)
        _animation->release();
    _animation = animation;
    // Example: 4 frames at 0.1 s with 3 loops last 1.2 s. SIZE_MAX means no frame shown yet, so
    // the next showFrameAt always sets one.
    initWithDuration(animation->getDuration() * static_cast<float>(animation->getLoops()));
    _shownFrame = SIZE_MAX;
}

Animate* Animate::syncInfo(bool syncClock, bool restart) {
    _syncClock = syncClock;
    if (restart) {
        // Restarting makes the next step the zero first tick again.
        _elapsed = 0.0;
        _firstTick = true;
    }
    return this;
}

Animate* Animate::clone() const {
    Animate* copy = create(_animation->clone());
    copy->_syncClock = _syncClock;
    return copy;
}

Animate* Animate::reverse() const {
    std::vector<SpriteFrame*> frames(_animation->getFrames().rbegin(),
                                     _animation->getFrames().rend());
    Animation* reversed = Animation::createWithSpriteFrames(frames, _animation->getDelayPerUnit(),
                                                            _animation->getLoops());
    reversed->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    Animate* copy = create(reversed);
    copy->_syncClock = _syncClock;
    return copy;
}

bool Animate::isDone() const {
    // Looping for ever ends only when there is nothing to loop.
    if (_animation->getLoops() == Animation::LOOP_FOREVER && _animation->getDuration() > 0.0f)
        return false;
    return ActionInterval::isDone();
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // A target that is not a Sprite runs the timing but shows no frames.
    _sprite = dynamic_cast<Sprite*>(target);
    _shownFrame = SIZE_MAX;
    if (_originalFrame != nullptr) {
        _originalFrame->release();
        _originalFrame = nullptr;
    }
    if (_sprite != nullptr && _animation->getRestoreOriginalFrame()) {
        _originalFrame = _sprite->getSpriteFrame();
        if (_originalFrame != nullptr)
            _originalFrame->retain();
    }
}

void Animate::stop() {
    if (_sprite != nullptr && _originalFrame != nullptr)
        _sprite->setSpriteFrame(_originalFrame);
    if (_originalFrame != nullptr) {
        _originalFrame->release();
        _originalFrame = nullptr;
    }
    _sprite = nullptr;
    ActionInterval::stop();
}

void Animate::step(float dt) {
    advance(dt);
    // Uses the unclamped elapsed time, not progress, so frames keep cycling past the duration when
    // looping for ever.
    showFrameAt(_elapsed);
}

void Animate::update(float time) {
    // update(1) maps to infinity, so the end shows the last frame.
    showFrameAt(time >= 1.0f ? HUGE_VAL : static_cast<double>(time) * _duration);
}

void Animate::showFrameAt(double time) {
    const std::vector<SpriteFrame*>& frames = _animation->getFrames();
    const unsigned int loops = _animation->getLoops();
    if (_sprite == nullptr || frames.empty() || loops == 0)
        return;
    const double delay = _animation->getDelayPerUnit();
    const double loopLength = delay * static_cast<double>(frames.size());
    // Example: 4 frames at 0.1 s give a loop length of 0.4. With 2 loops and time 0.55 the
    // animation has not ended (under 0.8), within = fmod(0.55, 0.4) = 0.15, and frame 1 is shown.
    // From 0.8 on, or with zero delay, the last frame stays.
    const bool ended = loops != Animation::LOOP_FOREVER && time >= loopLength * loops;
    size_t frame = frames.size() - 1;
    if (loopLength > 0.0 && !ended) {
        const double clock =
            _syncClock ? Director::getInstance()->getActionManager()->getClock() : time;
        const double within = std::fmod(std::max(clock, 0.0), loopLength);
        // The min keeps rounding from indexing one past the last frame.
        frame = std::min(frame, static_cast<size_t>(within / delay));
    }
    if (frame == _shownFrame)
        return;
    _shownFrame = frame;
    _sprite->setSpriteFrame(frames[frame]);
}

} // namespace cocos2d
