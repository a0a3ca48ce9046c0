#include "SpineTestSupport.h"

#include <gtest/gtest.h>

namespace spinetest {

namespace {

class MarkingLoader : public spAtlasTextureLoader {
public:
    bool load(spAtlasPage& page, const std::string&) override {
        page.rendererObject = &page;
        return true;
    }
    void unload(spAtlasPage& page) override { page.rendererObject = nullptr; }
};

MarkingLoader s_loader;

} // namespace

Loaded load(const testsupport::SkeletonJsonWriter& skeleton, const testsupport::AtlasWriter& atlas,
            float scale) {
    Loaded loaded;
    const std::string atlasText = atlas.text();
    loaded.atlas = spAtlas_create(atlasText.data(), atlasText.size(), "", &s_loader, &loaded.error);
    if (loaded.atlas == nullptr)
        return loaded;
    const std::string json = skeleton.text();
    loaded.data = spSkeletonJson_readSkeletonData(json.data(), json.size(), *loaded.atlas, scale,
                                                  "test", &loaded.error);
    return loaded;
}

void pose(spSkeleton& skeleton, const std::string& animation, float time) {
    const spAnimation* found = skeleton.data.findAnimation(animation);
    ASSERT_NE(found, nullptr) << animation;
    spSkeleton_setToSetupPose(&skeleton);
    found->apply(skeleton, time, 1);
    spSkeleton_updateWorldTransform(&skeleton);
}

} // namespace spinetest
