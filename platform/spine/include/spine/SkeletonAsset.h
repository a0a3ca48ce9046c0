#pragma once

// A skeleton's parsed data with its atlas and page textures. Loaded once per pair of full paths
// and scale, and shared read-only by every node made from them while any of them lives.
#include "spine/Atlas.h"
#include "spine/SkeletonData.h"

#include <memory>
#include <string>

namespace spine {

struct SkeletonAsset {
    std::unique_ptr<spAtlas> atlas;
    std::unique_ptr<spSkeletonData> data;
};

// Null, with a log line naming the file and the reason, when either file is missing or broken.
std::shared_ptr<const SkeletonAsset> loadSkeletonAsset(const std::string& skeletonDataFile,
                                                       const std::string& atlasFile, float scale);

} // namespace spine
