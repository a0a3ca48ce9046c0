// An atlas text with the sample skeleton read against it, its regions drawn as the sample poses.
#include "SkeletonLoader.h"
#include "SkeletonWriter.h"
#include "spine/SkeletonBatcher.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The skeleton text is fixed and built once, so only the atlas varies between inputs.
    static const std::string skeletonText = testsupport::sampleSkeleton().text();
    const testsupport::LoadedSkeleton loaded = testsupport::loadSkeletonText(
        skeletonText, std::string(reinterpret_cast<const char*>(data), size));
    if (loaded.data == nullptr)
        return 0;
    std::unique_ptr<spSkeleton> skeleton = spSkeleton_create(*loaded.data);
    spine::SkeletonBatcher batcher;
    static const float kTint[4] = {1, 1, 1, 1};
    // Each skin in turn is set, posed and batched, so its attachments meet the regions of the
    // fuzzed atlas.
    for (const auto& skin : loaded.data->skins) {
        spSkeleton_setSkin(skeleton.get(), skin.get());
        spSkeleton_updateWorldTransform(skeleton.get());
        batcher.build(*skeleton, kTint);
    }
    return 0;
}
