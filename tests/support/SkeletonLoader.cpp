#include "SkeletonLoader.h"

#include "spine/SkeletonJson.h"

namespace testsupport {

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

LoadedSkeleton loadSkeleton(const SkeletonJsonWriter& skeleton, const AtlasWriter& atlas,
                            float scale) {
    LoadedSkeleton loaded;
    const std::string atlasText = atlas.text();
    loaded.atlas = spAtlas_create(atlasText.data(), atlasText.size(), "", &s_loader, &loaded.error);
    if (loaded.atlas == nullptr)
        return loaded;
    const std::string json = skeleton.text();
    loaded.data = spSkeletonJson_readSkeletonData(json.data(), json.size(), *loaded.atlas, scale,
                                                  "test", &loaded.error);
    return loaded;
}

} // namespace testsupport
