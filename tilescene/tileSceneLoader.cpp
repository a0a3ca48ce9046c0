/*
 * Drives tile loading from Tick. Each call runs a tile batch, while atlas batches and the expiry
 * sweep run on countdowns, and a download step runs only while downloads are pending. loadTile
 * maps a tile's image to an atlas index through the layer and library split, then finds or creates
 * the atlas record under a packed key, trying the layer's last-used record first. A tile whose
 * frame is already cached gets a sprite at once. Otherwise the atlas name is queued for
 * runAtlasBatch, and the tile waits listed on the record. Sprites are retained once, pass between
 * tiles and _spritePool, and are released in reset and the destructor.
 */
#include "tileSceneLoader.h"

#include "CCConsole.h"
#include "CCSprite.h"
#include "TileNames.h"

#include <windows.h>

#include <algorithm>

using cocos2d::Sprite;
using cocos2d::SpriteFrame;

namespace {
constexpr uint32_t kExpiryInterval = 10;
constexpr uint32_t kAtlasInterval = 2;
constexpr uint32_t kAtlasBacklogInterval = 4;
constexpr size_t kAtlasBacklog = 24;
} // namespace

// Async callbacks hold only a weak_ptr to _self, so a callback arriving after the loader is gone
// finds nothing to lock and does nothing.
tileSceneLoader::tileSceneLoader() : _self(std::make_shared<tileSceneLoader*>(this)) {}

tileSceneLoader::~tileSceneLoader() {
    // Only the pool's references are released here.
    for (Sprite* sprite : _spritePool)
        sprite->release();
}

int64_t tileSceneLoader::now() {
    // Wall-clock seconds; callers truncate them to uint32 and compare differences.
    return _time64(nullptr);
}

void tileSceneLoader::SetLoadParam(uint32_t atlasesPerBatch, uint32_t tilesPerBatch) {
    // A count of 0 makes the matching batch process nothing.
    _atlasesPerBatch = atlasesPerBatch;
    _tilesPerBatch = tilesPerBatch;
}

void tileSceneLoader::SetAtlasSplit(int layer, uint8_t library, int32_t split) {
    // A split of 0 or less leaves the library without atlases, because getAtlasIndex then returns
    // -1.
    if (layer >= 0 && layer < kLayerCount)
        _atlasSplits[layer][library] = split;
}

void tileSceneLoader::Tick() {
    // The countdown is set to 10 and then decremented in the same tick, so the sweep runs on every
    // tenth tick.
    if (_expiryCountdown == 0) {
        expireAtlases(now());
        _expiryCountdown = kExpiryInterval;
    }
    --_expiryCountdown;
    if (_atlasCountdown == 0) {
        runAtlasBatch();
        // Atlas batches run every second tick, or every fourth once 24 or more names are waiting.
        _atlasCountdown =
            _atlasQueue.size() < kAtlasBacklog ? kAtlasInterval : kAtlasBacklogInterval;
    }
    --_atlasCountdown;
    runTileBatch();
    // With nothing queued or in flight the step starts nothing, and the start time it would
    // note is noted again before it is next read: most ticks need no clock.
    if (_downloadInFlight != 0 || !_downloadQueue.empty())
        downloadStep(now());
}

void tileSceneLoader::runAtlasBatch() {
    for (uint32_t n = static_cast<uint32_t>(std::min<size_t>(_atlasQueue.size(), _atlasesPerBatch));
         n > 0; --n) {
        const std::string name = std::move(_atlasQueue.front());
        _atlasQueue.pop_front();
        auto it = _atlases.find(name);
        if (it == _atlases.end())
            continue;
        // The flag is cleared before loading, so expireAtlases no longer skips the record and a
        // later loadTile may queue it again.
        it->second->inAtlasQueue = false;
        loadAtlas(it->second.get());
    }
}

void tileSceneLoader::runTileBatch() {
    // The count is fixed at the start; tiles queued during the batch wait for the next tick.
    for (size_t n = std::min<size_t>(_tileQueue.size(), _tilesPerBatch); n > 0; --n)
        loadTile(_tileQueue.pop_front());
}

void tileSceneLoader::queueTile(Tile* tile) {
    // queued stays true while an atlas record lists the tile; letGo and unloadTile clear it.
    tile->queued = true;
    _tileQueue.push_back(tile);
}

void tileSceneLoader::letGo(Tile* tile) {
    tile->queued = false;
    // Only a tile that is no longer active is handed to _tileReleased.
    if (!tile->active && _tileReleased)
        _tileReleased(tile);
}

void tileSceneLoader::loadTile(Tile* tile) {
    // Without both callbacks, or for an ignored tile, the tile is dropped without touching any
    // atlas.
    if (!_tileIgnored || !_tileFilled || _tileIgnored(tile)) {
        letGo(tile);
        return;
    }
    // With a split of 100, image 250 gives index 2, so layer 0 and library 3 use
    // "scene/tiles/tiles3_2".
    const int32_t index = getAtlasIndex(tile->layer, tile->library, tile->image);
    if (index < 0) {
        cocos2d::log("warning, loadTile:%d, %d, %d, param error", tile->layer, tile->library,
                     tile->image);
        letGo(tile);
        return;
    }
    bool created = false;
    AtlasRecord* record = atlasFor(tile->layer, tile->library, index, created);
    tile->atlasName = record->name;
    if (SpriteFrame* frame = getSpriteFrame(tile->layer, tile->library, tile->image)) {
        fillTile(tile, frame);
        record->state = AtlasRecord::kInUse;
    } else if (created || record->state == AtlasRecord::kNew ||
               record->state == AtlasRecord::kFailed) {
        record->state = AtlasRecord::kLoading;
        if (!record->inAtlasQueue) {
            record->inAtlasQueue = true;
            _atlasQueue.push_back(record->name);
        }
    }
    // Listed, filled or waiting, until it is unloaded; it stays queued meanwhile.
    record->addTile(tile);
}

AtlasRecord* tileSceneLoader::atlasFor(int layer, uint8_t library, int32_t index, bool& created) {
    const uint32_t key =
        static_cast<uint32_t>(layer) << 24 | uint32_t{library} << 16 | static_cast<uint32_t>(index);
    // A reference, so each return below also updates the layer's last-used record.
    AtlasRecord*& last = _lastAtlas[layer];
    if (last != nullptr && last->indexKey == key)
        return last;
    auto found = _atlasesByIndex.find(key);
    if (found != _atlasesByIndex.end())
        return last = found->second;
    std::string name;
    tilenames::AtlasName(layer, library, index, name);
    auto record = std::make_unique<AtlasRecord>(name);
    AtlasRecord* added = record.get();
    added->indexKey = key;
    _atlases.emplace(std::move(name), std::move(record));
    _atlasesByIndex.emplace(key, added);
    // created is only ever set to true here, so callers must start it false.
    created = true;
    return last = added;
}

bool tileSceneLoader::fillTile(Tile* tile, SpriteFrame* frame) {
    if (tile == nullptr)
        return false;
    // A tile that already has a sprite counts as filled and never gets a second one.
    if (tile->sprite != nullptr)
        return true;
    // onAtlasLoaded passes null, so the frame is looked up once its atlas is in the cache.
    if (frame == nullptr) {
        frame = getSpriteFrame(tile->layer, tile->library, tile->image);
        if (frame == nullptr) {
            cocos2d::log("fillTile:%d %d %d, error!", tile->layer, tile->library, tile->image);
            return false;
        }
    }
    Sprite* sprite = takeSprite();
    sprite->setSpriteFrame(frame);
    sprite->setVisible(true);
    tile->sprite = sprite;
    if (_tileFilled)
        _tileFilled(tile);
    return true;
}

Sprite* tileSceneLoader::takeSprite() {
    if (!_spritePool.empty()) {
        // The pool's reference becomes the tile's.
        Sprite* sprite = _spritePool.back();
        _spritePool.pop_back();
        return sprite;
    }
    Sprite* sprite = Sprite::create();
    // This retain is the reference that moves between tile and pool until reset or the destructor
    // releases it.
    sprite->retain();
    sprite->fixArtifact(true);
    sprite->setAnchorPoint(cocos2d::Vec2::ANCHOR_TOP_LEFT);
    return sprite;
}

void tileSceneLoader::unloadTile(Tile* tile) {
    if (tile == nullptr)
        return;
    if (Sprite* sprite = tile->sprite) {
        // The tile's reference goes to the pool.
        sprite->removeFromParent();
        _spritePool.push_back(sprite);
        tile->sprite = nullptr;
    }
    // Only the record that lists the tile counts it: a record of the same name made after the
    // tile's own was freed does not.
    if (AtlasRecord* record = tile->atlas) {
        record->removeTile(tile);
        tile->queued = false;
        // When the last tile leaves, the release time starts the expiry clock used by
        // expireAtlases.
        if (record->refCount == 0) {
            record->state = AtlasRecord::kIdle;
            record->releaseTime = static_cast<uint32_t>(now());
        }
    }
    if (!tile->active && !tile->queued && _tileReleased)
        _tileReleased(tile);
}

void tileSceneLoader::reset() {
    // Zero countdowns make the next Tick run the expiry sweep and an atlas batch at once.
    _atlasCountdown = _expiryCountdown = 0;
    _atlasesPerBatch = kDefaultAtlasesPerBatch;
    _tilesPerBatch = kDefaultTilesPerBatch;
    for (auto& splits : _atlasSplits)
        std::fill(std::begin(splits), std::end(splits), 0);
    while (!_tileQueue.empty())
        letGo(_tileQueue.pop_front());
    // Queued atlases were never loaded: nothing of theirs is in the engine's caches.
    while (!_atlasQueue.empty()) {
        auto it = _atlases.find(_atlasQueue.front());
        _atlasQueue.pop_front();
        if (it != _atlases.end())
            eraseAtlas(it);
    }
    for (Sprite* sprite : _spritePool)
        sprite->release();
    _spritePool.clear();
    // The remaining records were loaded or loading, so their frames and textures are removed from
    // the engine caches too.
    removeAllAtlases();
}

SpriteFrame* tileSceneLoader::getSpriteFrame(int layer, uint8_t library, uint16_t image) {
    if (layer < 0 || layer >= kLayerCount)
        return nullptr;
    return _frames.find(layer, library, image);
}

int32_t tileSceneLoader::getAtlasIndex(int layer, uint8_t library, uint16_t image) const {
    if (layer < 0 || layer >= kLayerCount)
        return -1;
    const int32_t split = _atlasSplits[layer][library];
    // A split of 0 would divide by zero: such a library has no split.
    if (split <= 0)
        return -1;
    // The division is integer, so images 200 to 299 all fall in atlas 2 when the split is 100.
    return image / split;
}

void tileSceneLoader::getAtlasName(int layer, uint8_t library, uint16_t image,
                                   std::string& target) const {
    const int32_t index = getAtlasIndex(layer, library, image);
    // target is left unchanged when the layer or split gives no index.
    if (index >= 0)
        tilenames::AtlasName(layer, library, index, target);
}
