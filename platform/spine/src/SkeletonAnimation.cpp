/*
 * Plays skeletal animations on a scene node built on SkeletonRenderer. Initialisation creates
 * animation state data and an animation state over the loaded asset's skeleton data, and the
 * state's listener only queues notices. Each scheduled update advances the state by the scaled
 * time, poses the skeleton, recomputes world transforms and then hands the queued notices to the
 * start, end, complete and event listeners. Updates are scheduled on entering the scene and
 * unscheduled on exit and on destruction.
 */
#include "spine/SkeletonAnimation.h"

#include "CCConsole.h"

namespace spine {

SkeletonAnimation* SkeletonAnimation::createWithFile(const std::string& skeletonDataFile,
                                                     const std::string& atlasFile, float scale) {
    // On failure the node is deleted directly because it was never autoreleased; on success
    // autorelease hands it to the release pool, the usual cocos2d create pattern.
    auto* node = new SkeletonAnimation();
    if (!node->initWithFile(skeletonDataFile, atlasFile, scale)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

SkeletonAnimation::~SkeletonAnimation() {
    // Stops the scheduler from calling update on a destroyed node, whether or not onExit ran
    // first.
    unscheduleUpdate();
}

bool SkeletonAnimation::initWithFile(const std::string& skeletonDataFile,
                                     const std::string& atlasFile, float scale) {
    if (!SkeletonRenderer::initWithFile(skeletonDataFile, atlasFile, scale))
        return false;
    // The state data must exist before the state, which is built from it, and both need _asset,
    // which the base initialisation has just set, so this order cannot change.
    _stateData = std::make_unique<spAnimationStateData>(*_asset->data);
    _state = std::make_unique<spAnimationState>(*_stateData);
    // Notices wait for the next update, so no listener runs inside a call that made them.
    _state->listener = [this](int trackIndex, spEventType type, const spEvent* event,
                              int loopCount) {
        _notices.push_back(Notice{trackIndex, type, event, loopCount});
    };
    return true;
}

// Shared check for setAnimation and addAnimation: a negative track is rejected before any name
// lookup, and each failure is logged here, so callers only test for null.
const spAnimation* SkeletonAnimation::findAnimation(int trackIndex, const std::string& name) const {
    if (trackIndex < 0) {
        cocos2d::log("Spine: Invalid track index: %d", trackIndex);
        return nullptr;
    }
    const spAnimation* animation = _asset->data->findAnimation(name);
    if (animation == nullptr)
        cocos2d::log("Spine: Animation not found: %s", name.c_str());
    return animation;
}

spTrackEntry* SkeletonAnimation::setAnimation(int trackIndex, const std::string& name, bool loop) {
    const spAnimation* animation = findAnimation(trackIndex, name);
    // A bad track or name returns null and leaves the animation state untouched.
    return animation != nullptr ? _state->setAnimation(trackIndex, animation, loop) : nullptr;
}

spTrackEntry* SkeletonAnimation::addAnimation(int trackIndex, const std::string& name, bool loop,
                                              float delay) {
    const spAnimation* animation = findAnimation(trackIndex, name);
    return animation != nullptr ? _state->addAnimation(trackIndex, animation, loop, delay)
                                : nullptr;
}

bool SkeletonAnimation::setMix(const std::string& fromAnimation, const std::string& toAnimation,
                               float duration) {
    return _stateData->setMixByName(fromAnimation, toAnimation, duration);
}

void SkeletonAnimation::update(float dt) {
    // A listener may remove the node; it lives until the update is over.
    retain();
    // _timeScale stretches elapsed time: for example, dt 0.016 with a time scale of 0.5 advances
    // the state by 0.008.
    _state->update(dt * _timeScale);
    _state->apply(*_skeleton);
    spSkeleton_updateWorldTransform(_skeleton.get());
    // Notices go out only after the skeleton is posed and transformed, so listeners see the new
    // pose.
    deliverNotices();
    release();
}

void SkeletonAnimation::deliverNotices() {
    // Swapping moves every queued notice aside at once; notices raised by listeners during
    // delivery land in the emptied _notices and wait for the next update instead of extending this
    // loop.
    _delivering.swap(_notices);
    for (const Notice& notice : _delivering) {
        // A copy: the listener may replace itself while it runs.
        switch (notice.type) {
        case spEventType::Start:
            if (StartListener listener = _startListener)
                listener(notice.trackIndex);
            break;
        case spEventType::End:
            if (EndListener listener = _endListener)
                listener(notice.trackIndex);
            break;
        case spEventType::Complete:
            if (CompleteListener listener = _completeListener)
                listener(notice.trackIndex, notice.loopCount);
            break;
        case spEventType::Event:
            if (EventListener listener = _eventListener)
                listener(notice.trackIndex, notice.event);
            break;
        }
    }
    // clear keeps the vector's capacity, so the next swap reuses the storage.
    _delivering.clear();
}

void SkeletonAnimation::onEnter() {
    SkeletonRenderer::onEnter();
    // update runs only while the node is in a running scene; onExit undoes this.
    scheduleUpdate();
}

void SkeletonAnimation::onExit() {
    unscheduleUpdate();
    SkeletonRenderer::onExit();
}

} // namespace spine
