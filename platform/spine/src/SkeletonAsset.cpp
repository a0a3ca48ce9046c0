/*
 * Loads a skeleton's atlas and JSON data once per pair of resolved paths and scale, and shares the
 * result through shared pointers. The cache keeps weak pointers, so an asset lives only while some
 * caller holds it, and expired entries are swept on each fresh load. Atlas page images go through
 * the cocos2d texture cache via a page loader that retains each texture on load and releases it on
 * unload. Each failure is logged with both requested names and the file at fault, and returns
 * null.
 */
#include "spine/SkeletonAsset.h"

#include "CCConsole.h"
#include "CCDirector.h"
#include "CCFileUtils.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "spine/SkeletonJson.h"

#include <cstring>
#include <unordered_map>

namespace spine {

namespace {

// Page images through the texture cache; each page holds a reference on its texture.
class PageLoader : public spAtlasTextureLoader {
public:
    // Called for each atlas page; returning false reports a page whose image could not be loaded.
    bool load(spAtlasPage& page, const std::string& path) override {
        cocos2d::Texture2D* texture =
            cocos2d::Director::getInstance()->getTextureCache()->addImage(path);
        if (texture == nullptr) {
            cocos2d::log("Spine: page image '%s' cannot be loaded", path.c_str());
            return false;
        }
        // Pairs with the release in unload, so the page holds its own reference apart from the
        // texture cache's.
        texture->retain();
        if (page.magFilter == spAtlasFilter::Nearest)
            texture->setAliasTexParameters();
        else
            texture->setAntiAliasTexParameters();
        // A page that declares no size takes it from the image: a 512x256 image sets width 512 and
        // height 256.
        if (page.width == 0 || page.height == 0) {
            page.width = texture->getPixelsWide();
            page.height = texture->getPixelsHigh();
        }
        // The texture pointer rides on the page as an untyped renderer object; unload casts it
        // back.
        page.rendererObject = texture;
        return true;
    }
    void unload(spAtlasPage& page) override {
        static_cast<cocos2d::Texture2D*>(page.rendererObject)->release();
        page.rendererObject = nullptr;
    }
};

PageLoader s_pageLoader;

// Joins the full skeleton path, the full atlas path and the raw bytes of the scale with NUL
// separators, so a scale matches a cached entry only when its bits are identical.
std::string cacheKey(const std::string& skeletonPath, const std::string& atlasPath, float scale) {
    char scaleBits[sizeof scale];
    std::memcpy(scaleBits, &scale, sizeof scale);
    std::string key = skeletonPath;
    key += '\0';
    key += atlasPath;
    key += '\0';
    key.append(scaleBits, sizeof scaleBits);
    return key;
}

std::unordered_map<std::string, std::weak_ptr<const SkeletonAsset>>& cache() {
    // A function-local static, so the map is built on first use.
    static std::unordered_map<std::string, std::weak_ptr<const SkeletonAsset>> assets;
    return assets;
}

// Removes entries whose asset no longer has any owner; called only on a successful fresh load.
void dropExpired() {
    auto& assets = cache();
    for (auto it = assets.begin(); it != assets.end();) {
        if (it->second.expired())
            it = assets.erase(it);
        else
            ++it;
    }
}

std::shared_ptr<const SkeletonAsset> fail(const std::string& skeletonDataFile,
                                          const std::string& atlasFile, const std::string& file,
                                          const std::string& reason) {
    cocos2d::log("Spine: cannot load '%s' with atlas '%s': '%s': %s", skeletonDataFile.c_str(),
                 atlasFile.c_str(), file.c_str(), reason.c_str());
    return nullptr;
}

} // namespace

std::shared_ptr<const SkeletonAsset> loadSkeletonAsset(const std::string& skeletonDataFile,
                                                       const std::string& atlasFile, float scale) {
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    // Both names are resolved to full paths before the key is built, so names that resolve to the
    // same files share a cache entry.
    const std::string atlasPath = files->fullPathForFilename(atlasFile);
    if (atlasPath.empty())
        return fail(skeletonDataFile, atlasFile, atlasFile, "the file does not exist");
    const std::string skeletonPath = files->fullPathForFilename(skeletonDataFile);
    if (skeletonPath.empty())
        return fail(skeletonDataFile, atlasFile, skeletonDataFile, "the file does not exist");

    const std::string key = cacheKey(skeletonPath, atlasPath, scale);
    const auto found = cache().find(key);
    if (found != cache().end()) {
        // lock yields null once every owner has dropped the asset; the stale entry is then
        // overwritten by the reload below.
        if (std::shared_ptr<const SkeletonAsset> cached = found->second.lock())
            return cached;
    }

    auto asset = std::make_shared<SkeletonAsset>();
    std::string error;
    // The atlas is loaded first because the JSON reader resolves attachment regions against it.
    asset->atlas = spAtlas_createFromFile(atlasPath, &s_pageLoader, &error);
    if (asset->atlas == nullptr)
        return fail(skeletonDataFile, atlasFile, atlasFile, error);
    asset->data = spSkeletonJson_readSkeletonDataFile(skeletonPath, *asset->atlas, scale, &error);
    if (asset->data == nullptr)
        return fail(skeletonDataFile, atlasFile, skeletonDataFile, error);
    // Sweeping here keeps the map from growing with dead entries as assets come and go.
    dropExpired();
    // The map stores only a weak pointer, so the returned shared pointer is what keeps the asset
    // alive.
    cache()[key] = asset;
    return asset;
}

} // namespace spine
