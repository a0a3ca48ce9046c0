/*
 * Animation tracks keyed by index. Each track holds a current entry with a queue chained through
 * next or, with nothing current, a waiting entry that starts after an idle delay. update scales
 * the step by timeScale, advances times, hands over to queued entries when their delay is reached
 * and reports Start, End, Complete and Event through the listener as it goes. apply then poses the
 * skeleton, crossfading each current entry with the one it replaced for the mix duration set for
 * that pair of animations.
 */
#include "spine/AnimationState.h"

#include "spine/Skeleton.h"
#include "spine/SkeletonData.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The animation time to pose at: looping entries wrap, others stop at the end.
float animationTime(const spTrackEntry& entry) {
    // Negative times pose at 0. With a duration of 2, a time of 5.5 poses at 1.5 when looping and
    // at 2 otherwise; a zero-length animation poses at 0.
    const double duration = entry.animation->duration;
    double time = std::max(entry.time, 0.0);
    if (entry.loop && duration > 0)
        time = std::fmod(time, duration);
    else
        time = std::min(time, duration);
    return float(time);
}

int clampToInt(double value) {
    // Loop counts past INT_MAX are reported as INT_MAX.
    return value >= double(INT_MAX) ? INT_MAX : int(value);
}

} // namespace

void spAnimationStateData::setMix(const spAnimation* from, const spAnimation* to, float duration) {
    // The key is the ordered pair of animations, and setting a pair again replaces its duration.
    _mixes[{from, to}] = duration;
}

bool spAnimationStateData::setMixByName(const std::string& from, const std::string& to,
                                        float duration) {
    const spAnimation* fromAnimation = skeletonData.findAnimation(from);
    const spAnimation* toAnimation = skeletonData.findAnimation(to);
    if (fromAnimation == nullptr || toAnimation == nullptr)
        return false;
    setMix(fromAnimation, toAnimation, duration);
    return true;
}

float spAnimationStateData::getMix(const spAnimation* from, const spAnimation* to) const {
    const auto found = _mixes.find({from, to});
    return found == _mixes.end() ? defaultMix : found->second;
}

void spAnimationState::notify(int trackIndex, spEventType type, const spEvent* event,
                              int loopCount) {
    if (listener)
        listener(trackIndex, type, event, loopCount);
}

spTrackEntry* spAnimationState::setAnimation(int trackIndex, const spAnimation* animation,
                                             bool loop) {
    // A negative index or null animation changes nothing; otherwise the track is made on first use
    // and any waiting entry is dropped.
    if (trackIndex < 0 || animation == nullptr)
        return nullptr;
    Track& track = _tracks[trackIndex];
    track.waiting.reset();
    track.idle = 0;
    auto entry = std::make_unique<spTrackEntry>();
    entry->animation = animation;
    entry->loop = loop;
    spTrackEntry* result = entry.get();
    start(trackIndex, track, std::move(entry));
    return result;
}

// Makes the entry current: the old one ends (mixing out when a mix is set) and its queue goes.
void spAnimationState::start(int trackIndex, Track& track, std::unique_ptr<spTrackEntry> entry) {
    // Only an entry that has not already ended reports End, since advance reports End when a
    // non-looping entry runs out. End comes before the new Start. With a positive mix, the old
    // entry becomes the new one's previous and its own previous is dropped, so at most two
    // animations blend; otherwise the old entry is destroyed on return.
    std::unique_ptr<spTrackEntry> old = std::move(track.current);
    if (old != nullptr && !old->ended) {
        old->next.reset();
        notify(trackIndex, spEventType::End);
        const float mix = data.getMix(old->animation, entry->animation);
        if (mix > 0) {
            old->previous.reset();
            entry->mixDuration = mix;
            entry->previous = std::move(old);
        }
    }
    track.current = std::move(entry);
    notify(trackIndex, spEventType::Start);
}

spTrackEntry* spAnimationState::addAnimation(int trackIndex, const spAnimation* animation,
                                             bool loop, float delay) {
    if (trackIndex < 0 || animation == nullptr)
        return nullptr;
    Track& track = _tracks[trackIndex];
    // An ended current entry counts as nothing to follow.
    spTrackEntry* last = track.current != nullptr && !track.current->ended ? track.current.get()
                                                                           : track.waiting.get();
    if (last == nullptr && !(delay > 0))
        return setAnimation(trackIndex, animation, loop);
    auto entry = std::make_unique<spTrackEntry>();
    entry->animation = animation;
    entry->loop = loop;
    spTrackEntry* result = entry.get();
    // With nothing to follow but a positive delay, the entry waits until update's idle time
    // reaches the delay.
    if (last == nullptr) {
        entry->delay = delay;
        track.current.reset();
        track.waiting = std::move(entry);
        track.idle = 0;
        return result;
    }
    while (last->next != nullptr)
        last = last->next.get();
    // No delay: take over when the entry before ends, less the mix between the two.
    if (!(delay > 0))
        delay += last->animation->duration - data.getMix(last->animation, animation);
    entry->delay = delay;
    last->next = std::move(entry);
    return result;
}

spTrackEntry* spAnimationState::getCurrent(int trackIndex) const {
    const auto found = _tracks.find(trackIndex);
    if (found == _tracks.end() || found->second.current == nullptr || found->second.current->ended)
        return nullptr;
    return found->second.current.get();
}

void spAnimationState::update(float delta) {
    if (!std::isfinite(delta))
        return;
    const double scaled = double(delta) * double(timeScale);
    if (!std::isfinite(scaled))
        return;
    for (auto it = _tracks.begin(); it != _tracks.end();) {
        Track& track = it->second;
        // An ended entry is dropped only on the next update, so apply keeps posing it at its end
        // until then.
        if (track.current != nullptr && track.current->ended)
            track.current.reset();
        if (track.current == nullptr && track.waiting != nullptr) {
            // Idle time carries over: a delay of 0.5, idle of 0.4 and a step of 0.3 start the
            // entry and advance it by the 0.2 overflow.
            track.idle += scaled;
            if (track.idle >= track.waiting->delay) {
                const double overflow = track.idle - track.waiting->delay;
                start(it->first, track, std::move(track.waiting));
                advance(it->first, track, overflow);
            }
        } else if (track.current != nullptr) {
            advance(it->first, track, scaled);
        }
        // Tracks with nothing current or waiting are removed.
        if (track.current == nullptr && track.waiting == nullptr)
            it = _tracks.erase(it);
        else
            ++it;
    }
}

void spAnimationState::advance(int trackIndex, Track& track, double delta) {
    spTrackEntry* entry = track.current.get();
    // The entry being mixed out keeps playing through the crossfade and is released once mixTime
    // reaches mixDuration.
    if (entry->previous != nullptr) {
        entry->previous->time += delta;
        entry->mixTime += float(delta);
        if (entry->mixTime >= entry->mixDuration)
            entry->previous.reset();
    }
    // A fresh entry passes time from -1, so the span it gives its event timeline begins before
    // time 0.
    double from = entry->fresh ? -1 : entry->time;
    double to = entry->time + delta;
    entry->fresh = false;
    entry->time = to;
    // Time 1.2, a step of 0.5 and a delay of 1.5 fire the old entry's events up to 1.5, then start
    // the next entry with time and mixTime 0.2 and pass its events from -1.
    while (entry->next != nullptr && to >= entry->next->delay) {
        const double at = std::max(entry->next->delay, std::max(from, 0.0));
        passTime(trackIndex, *entry, from, at);
        std::unique_ptr<spTrackEntry> next = std::move(entry->next);
        start(trackIndex, track, std::move(next));
        entry = track.current.get();
        entry->fresh = false;
        from = -1;
        to -= at;
        entry->time = to;
        entry->mixTime = float(to);
        if (entry->previous != nullptr && entry->mixTime >= entry->mixDuration)
            entry->previous.reset();
    }
    passTime(trackIndex, *entry, from, to);
    // A non-looping entry with nothing queued ends once its time reaches the duration; End is
    // reported here.
    if (!entry->loop && entry->next == nullptr && to >= entry->animation->duration) {
        entry->ended = true;
        notify(trackIndex, spEventType::End);
    }
}

void spAnimationState::passTime(int trackIndex, const spTrackEntry& entry, double from, double to) {
    // Empty, reversed or NaN spans report nothing.
    if (!(to > from))
        return;
    const spAnimation& animation = *entry.animation;
    const double duration = animation.duration;
    if (duration <= 0) {
        // A zero-length animation completes on each update that moves it.
        fireEvents(trackIndex, animation, from, 0);
        notify(trackIndex, spEventType::Complete, nullptr, 1);
        return;
    }
    if (!entry.loop) {
        fireEvents(trackIndex, animation, from, std::min(to, duration));
        if (from < duration && to >= duration)
            notify(trackIndex, spEventType::Complete, nullptr, 1);
        return;
    }
    // Duration 2, from 1.5 and to 4.5 give events over 1.5 to 2, one Complete with count 2, then
    // events from -1 to 0.5; a loop passed over whole within one step fires none of its events.
    const double loopFrom = from < 0 ? 0 : std::floor(from / duration);
    const double loopTo = std::floor(to / duration);
    const double localFrom = from < 0 ? -1 : from - loopFrom * duration;
    const double localTo = to - loopTo * duration;
    if (loopFrom == loopTo) {
        fireEvents(trackIndex, animation, localFrom, localTo);
        return;
    }
    fireEvents(trackIndex, animation, localFrom, duration);
    notify(trackIndex, spEventType::Complete, nullptr, clampToInt(loopTo));
    fireEvents(trackIndex, animation, -1, localTo);
}

void spAnimationState::fireEvents(int trackIndex, const spAnimation& animation, double from,
                                  double to) {
    if (animation.eventTimeline == nullptr)
        return;
    // Times are narrowed to float for the timeline, and each event fired becomes an Event notice
    // for this track.
    animation.eventTimeline->fire(float(from), float(to), [&](const spEvent& event) {
        notify(trackIndex, spEventType::Event, &event);
    });
}

void spAnimationState::apply(spSkeleton& skeleton) {
    for (auto& [index, track] : _tracks) {
        (void)index;
        const spTrackEntry* entry = track.current.get();
        if (entry == nullptr)
            continue;
        float alpha = 1;
        // The replaced animation is posed at full weight first and the current one mixes over it:
        // a mixTime of 0.1 out of 0.4 gives alpha 0.25.
        if (entry->previous != nullptr) {
            const spTrackEntry& previous = *entry->previous;
            previous.animation->apply(skeleton, animationTime(previous), 1);
            alpha = std::min(1.0f, entry->mixTime / entry->mixDuration);
        }
        entry->animation->apply(skeleton, animationTime(*entry), alpha);
    }
}
