#pragma once

// Skeleton data read from writer text in memory, with pages that always have a texture.
#include "SkeletonWriter.h"
#include "spine/Atlas.h"
#include "spine/Skeleton.h"
#include "spine/SkeletonJson.h"

#include <memory>
#include <string>

namespace spinetest {

struct Loaded {
    std::unique_ptr<spAtlas> atlas;
    std::unique_ptr<spSkeletonData> data;
    std::string error;
};

Loaded load(const testsupport::SkeletonJsonWriter& skeleton,
            const testsupport::AtlasWriter& atlas = testsupport::sampleAtlas(), float scale = 1);

// The skeleton posed by the named animation at time, from the setup pose, world transforms
// updated.
void pose(spSkeleton& skeleton, const std::string& animation, float time);

} // namespace spinetest
