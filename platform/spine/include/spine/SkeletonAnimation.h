#pragma once

// A skeleton node that plays animations: its update advances the animation state by the frame
// time times the node's time scale, poses the skeleton and then calls the listeners with what
// happened (see AnimationState.h for the order). Listener calls are never made from inside
// setAnimation or addAnimation, and a listener may set animations or remove the node.
#include "spine/AnimationState.h"
#include "spine/SkeletonRenderer.h"

#include <functional>
#include <vector>

namespace spine {

class SkeletonAnimation : public SkeletonRenderer {
public:
    using StartListener = std::function<void(int trackIndex)>;
    using EndListener = std::function<void(int trackIndex)>;
    using CompleteListener = std::function<void(int trackIndex, int loopCount)>;
    using EventListener = std::function<void(int trackIndex, const spEvent* event)>;

    static SkeletonAnimation* createWithFile(const std::string& skeletonDataFile,
                                             const std::string& atlasFile, float scale = 1);
    ~SkeletonAnimation() override;

    // Null, with a log line, for a negative track index or an unknown animation; nothing
    // changes then.
    spTrackEntry* setAnimation(int trackIndex, const std::string& name, bool loop);
    spTrackEntry* addAnimation(int trackIndex, const std::string& name, bool loop, float delay = 0);
    spTrackEntry* getCurrent(int trackIndex = 0) const { return _state->getCurrent(trackIndex); }
    // False when either animation does not exist.
    bool setMix(const std::string& fromAnimation, const std::string& toAnimation, float duration);
    spAnimationState* getState() const { return _state.get(); }

    void setStartListener(StartListener listener) { _startListener = std::move(listener); }
    void setEndListener(EndListener listener) { _endListener = std::move(listener); }
    void setCompleteListener(CompleteListener listener) { _completeListener = std::move(listener); }
    void setEventListener(EventListener listener) { _eventListener = std::move(listener); }

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;

protected:
    SkeletonAnimation() = default;
    bool initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                      float scale);

private:
    struct Notice {
        int trackIndex;
        spEventType type;
        const spEvent* event;
        int loopCount;
    };
    const spAnimation* findAnimation(int trackIndex, const std::string& name) const;
    void deliverNotices();

    std::unique_ptr<spAnimationStateData> _stateData;
    std::unique_ptr<spAnimationState> _state;
    std::vector<Notice> _notices;
    std::vector<Notice> _delivering;
    StartListener _startListener;
    EndListener _endListener;
    CompleteListener _completeListener;
    EventListener _eventListener;
};

} // namespace spine
