/*
 * Wires the loader to this manager through seven callbacks and keeps, per layer, a map from cell
 * key to the Tile shown there, plus a pool of spare Tile records. LoadOneTile reads a cell's image
 * from the map data, takes a record through NewTile, inserts it into the layer map and then queues
 * it in the loader. Later the loader calls OnTileFilled to place the sprite under a root node, or
 * FreeTile to return the record. Every map name change bumps _mapGeneration, so tiles and
 * completions for an older name are rejected through IsTileIgnored and the name checks in the
 * completion handlers.
 */
#include "tileSceneManager.h"

#include "CCAnimation.h"
#include "CCCamera.h"
#include "CCConsole.h"
#include "CCSprite.h"
#include "CellImage.h"
#include "aiManager.h"
#include "mapData2DTile.h"
#include "tileSceneLoader.h"

#include <algorithm>
#include <cmath>

using cocos2d::BlendFunc;
using cocos2d::Node;
using cocos2d::Sprite;
using cocos2d::Vec2;

namespace {
// Draw order: library * 10000 + atlas number; flat objects go above every small tile.
constexpr int kLibraryZStep = 10000;
// Added to the library-and-atlas z of a flat object: library 3, atlas 2 gives 1030002.
constexpr int kFlatObjectZ = 1000000;
// Seconds per animation frame.
constexpr float kAnimationDelay = 0.05f;
// Animated objects add their own light to what lies below.
const BlendFunc kAnimationBlend = {GL_ONE, GL_ONE_MINUS_SRC_COLOR};

// Only these two exact content sizes count as flat; such objects go to the small-tiles node
// instead of the objects node.
bool isFlatObject(const cocos2d::Size& size) {
    return (size.width == 48 && size.height == 32) || (size.width == 96 && size.height == 64);
}
} // namespace

tileSceneManager* tileSceneManager::Inst() {
    // A function-local static, so the manager is made and initialised once; it is never deleted,
    // so its destructor never runs.
    static tileSceneManager* instance = [] {
        auto* manager = new tileSceneManager();
        manager->Init();
        return manager;
    }();
    return instance;
}

tileSceneManager::tileSceneManager() = default;

tileSceneManager::~tileSceneManager() {
    // Releases the root nodes and camera, resets the loader and deletes the pooled tiles.
    Cleanup();
}

// Safe to call again: the loader and the layer maps are made only when missing. The callbacks
// capture this, and the loader dies with the manager that owns it.
bool tileSceneManager::Init() {
    if (!_loader) {
        _loader = std::make_unique<tileSceneLoader>();
        _loader->SetTileReleasedFunc([this](Tile* tile) { FreeTile(tile); });
        _loader->SetTileIgnoredFunc([this](const Tile* tile) { return IsTileIgnored(tile); });
        _loader->SetMapDataExpiredFunc([this](const std::string& name) { return IsExpired(name); });
        _loader->SetMiniTexExpiredFunc([this](const std::string& name) { return IsExpired(name); });
        _loader->SetTileFilledFunc([this](Tile* tile) { OnTileFilled(tile); });
        _loader->SetMapDataLoadedFunc([this](const std::string& name, mapData2DTile* data) {
            LoadMapDataCompleted(name, data);
        });
        _loader->SetMiniTexLoadedFunc([this](const std::string& name, Sprite* sprite) {
            LoadMiniTexCompleted(name, sprite);
        });
    }
    // Until this runs, validLayer is false, so every per-tile call returns early.
    if (_layers.empty())
        _layers.resize(kLayerCount);
    return true;
}

// ---- Set-up

void tileSceneManager::SetRootNode(Node* tiles, Node* smallTiles, Node* objects, Node* miniMap,
                                   Node* debug) {
    // All new nodes are retained before any old one is released, so a node passed again is not
    // freed by its own release.
    Node* const given[kRootCount] = {tiles, smallTiles, objects, miniMap, debug};
    for (Node* node : given) {
        if (node != nullptr)
            node->retain();
    }
    for (Node*& held : _roots) {
        if (held == nullptr)
            continue;
        // A node held before but absent from the new set leaves its parent.
        if (std::find(std::begin(given), std::end(given), held) == std::end(given))
            held->removeFromParent();
        held->release();
    }
    // The retains above become the references held in _roots.
    std::copy(std::begin(given), std::end(given), std::begin(_roots));
    // Thousands of ground tiles that change only where the view moves on: their quads are
    // kept between frames. The objects node is left alone, as scripts put their figures there.
    for (Node* ground : {tiles, smallTiles}) {
        if (ground != nullptr)
            ground->setKeepsChildQuads(true);
    }
}

void tileSceneManager::SetCamera(cocos2d::Camera* camera) {
    cocos2d::assignRetained(_camera, camera);
}

void tileSceneManager::SetViewCenterOffset(float x, float y) {
    if (std::isfinite(x) && std::isfinite(y))
        _viewCenterOffset = Vec2(x, y);
}

void tileSceneManager::SetIgnoreAnim(const std::string& mapName, bool ignore) {
    // An empty name is ignored.
    if (!mapName.empty())
        _ignoreAnim[mapName] = ignore;
}

void tileSceneManager::SetFrameAnimOffset(uint8_t area, uint16_t image, float x, float y) {
    // Entries are created on demand; a later call for the same area and image overwrites the
    // offset.
    _frameAnimOffsets[area][image] = Vec2(x, y);
}

void tileSceneManager::SetObjEnlargeY(const std::string& mapName, int32_t value) {
    // Values outside 1 to 100 are ignored and keep any earlier value.
    if (!mapName.empty() && value >= 1 && value <= 100)
        _objEnlargeY[mapName] = value;
}

Vec2 tileSceneManager::GetFrameAnimOffset(uint8_t area, uint16_t image) const {
    // Two-level lookup; ZERO when either the area or the image is unknown.
    auto library = _frameAnimOffsets.find(area);
    if (library == _frameAnimOffsets.end())
        return Vec2::ZERO;
    auto offset = library->second.find(image);
    return offset != library->second.end() ? offset->second : Vec2::ZERO;
}

bool tileSceneManager::IsIgnoreAnim(const std::string& mapName) const {
    // An unknown map counts as not ignored.
    auto it = _ignoreAnim.find(mapName);
    return it != _ignoreAnim.end() && it->second;
}

// ---- Maps

void tileSceneManager::LoadMap(std::string name, std::string mapDataFile, std::string miniFile) {
    // Passing the current name again does nothing, even with other file names.
    if (name == _mapName)
        return;
    // UnloadAll clears the name and setMapName sets the new one; each starts a generation, so
    // records made before both differ from the current one.
    UnloadAll();
    setMapName(name);
    if (!_loader)
        return;
    // The loader may load at once and call LoadMapDataCompleted before returning, so the file name
    // is stored first.
    if (!mapDataFile.empty()) {
        _mapDataFile = mapDataFile;
        _loader->LoadMapData(mapDataFile, name);
    }
    // The scripts' map-data callback may have switched maps already.
    if (_mapName != name)
        return;
    if (!miniFile.empty()) {
        // Stored before the call: LoadMiniTexCompleted hands _miniFile to the scripts' callback.
        _miniFile = miniFile;
        _loader->LoadMiniTex(miniFile, name);
    }
}

// Does not check mapName against the current map; the completion handler discards data for another
// name.
void tileSceneManager::LoadMapData(const std::string& mapName, const std::string& file) {
    if (!_loader || file.empty())
        return;
    _mapDataFile = file;
    _loader->LoadMapData(file, mapName);
}

void tileSceneManager::LoadMiniTex(const std::string& mapName, const std::string& file) {
    if (!_loader || file.empty())
        return;
    _miniFile = file;
    _loader->LoadMiniTex(file, mapName);
}

void tileSceneManager::setMapName(const std::string& name) {
    // The generation increments even when the name is unchanged.
    _mapName = name;
    ++_mapGeneration;
}

void tileSceneManager::destroyMapData(mapData2DTile* data) {
    // A map that an asynchronous path search still reads goes once that search is done.
    if (data != nullptr)
        aiManager::Inst()->DestroyMapData(data);
}

void tileSceneManager::LoadMapDataCompleted(const std::string& mapName, mapData2DTile* data) {
    // Data for an expired name is destroyed, except when it is the pointer already held, which
    // must not be destroyed twice.
    if (mapName != _mapName) {
        cocos2d::log("LoadMapDataCompleted mapData expired!!");
        if (data != _mapData)
            destroyMapData(data);
        return;
    }
    // Null data for the current map keeps the old data and sizes.
    if (data == nullptr)
        return;
    // The same pointer delivered again only recomputes the sizes.
    if (data != _mapData) {
        destroyMapData(_mapData);
        _mapData = data;
    }
    _mapRows = _mapData->getMapDataRows();
    _mapCols = _mapData->getMapDataCols();
    _mapHeightPx = _mapRows * kCellHeight;
    _mapWidthPx = _mapCols * kCellWidth;
    // Arguments go out as copies, so a callback that switches maps cannot change the name it was
    // given.
    callCopy(_loadMapData, std::string(mapName), _mapWidthPx, _mapHeightPx);
}

void tileSceneManager::LoadMiniTexCompleted(const std::string& mapName, Sprite* sprite) {
    if (mapName != _mapName) {
        cocos2d::log("LoadMiniTexCompleted mapData expired!!");
        // The sprite is autoreleased, so nothing is released here.
        return;
    }
    // Held for the call: the scripts' callback may drop every other reference.
    if (sprite != nullptr)
        sprite->retain();
    // Every child of the mini-map node goes, not only an earlier mini-map picture.
    removeMiniMapChildren();
    if (sprite != nullptr) {
        sprite->setBlendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED);
        sprite->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
        sprite->setPosition(Vec2::ZERO);
        // Stretched to the map's pixel size; before the map data has set it, both values are 0.
        sprite->setContentSize(
            cocos2d::Size(static_cast<float>(_mapWidthPx), static_cast<float>(_mapHeightPx)));
        // Without a mini-map root the sprite is not attached and goes with the autorelease pool.
        if (Node* miniMap = _roots[kMiniMapNode])
            miniMap->addChild(sprite);
    }
    callCopy(_loadMini, std::string(mapName), std::string(_miniFile));
    if (sprite != nullptr)
        sprite->release();
}

void tileSceneManager::removeMiniMapChildren() {
    if (Node* miniMap = _roots[kMiniMapNode])
        miniMap->removeAllChildren();
}

void tileSceneManager::UnloadMapData() {
    destroyMapData(_mapData);
    _mapData = nullptr;
}

void tileSceneManager::UnloadMiniTex() {
    removeMiniMapChildren();
}

void tileSceneManager::UnloadAll() {
    UnloadMapData();
    // Each layer is cleared and its tiles handed to the loader, objects first.
    UnloadAllTile(2);
    UnloadAllTile(0);
    UnloadAllTile(1);
    removeMiniMapChildren();
    // A new generation: tiles still queued in the loader now fail IsTileIgnored.
    setMapName(std::string());
    _mapDataFile.clear();
    _miniFile.clear();
    _mapWidthPx = _mapHeightPx = _mapRows = _mapCols = 0;
    _screenRect = cocos2d::Rect();
    forgetView();
}

void tileSceneManager::Cleanup() {
    // Order matters: UnloadAll hands tiles to the loader, reset then returns queued ones through
    // FreeTile into _tilePool, and only after that is the pool deleted.
    UnloadAll();
    for (Node*& root : _roots) {
        if (root != nullptr) {
            root->removeFromParent();
            root->release();
            root = nullptr;
        }
    }
    // Gives back the tiles still waiting in the loader's queue.
    if (_loader)
        _loader->reset();
    SetCamera(nullptr);
    for (Tile* tile : _tilePool)
        delete tile;
    _tilePool.clear();
    _tilesMax = 0;
    _loadMapData = nullptr;
    _loadMini = nullptr;
    _onOpenDoor = nullptr;
    _onCloseDoor = nullptr;
}

// ---- Tiles

Tile* tileSceneManager::NewTile(const std::string& mapName, int32_t x, int32_t y, int32_t key,
                                int layer, uint8_t library, uint16_t image, uint8_t frames) {
    const uint32_t id = NextTileId(_tileIds);
    Tile* tile;
    if (_tilePool.empty()) {
        // Each new record is counted; TestInfo checks that _tilesMax equals pooled plus live
        // tiles.
        ++_tilesMax;
        tile = new Tile();
    } else {
        tile = _tilePool.back();
        _tilePool.pop_back();
        // An unload touches only a tile's first cache line; the names of the next one out of
        // the pool are fetched while this one loads.
        if (!_tilePool.empty())
            __builtin_prefetch(&_tilePool.back()->mapName);
        // A pooled record had its sprite returned to the loader's pool at unload; only the fields
        // read at lookup are cleared.
        tile->atlasName.clear();
        tile->sprite = nullptr;
    }
    // The address test skips the string compare when the caller passes _mapName itself, as
    // LoadOneTile does.
    const bool current = &mapName == &_mapName || mapName == _mapName;
    // A record last made for the current map still holds its name.
    if (!current || tile->mapGeneration != _mapGeneration)
        tile->mapName = mapName;
    // Tiles of another map get generation 0, which never matches since _mapGeneration starts at 1
    // and only grows; IsTileIgnored then compares names.
    tile->mapGeneration = current ? _mapGeneration : 0;
    tile->key = key;
    tile->x = x;
    tile->y = y;
    tile->layer = layer;
    tile->library = library;
    tile->image = image;
    tile->frames = frames;
    tile->id = id;
    tile->active = true;
    tile->queued = true;
    return tile;
}

void tileSceneManager::FreeTile(Tile* tile) {
    if (tile != nullptr)
        _tilePool.push_back(tile);
}

bool tileSceneManager::IsTileIgnored(const Tile* tile) const {
    if (tile == nullptr || !validLayer(tile->layer))
        return true;
    // A matching generation skips the string compare.
    if (tile->mapGeneration != _mapGeneration && tile->mapName != _mapName)
        return true;
    // Ignored unless the layer map still holds this very record for its key: one unloaded, or
    // replaced by a newer record, fails.
    return _layers[tile->layer].find(tile->key) != tile;
}

Tile* tileSceneManager::FindTile(int layer, int32_t key) const {
    return validLayer(layer) ? _layers[layer].find(key) : nullptr;
}

size_t tileSceneManager::GetTileCount(int layer) const {
    return validLayer(layer) ? _layers[layer].size() : 0;
}

void tileSceneManager::LoadOneTile(int layer, int32_t x, int32_t y) {
    if (!validLayer(layer) || _mapData == nullptr || !_loader || !CellMayShowImage(layer, x, y))
        return;
    const int32_t key = GenTileIdx(x, y);
    TileKeyMap& tiles = _layers[layer];
    // A loaded tile is never replaced: a cell is refreshed by unloading it first.
    if (tiles.find(key) != nullptr)
        return;
    const TileInfo* cell =
        _mapData->GetTileInfo(static_cast<unsigned>(x), static_cast<unsigned>(y));
    if (cell == nullptr)
        return;
    // Only the layer's own area byte is read.
    const uint8_t tilesArea = layer == 0 ? _mapData->GetTilesArea(cell) : 0;
    const uint8_t smTilesArea = layer == 1 ? _mapData->GetSmTilesArea(cell) : 0;
    CellImage shown;
    // False when the cell shows no image on this layer.
    if (!CellImageOf(layer, x, y, *cell, tilesArea, smTilesArea, shown))
        return;
    Tile* tile = NewTile(_mapName, x, y, key, layer, shown.library, shown.image, shown.frames);
    // Inserted before queueing, so the loader's IsTileIgnored check finds it.
    tiles.insert(tile);
    _loader->queueTile(tile);
}

void tileSceneManager::UnloadOneTile(int layer, int32_t x, int32_t y) {
    UnloadOneTileByIdx(layer, GenTileIdx(x, y));
}

void tileSceneManager::UnloadOneTileByIdx(int layer, int32_t key) {
    if (!validLayer(layer))
        return;
    // erase returns the removed record, or null for an unknown key, which is a no-op.
    if (Tile* tile = _layers[layer].erase(key)) {
        // active false marks that the manager has let go; the loader returns the record through
        // FreeTile once its own queue no longer holds it.
        tile->active = false;
        _loader->unloadTile(tile);
    }
}

// The deferred form of UnloadOneTileByIdx for unloadWalk; the layer is not checked, so callers
// must pass a valid one.
void tileSceneManager::takeTile(int layer, int32_t key) {
    if (Tile* tile = _layers[layer].erase(key))
        _walk.push_back(tile);
}

void tileSceneManager::unloadWalk() {
    // Prefetch distance: at step 0 the record of tile 8 and the sprite of tile 4 are requested.
    constexpr size_t kAhead = 4;
    for (size_t i = 0; i < _walk.size(); ++i) {
        // Two steps: a tile further ahead, then the sprite of one that arrived.
        if (i + 2 * kAhead < _walk.size())
            __builtin_prefetch(_walk[i + 2 * kAhead]);
        if (i + kAhead < _walk.size()) {
            // The part of a sprite that leaving its parent reads and writes.
            if (const auto* sprite = reinterpret_cast<const char*>(_walk[i + kAhead]->sprite)) {
                for (int line = 0; line < 4; ++line)
                    __builtin_prefetch(sprite + line * 64);
            }
        }
        Tile* tile = _walk[i];
        tile->active = false;
        _loader->unloadTile(tile);
    }
    _walk.clear();
}

void tileSceneManager::UnloadAllTile(int layer) {
    if (!validLayer(layer))
        return;
    // _walk is filled in the order sortedTiles gives, and the map is cleared before unloading, so
    // every walked tile is already absent from it.
    _layers[layer].sortedTiles(_walk);
    _layers[layer].clear();
    unloadWalk();
}

// ---- Placement

void tileSceneManager::OnTileFilled(Tile* tile) {
    if (tile == nullptr || tile->sprite == nullptr)
        return;
    Sprite* sprite = tile->sprite;
    sprite->setBlendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED);
    // Draw order within a node: library 3, atlas 5 gives 30005; with no split getAtlasIndex
    // returns -1, giving 29999.
    int z = tile->library * kLibraryZStep +
            _loader->getAtlasIndex(tile->layer, tile->library, tile->image);
    const float left = static_cast<float>(tile->x * kCellWidth);
    // Negated because map rows grow downward while node y grows upward.
    const float top = static_cast<float>(-tile->y * kCellHeight);
    Node* parent = nullptr;
    Vec2 position(left, top);
    switch (tile->layer) {
    case 0:
        parent = _roots[kTilesNode];
        break;
    case 1:
        parent = _roots[kSmallTilesNode];
        break;
    default: {
        const Vec2 offset =
            tile->frames > 0
                ? GetFrameAnimOffset(static_cast<uint8_t>(tile->library - 1), tile->image)
                : Vec2::ZERO;
        const cocos2d::Size& size = sprite->getContentSize();
        if (isFlatObject(size)) {
            parent = _roots[kSmallTilesNode];
            position = Vec2(left + offset.x, top + offset.y);
            z += kFlatObjectZ;
        } else {
            // Standing on the bottom edge of its cell, drawn row by row, lower rows in front.
            parent = _roots[kObjectsNode];
            // Raised by the sprite's height minus one cell, so a tall object rises above its cell.
            position = Vec2(left + offset.x, size.height + top - kCellHeight + offset.y);
            // Larger y gives larger z, so lower rows draw in front; row 0 gives -9.6, truncated to
            // -9.
            z = static_cast<int>(static_cast<double>(tile->y * kCellHeight) - 9.6);
        }
        if (tile->frames > 0) {
            // Puts an animated object just above a still one with the same z.
            ++z;
            // On such a map the animated object is hidden and no animation runs.
            if (IsIgnoreAnim(_mapName))
                sprite->setVisible(false);
            else
                PlayTileAnim(tile);
        }
        break;
    }
    }
    sprite->setPosition(position);
    // Without its root node the sprite stays with the tile, which holds it.
    if (parent != nullptr)
        parent->addChild(sprite, z);
}

void tileSceneManager::PlayTileAnim(Tile* tile) {
    if (tile == nullptr || tile->sprite == nullptr)
        return;
    Sprite* sprite = tile->sprite;
    // Stopping first keeps replays from stacking; with frames 0 it only stops an earlier
    // animation.
    sprite->stopAllActions();
    if (tile->frames == 0)
        return;
    // Set before the frame check, so a tile with no cached frames keeps this blend.
    sprite->setBlendFunc(kAnimationBlend);
    std::vector<cocos2d::SpriteFrame*> frames;
    // Takes frames minus one images from image on: frames 4 at image 100 gives 100, 101, 102;
    // uncached ones are skipped.
    for (int i = 0; i + 1 < tile->frames; ++i) {
        const auto image = static_cast<uint16_t>(tile->image + i);
        if (cocos2d::SpriteFrame* frame =
                _loader->getSpriteFrame(tile->layer, tile->library, image))
            frames.push_back(frame);
    }
    // An animation without frames would show nothing: the tile stays still.
    if (frames.empty())
        return;
    cocos2d::Animation* animation = cocos2d::Animation::createWithSpriteFrames(
        frames, kAnimationDelay, cocos2d::Animation::LOOP_FOREVER);
    sprite->runAction(cocos2d::Animate::create(animation));
}

// ---- Diagnostics

void tileSceneManager::TestInfo() const {
    // Logs counts and checks agreement: pooled plus live records against _tilesMax, each atlas's
    // refCount against its tile list, the sum of those lists against live tiles, and each live
    // tile's atlas state.
    const size_t counts[kLayerCount] = {GetTileCount(0), GetTileCount(1), GetTileCount(2)};
    const size_t tiles = counts[0] + counts[1] + counts[2];
    cocos2d::log("tiles Tile:%d", static_cast<int>(counts[0]));
    cocos2d::log("tiles SmTile:%d", static_cast<int>(counts[1]));
    cocos2d::log("tiles Obj:%d", static_cast<int>(counts[2]));
    // Three live and two pooled with _tilesMax 5 gives 1.
    const bool poolPaired = _tilesMax == _tilePool.size() + tiles;
    cocos2d::log("tiles cache:%d max:%d, %d", static_cast<int>(_tilePool.size()),
                 static_cast<int>(_tilesMax), poolPaired ? 1 : 0);
    size_t listed = 0;
    std::vector<Tile*> ordered;
    if (_loader) {
        for (const auto& [name, record] : _loader->GetAtlases()) {
            cocos2d::log("%s state:%d ref:%d", name.c_str(), record->state,
                         static_cast<int>(record->refCount));
            record->tilesById(ordered);
            const auto count = static_cast<uint32_t>(ordered.size());
            for (const Tile* tile : ordered) {
                // A tile listed by an atlas but missing from its layer map.
                if (FindTile(tile->layer, tile->key) == nullptr)
                    cocos2d::log("error tile[%d, %d] %d %d %d %s", tile->x, tile->y, tile->layer,
                                 tile->library, tile->image, tile->atlasName.c_str());
            }
            if (record->refCount != count)
                cocos2d::log("%d %d, atlas %s, refCount can't paired to refTileInfos",
                             static_cast<int>(record->refCount), static_cast<int>(count),
                             name.c_str());
            listed += count;
        }
        for (int layer = 0; layer < kLayerCount && hasLayers(); ++layer) {
            _layers[layer].sortedTiles(ordered);
            for (const Tile* tile : ordered) {
                const AtlasRecord* atlas = _loader->FindAtlas(tile->atlasName);
                if (atlas == nullptr) {
                    cocos2d::log("tile[%d, %d] %d, %d, %d can't find atlas:%s", tile->x, tile->y,
                                 tile->layer, tile->library, tile->image, tile->atlasName.c_str());
                    continue;
                }
                // Every state other than in use or failed is logged.
                if (atlas->state != AtlasRecord::kFailed && atlas->state != AtlasRecord::kInUse)
                    cocos2d::log("atlas %s state not in USED:%d", atlas->name.c_str(),
                                 atlas->state);
                if (atlas->state == AtlasRecord::kFailed)
                    cocos2d::log("warning, %s is loading failed!!!", atlas->name.c_str());
            }
        }
    }
    cocos2d::log("atlas reftiles: %d, tiles:%d, cache tiles:%d", static_cast<int>(listed),
                 static_cast<int>(tiles), static_cast<int>(_tilePool.size()));
    cocos2d::log("is atlas refTiles count == tiles count? :%d", listed == tiles ? 1 : 0);
    cocos2d::log("tiles count + cache size == tilesMax? :%d", poolPaired ? 1 : 0);
}
