#pragma once

// Skeleton data read in memory from writer text, with pages that count as loaded without an
// image (no texture is made).
#include "SkeletonWriter.h"
#include "spine/Atlas.h"
#include "spine/SkeletonData.h"

#include <memory>
#include <string>

namespace testsupport {

struct LoadedSkeleton {
    std::unique_ptr<spAtlas> atlas;
    // Null when the text does not load; error says why.
    std::unique_ptr<spSkeletonData> data;
    std::string error;
};

LoadedSkeleton loadSkeleton(const SkeletonJsonWriter& skeleton,
                            const AtlasWriter& atlas = sampleAtlas(), float scale = 1);
// The same from the texts of the two files.
LoadedSkeleton loadSkeletonText(const std::string& json, const std::string& atlasText,
                                float scale = 1);

} // namespace testsupport
