/*
 * Resets a skeleton to its setup pose, applies the named animation at that time at full weight,
 * then updates the world transforms.
 */
#include "SpineTestSupport.h"

#include <gtest/gtest.h>

namespace spinetest {

void pose(spSkeleton& skeleton, const std::string& animation, float time) {
    const spAnimation* found = skeleton.data.findAnimation(animation);
    ASSERT_NE(found, nullptr) << animation;
    spSkeleton_setToSetupPose(&skeleton);
    found->apply(skeleton, time, 1);
    spSkeleton_updateWorldTransform(&skeleton);
}

} // namespace spinetest
