#pragma once

// Plays animations on tracks: each track has a current entry and a queue; tracks are applied in
// ascending index, so a higher track poses over a lower one.
//
// Notifications, per update, track by track in ascending index:
// - the timeline events of the current entry as its time passes them, in time order;
// - complete(track, loops) when the entry reaches the end of its animation: for a looping entry
//   once per update in which one or more loops end (loops: the loops completed so far), between
//   the events before and after the loop's end;
// - when a queued entry takes over: the old entry's events up to the takeover, its complete if
//   it reached its end there, end(old), start(new), then the new entry's events;
// - a non-looping entry with nothing queued: complete then end when it reaches its duration;
//   the track is then empty (it keeps the last pose until something else is applied).
// setAnimation notifies end(old entry, if it had not ended) then start(new); entries queued
// behind the old one are dropped without notice. addAnimation on an empty track with no delay
// starts at once like setAnimation; with a delay, start comes when the delay has passed.
#include "spine/Animation.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>

struct spSkeleton;
struct spSkeletonData;

enum class spEventType { Start, End, Complete, Event };

// Mix durations between pairs of animations; pairs not set use the default mix (0).
struct spAnimationStateData {
    explicit spAnimationStateData(const spSkeletonData& skeletonData)
        : skeletonData(skeletonData) {}

    void setMix(const spAnimation* from, const spAnimation* to, float duration);
    // False when either animation does not exist.
    bool setMixByName(const std::string& from, const std::string& to, float duration);
    float getMix(const spAnimation* from, const spAnimation* to) const;

    const spSkeletonData& skeletonData;
    float defaultMix = 0;

private:
    std::map<std::pair<const spAnimation*, const spAnimation*>, float> _mixes;
};

struct spTrackEntry {
    const spAnimation* animation = nullptr;
    bool loop = false;
    // For a queued entry: the time of the entry before it at which it takes over (for the
    // first entry of an empty track: the wait before it starts).
    double delay = 0;
    // Seconds since the entry started; kept in double so that hours of play stay exact.
    double time = 0;
    float mixTime = 0;
    float mixDuration = 0;
    // Not updated yet: its events at time 0 are still to fire.
    bool fresh = true;
    // Reached its end with nothing queued: applied once more at its end, then dropped.
    bool ended = false;
    std::unique_ptr<spTrackEntry> previous;
    std::unique_ptr<spTrackEntry> next;
};

class spAnimationState {
public:
    // Receives every notification; event is set only for timeline events, loopCount only for
    // complete. It must not change the state while it is called (queue the work instead).
    using Listener =
        std::function<void(int trackIndex, spEventType type, const spEvent* event, int loopCount)>;

    explicit spAnimationState(const spAnimationStateData& data) : data(data) {}

    // Null for a negative track index or a null animation; nothing changes then.
    spTrackEntry* setAnimation(int trackIndex, const spAnimation* animation, bool loop);
    spTrackEntry* addAnimation(int trackIndex, const spAnimation* animation, bool loop,
                               float delay);
    // The track's playing entry, or null.
    spTrackEntry* getCurrent(int trackIndex) const;

    // Advances every track by delta seconds times the time scale (a delta that is not a finite
    // number changes nothing).
    void update(float delta);
    void apply(spSkeleton& skeleton);

    const spAnimationStateData& data;
    float timeScale = 1;
    Listener listener;

private:
    struct Track {
        std::unique_ptr<spTrackEntry> current;
        // The first entry of an empty track, waiting for its delay.
        std::unique_ptr<spTrackEntry> waiting;
        double idle = 0;
    };

    void notify(int trackIndex, spEventType type, const spEvent* event = nullptr,
                int loopCount = 0);
    void start(int trackIndex, Track& track, std::unique_ptr<spTrackEntry> entry);
    void advance(int trackIndex, Track& track, double delta);
    // Events and completions of the entry for its time going from `from` to `to`.
    void passTime(int trackIndex, const spTrackEntry& entry, double from, double to);
    void fireEvents(int trackIndex, const spAnimation& animation, double from, double to);

    std::map<int, Track> _tracks;
};
