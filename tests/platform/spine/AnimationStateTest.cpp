/*
 * Tests spAnimationState on the sample skeleton: the order of its notifications, the time carried
 * into a queued entry, mixing, the pose of an ended entry, and precision over hours of updates.
 * Recorder owns the state data and the state, and its listener turns each notification into one
 * text line. update() appends "|", so each scenario compares the whole sequence as one
 * comma-joined string. The pose tests apply the state to a freshly created skeleton and read the
 * "torso" bone.
 */
#include "spine/AnimationState.h"
#include "SpineTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <sstream>

namespace {

// An animation state over the sample skeleton that writes down every notification; "|" marks
// the end of an update.
class Recorder {
public:
    // stateData is declared before state, so it is built first and the state can be built from it.
    // The listener captures `this`, so the Recorder must stay at one address while the state can
    // call it.
    explicit Recorder(const spSkeletonData& data) : stateData(data), state(stateData) {
        state.listener = [this](int track, spEventType type, const spEvent* event, int loops) {
            std::ostringstream line;
            switch (type) {
            case spEventType::Start:
                line << "start " << track;
                break;
            case spEventType::End:
                line << "end " << track;
                break;
            case spEventType::Complete:
                line << "complete " << track << " " << loops;
                break;
            case spEventType::Event:
                // An event line holds the event's name, then its string, int and float values, as
                // in "step left 1 0.5".
                line << "event " << track << " " << event->data->name << " " << event->stringValue
                     << " " << event->intValue << " " << event->floatValue;
                break;
            }
            log.push_back(line.str());
        };
    }

    const spAnimation* animation(const char* name) const {
        return stateData.skeletonData.findAnimation(name);
    }
    void set(int track, const char* name, bool loop) {
        state.setAnimation(track, animation(name), loop);
    }
    void add(int track, const char* name, bool loop, float delay) {
        state.addAnimation(track, animation(name), loop, delay);
    }
    void update(float delta) {
        state.update(delta);
        log.push_back("|");
    }
    std::string text() const {
        std::string joined;
        // The separator is added only before the second and later lines, so the text has no
        // leading ", ".
        for (const std::string& line : log)
            joined += (joined.empty() ? "" : ", ") + line;
        return joined;
    }

    spAnimationStateData stateData;
    spAnimationState state;
    std::vector<std::string> log;
};

class AnimationStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        loaded = testsupport::loadSkeleton(testsupport::sampleSkeleton());
        ASSERT_NE(loaded.data, nullptr) << loaded.error;
    }
    testsupport::LoadedSkeleton loaded;
};

TEST_F(AnimationStateTest, NotificationOrder) {
    const struct {
        const char* scenario;
        std::function<void(Recorder&)> run;
        const char* expected;
    } cases[] = {
        {"a non-looping entry with nothing queued ends at its duration",
         [](Recorder& r) {
             // walk lasts 1 second, with step left in the first half and step right in the second
             // half. The third update logs only "|", because the entry has ended and been removed.
             r.set(0, "walk", false);
             r.update(0.5f);
             r.update(0.5f);
             r.update(0.5f);
         },
         "start 0, event 0 step left 1 0.5, |, event 0 step right 2 0.5, complete 0 1, end 0, |, "
         "|"},
        {"a looping entry completes once per update that passes its end",
         [](Recorder& r) {
             r.set(0, "walk", true);
             r.update(0.5f);
             r.update(0.5f);
             // The 2-second update carries the time from 1 to 3 and crosses two ends, yet it gives
             // one complete, with the loop count 3, and one of each event.
             r.update(2.0f);
         },
         "start 0, event 0 step left 1 0.5, |, event 0 step right 2 0.5, complete 0 1, |, "
         "event 0 step left 1 0.5, event 0 step right 2 0.5, complete 0 3, |"},
        {"a queued entry takes over at the end of the one before",
         [](Recorder& r) {
             r.set(0, "walk", false);
             r.add(0, "turn", false, 0);
             // At 0.75 walk has not ended. The next 0.5 takes it to 1.25, so walk completes and
             // ends and turn starts within the same update, with 0.25 carried over.
             r.update(0.75f);
             r.update(0.5f);
             r.update(1.0f);
         },
         "start 0, event 0 step left 1 0.5, event 0 step right 2 0.5, |, complete 0 1, end 0, "
         "start 0, |, complete 0 1, end 0, |"},
        {"a delay takes over that far into the entry before",
         [](Recorder& r) {
             r.set(0, "walk", true);
             // A delay of 0.25 makes turn take over 0.25 into walk, inside the first update and
             // after walk's step-left event. Because walk loops, it shows no complete.
             r.add(0, "turn", false, 0.25f);
             r.update(0.5f);
         },
         "start 0, event 0 step left 1 0.5, end 0, start 0, |"},
        {"setAnimation replaces the entry and drops the queue",
         [](Recorder& r) {
             r.set(0, "walk", false);
             r.add(0, "turn", false, 0);
             r.update(0.25f);
             // Setting move ends walk at once and drops the queued turn, which never starts.
             r.set(0, "move", false);
             r.update(2.0f);
         },
         "start 0, event 0 step left 1 0.5, |, end 0, start 0, complete 0 1, end 0, |"},
        {"tracks go in ascending index",
         [](Recorder& r) {
             // Starts follow the order of the set calls, but within the update track 0's
             // notifications come before track 3's.
             r.set(3, "turn", false);
             r.set(0, "walk", true);
             r.update(1.0f);
         },
         "start 3, start 0, event 0 step left 1 0.5, event 0 step right 2 0.5, complete 0 1, "
         "complete 3 1, end 3, |"},
        {"an empty track waits out a delay before it starts",
         [](Recorder& r) {
             // The first 0.25 is short of the 0.5 delay, so nothing starts. After a further 0.5
             // the delay has passed and turn starts.
             r.add(0, "turn", false, 0.5f);
             r.update(0.25f);
             r.update(0.5f);
             r.update(0.75f);
         },
         "|, start 0, |, complete 0 1, end 0, |"},
        {"an empty track without a delay starts at once",
         [](Recorder& r) {
             r.add(0, "turn", false, 0);
             r.update(1.0f);
         },
         "start 0, complete 0 1, end 0, |"},
        {"the time scale speeds every track",
         [](Recorder& r) {
             // With a scale of 2, each 0.25 update advances 0.5, which gives the same log as the
             // first scenario.
             r.state.timeScale = 2;
             r.set(0, "walk", false);
             r.update(0.25f);
             r.update(0.25f);
         },
         "start 0, event 0 step left 1 0.5, |, event 0 step right 2 0.5, complete 0 1, end 0, |"},
        {"a delta that is not a number changes nothing",
         [](Recorder& r) {
             r.set(0, "walk", false);
             // The NaN and infinite updates log only "|". The next 0.5 then acts as the very first
             // update.
             r.update(std::nanf(""));
             r.update(INFINITY);
             r.update(0.5f);
         },
         "start 0, |, |, event 0 step left 1 0.5, |"},
        {"a negative track is refused; the largest is a track like any other",
         [](Recorder& r) {
             // A track of -1 yields nullptr from both calls and no notification, while INT_MAX
             // behaves like track 0.
             EXPECT_EQ(r.state.setAnimation(-1, r.animation("walk"), false), nullptr);
             EXPECT_EQ(r.state.addAnimation(-1, r.animation("walk"), false, 0), nullptr);
             r.set(INT_MAX, "turn", false);
             r.update(1.0f);
         },
         "start 2147483647, complete 2147483647 1, end 2147483647, |"},
    };
    for (const auto& c : cases) {
        Recorder recorder(*loaded.data);
        c.run(recorder);
        EXPECT_EQ(recorder.text(), c.expected) << c.scenario;
    }
}

TEST_F(AnimationStateTest, TakeoverCarriesTheTimeOver) {
    Recorder recorder(*loaded.data);
    std::unique_ptr<spSkeleton> skeleton = spSkeleton_create(*loaded.data);
    recorder.set(0, "walk", false);
    recorder.add(0, "turn", false, 0);
    // walk ends at 1.0, so the remaining 0.25 goes to turn.
    recorder.update(1.25f);
    recorder.state.apply(*skeleton);
    // "turn" at 0.25: 10 degrees less a quarter of 20.
    EXPECT_NEAR(spSkeleton_findBone(skeleton.get(), "torso")->rotation, 95, 1e-4);
}

TEST_F(AnimationStateTest, MixFadesFromThePreviousAnimation) {
    Recorder recorder(*loaded.data);
    std::unique_ptr<spSkeleton> skeleton = spSkeleton_create(*loaded.data);
    // A mix naming an unknown animation is refused and returns false.
    ASSERT_TRUE(recorder.stateData.setMixByName("walk", "turn", 0.5f));
    EXPECT_FALSE(recorder.stateData.setMixByName("walk", "nope", 0.5f));
    recorder.set(0, "walk", true);
    // walk reaches 0.5 and turn 0.25, which is half of the 0.5 mix.
    recorder.update(0.25f);
    recorder.set(0, "turn", false);
    recorder.update(0.25f);
    recorder.state.apply(*skeleton);
    // "walk" at 0.5 gives 100, "turn" at 0.25 gives 95; half way through the mix: 97.5.
    EXPECT_NEAR(spSkeleton_findBone(skeleton.get(), "torso")->rotation, 97.5, 1e-4);
    // Another 0.25 completes the mix, leaving turn alone at 0.5, which poses 90.
    recorder.update(0.25f);
    recorder.state.apply(*skeleton);
    EXPECT_NEAR(spSkeleton_findBone(skeleton.get(), "torso")->rotation, 90, 1e-4);
}

TEST_F(AnimationStateTest, AnEndedEntryPosesItsLastKey) {
    Recorder recorder(*loaded.data);
    std::unique_ptr<spSkeleton> skeleton = spSkeleton_create(*loaded.data);
    recorder.set(0, "move", false);
    recorder.update(1.5f);
    // move has ended and left its track, yet apply still poses its last key, x = 20.
    EXPECT_EQ(recorder.state.getCurrent(0), nullptr);
    recorder.state.apply(*skeleton);
    EXPECT_NEAR(spSkeleton_findBone(skeleton.get(), "torso")->x, 20, 1e-4);
}

TEST_F(AnimationStateTest, TrackTimeStaysExactOverHours) {
    Recorder recorder(*loaded.data);
    // The listener is cleared, and state.update is called directly, so that neither notifications
    // nor "|" lines pile up over the 648000 updates.
    recorder.state.listener = nullptr;
    std::unique_ptr<spSkeleton> skeleton = spSkeleton_create(*loaded.data);
    recorder.set(0, "walk", true);
    const float frame = 1.0f / 60;
    // 60 frames a second for 3 hours is 648000 frames, that is 10800 seconds.
    const int frames = 60 * 60 * 60 * 3;
    for (int i = 0; i < frames; ++i)
        recorder.state.update(frame);
    recorder.state.apply(*skeleton);
    const float actual = spSkeleton_findBone(skeleton.get(), "torso")->rotation;

    // The reference time is computed in double and reduced modulo walk's 1-second length.
    // spinetest::pose poses walk at that time, and the float-driven state must match it within
    // 1e-3.
    const double elapsed = double(frame) * frames;
    spinetest::pose(*skeleton, "walk", float(std::fmod(elapsed, 1.0)));
    EXPECT_NEAR(actual, spSkeleton_findBone(skeleton.get(), "torso")->rotation, 1e-3);
}

} // namespace
