// The loader's atlases: loading them, filling their waiting tiles, and freeing them 90 s after
// their last tile went.
#include "CCDirector.h"
#include "CCFileUtils.h"
#include "CCSpriteFrameCache.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "tileSceneLoader.h"

#include <algorithm>

namespace {
std::string sheetOf(const std::string& name) {
    return name + ".plist";
}
std::string textureOf(const std::string& name) {
    return name + ".png";
}
} // namespace

const AtlasRecord* tileSceneLoader::FindAtlas(const std::string& name) const {
    auto it = _atlases.find(name);
    return it != _atlases.end() ? it->second.get() : nullptr;
}

void tileSceneLoader::reloadAtlas(const std::string& name) {
    auto it = _atlases.find(name);
    if (it != _atlases.end())
        loadAtlas(it->second.get());
}

void tileSceneLoader::loadAtlas(AtlasRecord* record) {
    if (record == nullptr || record->name.empty())
        return;
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    const std::string sheet = sheetOf(record->name);
    const std::string texture = textureOf(record->name);
    const bool hasSheet = files->isFileExist(sheet);
    const bool hasTexture = files->isFileExist(texture);
    // Each file is fetched at most once in the life of a record.
    if (!hasSheet && !record->plistRequested) {
        record->plistRequested = true;
        queueDownload(sheet, record->name, DownloadDesc::kAtlasSheet, false);
    }
    if (!hasTexture && !record->pngRequested) {
        record->pngRequested = true;
        queueDownload(texture, record->name, DownloadDesc::kAtlasTexture, false);
    }
    if (hasSheet && hasTexture) {
        record->state = AtlasRecord::kLoading;
        startAtlasLoad(record);
    }
}

void tileSceneLoader::startAtlasLoad(AtlasRecord* record) {
    ++record->loadsUnderWay;
    std::weak_ptr<tileSceneLoader*> self = _self;
    const std::string name = record->name;
    cocos2d::SpriteFrameCache::getInstance()->addSpriteFramesWithFileAsync(
        sheetOf(name), textureOf(name), [self, name](cocos2d::Texture2D* texture, bool ok) {
            if (std::shared_ptr<tileSceneLoader*> loader = self.lock())
                (*loader)->onAtlasLoaded(name, texture, ok);
        });
}

void tileSceneLoader::onAtlasLoaded(const std::string& name, cocos2d::Texture2D* texture, bool ok) {
    auto it = _atlases.find(name);
    if (it == _atlases.end())
        return;
    AtlasRecord* record = it->second.get();
    if (record->loadsUnderWay > 0)
        --record->loadsUnderWay;
    if (texture == nullptr) {
        record->state = AtlasRecord::kFailed;
        dropBrokenFile(*record, textureOf(name), record->pngRequested, DownloadDesc::kAtlasTexture);
    }
    if (!ok) {
        record->state = AtlasRecord::kFailed;
        dropBrokenFile(*record, sheetOf(name), record->plistRequested, DownloadDesc::kAtlasSheet);
    }
    if (texture == nullptr || !ok)
        return;
    texture->setAntiAliasTexParameters();
    record->state = AtlasRecord::kIdle;
    record->releaseTime = static_cast<uint32_t>(now());
    // Waiting tiles in ascending (signed) id order; stale ones stay listed without a sprite.
    record->tilesById(_fillOrder);
    for (Tile* tile : _fillOrder) {
        if (_tileIgnored && !_tileIgnored(tile) && fillTile(tile, nullptr))
            record->state = AtlasRecord::kInUse;
    }
}

void tileSceneLoader::dropBrokenFile(AtlasRecord& record, const std::string& path, bool& requested,
                                     int32_t kind) {
    // A bad file is removed, so that the next load finds it missing and fetches it again. A
    // broken one shipped with the game stays: a fresh copy is fetched to shadow it, once in the
    // life of the record, like any download of it.
    if (removeLocalFile(path) == TryLoad::kShippedBroken && !requested) {
        requested = true;
        queueDownload(path, record.name, kind, true);
    }
}

void tileSceneLoader::expireAtlases(int64_t t) {
    const uint32_t seconds = static_cast<uint32_t>(t);
    for (auto it = _atlases.begin(); it != _atlases.end(); ++it) {
        AtlasRecord* record = it->second.get();
        // A record that its queue entry or a load under way will look for again stays.
        if (record->state != AtlasRecord::kIdle || record->inAtlasQueue ||
            record->loadsUnderWay > 0)
            continue;
        if (static_cast<int32_t>(seconds - record->releaseTime) >=
            static_cast<int32_t>(kAtlasExpirySeconds)) {
            removeAtlas(record);
            eraseAtlas(it);
            return;
        }
    }
}

void tileSceneLoader::removeAtlas(AtlasRecord* record) {
    if (record == nullptr || record->name.empty())
        return;
    cocos2d::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(sheetOf(record->name));
    cocos2d::Director::getInstance()->getTextureCache()->removeTextureForKey(
        textureOf(record->name));
}

void tileSceneLoader::eraseAtlas(std::map<std::string, std::unique_ptr<AtlasRecord>>::iterator it) {
    AtlasRecord* record = it->second.get();
    // Tiles the manager still holds stay with it, without a sprite from this atlas.
    std::vector<Tile*> listed;
    record->tilesById(listed);
    for (Tile* tile : listed) {
        record->removeTile(tile);
        letGo(tile);
    }
    _atlasesByIndex.erase(record->indexKey);
    for (AtlasRecord*& last : _lastAtlas) {
        if (last == record)
            last = nullptr;
    }
    _atlases.erase(it);
}

void tileSceneLoader::removeAllAtlases() {
    while (!_atlases.empty()) {
        auto it = _atlases.begin();
        removeAtlas(it->second.get());
        eraseAtlas(it);
    }
}
