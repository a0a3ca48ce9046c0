// A skeleton file read against the atlases of the sample and of a small generated skeleton, then
// every animation played on two tracks and applied at times outside its keys, every skin tried, and
// the pose turned into vertex batches.
#include "SkeletonLoader.h"
#include "SkeletonWriter.h"
#include "spine/AnimationState.h"
#include "spine/SkeletonBatcher.h"

#include <cstdint>
#include <limits>
#include <string>

namespace {

// Recomputes world transforms from the current local pose before batching, so each batch follows
// the skin change or animation apply just made; one batcher is rebuilt on every call.
void poseAndBatch(spSkeleton& skeleton, spine::SkeletonBatcher& batcher) {
    static const float kTint[4] = {1, 1, 1, 1};
    spSkeleton_updateWorldTransform(&skeleton);
    batcher.build(skeleton, kTint);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once for the whole run, as it does not depend on the input: the sample atlas and a
    // generated one joined by a newline, so regions of both can be found.
    static const std::string atlas =
        testsupport::sampleAtlas().text() + "\n" + testsupport::generatedAtlas(3, 2).text();
    const testsupport::LoadedSkeleton loaded = testsupport::loadSkeletonText(
        std::string(reinterpret_cast<const char*>(data), size), atlas);
    // Text the loader refuses ends the input quietly, since refusing is an allowed outcome.
    if (loaded.data == nullptr)
        return 0;
    const spSkeletonData& skeletonData = *loaded.data;
    std::unique_ptr<spSkeleton> skeleton = spSkeleton_create(skeletonData);
    spine::SkeletonBatcher batcher;
    for (const auto& skin : skeletonData.skins) {
        spSkeleton_setSkin(skeleton.get(), skin.get());
        poseAndBatch(*skeleton, batcher);
    }

    // Negative, zero, tiny, middle, huge, infinite and NaN times, most of them outside any
    // animation's keys.
    const float odd[] = {-1,
                         0,
                         1e-3f,
                         0.5f,
                         1e9f,
                         std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
    for (const auto& animation : skeletonData.animations) {
        for (float time : odd) {
            // Applied at full weight and again at half, so both the replacing and the mixing paths
            // run at each time.
            animation->apply(*skeleton, time, 1);
            animation->apply(*skeleton, time, 0.5f);
            poseAndBatch(*skeleton, batcher);
        }
        // Back to the setup pose, so each animation starts clean and not from the last values of
        // the one before.
        spSkeleton_setToSetupPose(skeleton.get());
    }

    spAnimationStateData stateData(skeletonData);
    stateData.defaultMix = 0.25f;
    spAnimationState state(stateData);
    for (size_t i = 0; i < skeletonData.animations.size(); ++i) {
        const spAnimation* animation = skeletonData.animations[i].get();
        // Even indices go to track 0 and odd to track 1, and every third loops: i=0 on track 0
        // looping, i=1 on track 1 not looping, i=3 on track 1 looping.
        state.setAnimation(int(i % 2), animation, i % 3 == 0);
        state.addAnimation(1, animation, false, 0.1f);
    }
    // Deltas run from none to 3 seconds, past the 0.25 mix and the 0.1 queue delay.
    for (float delta : {0.0f, 0.125f, 0.5f, 3.0f}) {
        state.update(delta);
        state.apply(*skeleton);
        poseAndBatch(*skeleton, batcher);
    }
    return 0;
}
