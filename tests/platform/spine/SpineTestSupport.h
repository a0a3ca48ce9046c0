#pragma once

// Posing helpers of the runtime tests.
#include "SkeletonLoader.h"
#include "spine/Skeleton.h"

#include <string>

namespace spinetest {

// The skeleton posed by the named animation at time, from the setup pose, world transforms
// updated.
void pose(spSkeleton& skeleton, const std::string& animation, float time);

} // namespace spinetest
