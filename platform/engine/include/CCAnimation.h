#pragma once

#include "CCActionInterval.h"
#include "CCRef.h"

#include <vector>

namespace cocos2d {

class Sprite;
class SpriteFrame;

// Sprite frames shown one after another, each for the same delay, a number of times.
class Animation : public Ref {
public:
    // Loops of this count never end.
    static constexpr unsigned int LOOP_FOREVER = 0xFFFFFFFFu;

    // Null when a frame is null or the delay is negative or NaN. No frames is allowed.
    static Animation* createWithSpriteFrames(const std::vector<SpriteFrame*>& frames,
                                             float delay = 0.0f, unsigned int loops = 1);
    ~Animation() override;

    Animation* clone() const;

    const std::vector<SpriteFrame*>& getFrames() const { return _frames; }
    float getDelayPerUnit() const { return _delayPerUnit; }
    void setDelayPerUnit(float delay) { _delayPerUnit = delay; }
    unsigned int getLoops() const { return _loops; }
    void setLoops(unsigned int loops) { _loops = loops; }
    // Whether the sprite gets its frame of before the animation back when it ends.
    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restore) { _restoreOriginalFrame = restore; }
    // One loop, in seconds.
    float getDuration() const;

private:
    Animation() = default;

    std::vector<SpriteFrame*> _frames;
    float _delayPerUnit = 0.0f;
    unsigned int _loops = 1;
    bool _restoreOriginalFrame = false;
};

// Plays an animation on a sprite. The frame shown is picked from the elapsed time in double
// precision, so an animation that loops for ever keeps its pace however long it runs.
class Animate : public ActionInterval {
public:
    // Null for null.
    static Animate* create(Animation* animation);
    ~Animate() override;

    Animation* getAnimation() const { return _animation; }
    void setAnimation(Animation* animation);

    // syncClock: the frame follows the clock that every synced animation shares (the action
    // manager's), so equal animations show the same frame however late each started; the end
    // of a finite one still counts from its own start. restart: its own time starts again.
    Animate* syncInfo(bool syncClock, bool restart);

    Animate* clone() const override;
    Animate* reverse() const override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float time) override;

private:
    Animate() = default;
    // Shows the frame of the given time since the start.
    void showFrameAt(double time);

    Animation* _animation = nullptr;
    Sprite* _sprite = nullptr;
    SpriteFrame* _originalFrame = nullptr;
    size_t _shownFrame = SIZE_MAX;
    bool _syncClock = false;
};

} // namespace cocos2d
