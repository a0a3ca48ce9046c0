/*
 * Reads a skeleton from JSON text against an atlas parsed from text. It uses a page loader that
 * only marks each page, so no image file or texture is made. The atlas is created first because
 * the skeleton reader resolves attachments through it.
 */
#include "SkeletonLoader.h"

#include "spine/SkeletonJson.h"

namespace testsupport {

namespace {

class MarkingLoader : public spAtlasTextureLoader {
public:
    bool load(spAtlasPage& page, const std::string&) override {
        // The page's own address gives a non-null renderer object that needs nothing freed; unload
        // clears it again.
        page.rendererObject = &page;
        return true;
    }
    void unload(spAtlasPage& page) override { page.rendererObject = nullptr; }
};

MarkingLoader s_loader;

} // namespace

LoadedSkeleton loadSkeleton(const SkeletonJsonWriter& skeleton, const AtlasWriter& atlas,
                            float scale) {
    return loadSkeletonText(skeleton.text(), atlas.text(), scale);
}

LoadedSkeleton loadSkeletonText(const std::string& json, const std::string& atlasText,
                                float scale) {
    LoadedSkeleton loaded;
    loaded.atlas = spAtlas_create(atlasText.data(), atlasText.size(), "", &s_loader, &loaded.error);
    if (loaded.atlas == nullptr)
        return loaded;
    loaded.data = spSkeletonJson_readSkeletonData(json.data(), json.size(), *loaded.atlas, scale,
                                                  "test", &loaded.error);
    return loaded;
}

} // namespace testsupport
