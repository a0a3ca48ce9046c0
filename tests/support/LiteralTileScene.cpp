/*
 * Streams map cells around the player into three sprite layers. followPlayer turns the window into
 * inclusive cell rectangles, and stream loads or unloads only the cells that entered or left them.
 * LoadOneTile records each cell as a Tile keyed by x << 16 | y and queues it. Tick then takes
 * queued tiles in order, files them under atlas names and gives them sprites from cached frames,
 * which place positions. Tiles and sprites are reused through pools, and a tile is pooled only
 * once it is neither active nor queued.
 */
#include "LiteralTileScene.h"

#include "mapData2DTile.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

using namespace cocos2d;

namespace testsupport {

namespace {

const char* const kAtlasPatterns[] = {"scene/tiles/tiles%d_%d", "scene/smtiles/smtiles%d_%d",
                                      "scene/objects/obj%d_%d"};
const char* const kFramePatterns[] = {"tiles%d_%06d.png", "smtiles%d_%06d.png", "obj%d_%06d.png"};

// Touching edges still count and give a zero-size overlap, because only a negative extent fails.
bool intersects(const Rect& a, const Rect& b, Rect& overlap) {
    const float left = std::max(a.origin.x, b.origin.x);
    const float top = std::max(a.origin.y, b.origin.y);
    const float right = std::min(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const float bottom = std::min(a.origin.y + a.size.height, b.origin.y + b.size.height);
    if (right < left || bottom < top)
        return false;
    overlap = Rect(left, top, right - left, bottom - top);
    return true;
}

// At most a column strip and then a row strip.
std::vector<Rect> splitRect(const Rect& r, const Rect& o) {
    // Rectangles are inclusive cell ranges, so a strip starts one past the overlap. Example:
    // previous (0,0,10,10) with overlap (2,0,8,10) gives (0,0,1,10), which is columns 0 to 1.
    // Current (2,0,10,10) gives (11,0,1,10), which is columns 11 to 12. A row strip spans only the
    // overlap's columns.
    std::vector<Rect> strips;
    if (o.origin.x != r.origin.x || o.size.width != r.size.width) {
        if (o.origin.x != r.origin.x)
            strips.emplace_back(r.origin.x, r.origin.y, o.origin.x - 1 - r.origin.x, r.size.height);
        else
            strips.emplace_back(o.origin.x + o.size.width + 1, r.origin.y,
                                r.origin.x + r.size.width - (o.origin.x + o.size.width + 1),
                                r.size.height);
    }
    if (o.origin.y != r.origin.y || o.size.height != r.size.height) {
        if (o.origin.y != r.origin.y)
            strips.emplace_back(o.origin.x, r.origin.y, o.size.width, o.origin.y - 1 - r.origin.y);
        else
            strips.emplace_back(o.origin.x, o.origin.y + o.size.height + 1, o.size.width,
                                r.origin.y + r.size.height - (o.origin.y + o.size.height + 1));
    }
    return strips;
}

} // namespace

LiteralTileScene::LiteralTileScene(mapData2DTile* map, Node* tiles, Node* smallTiles, Node* objects)
    : _map(map), _nodes{tiles, smallTiles, objects}, _cols(map->getMapDataCols()),
      _rows(map->getMapDataRows()) {}

// Unloading first moves every sprite into the sprite pool, so the release loop balances the retain
// each pooled sprite got in unloadOne.
LiteralTileScene::~LiteralTileScene() {
    for (int layer = 0; layer < 3; ++layer)
        UnloadAllTile(layer);
    _tileQueue.clear();
    for (auto& [name, atlas] : _atlases)
        delete atlas;
    for (Sprite* sprite : _spritePool)
        sprite->release();
}

void LiteralTileScene::followPlayer(const Vec2& position) {
    const Size window = Director::getInstance()->getWinSize();
    // Map units with y pointing down, hence the negated player y.
    const Rect screen(position.x - window.width * 0.5f, -position.y - window.height * 0.5f,
                      window.width, window.height);
    // Cells are 48 by 32 units. The end column and row round up when the edge falls inside a cell,
    // short of the map size. Example: a 960 by 640 window at (1000, -800) gives origin (520, 480),
    // x0 10, y0 15, x1 31, y1 35.
    int x0 = std::max(static_cast<int>(screen.origin.x / 48), 0);
    int y0 = std::max(static_cast<int>(screen.origin.y) / 32, 0);
    const int qx = static_cast<int>(screen.origin.x + screen.size.width);
    int x1 = qx / 48;
    if (qx % 48 > 0 && x1 < _cols)
        ++x1;
    const int qy = static_cast<int>(screen.origin.y + screen.size.height);
    int y1 = qy / 32;
    if (qy % 32 > 0 && y1 < _rows)
        ++y1;
    // Objects reach 15 rows further down because place raises tall object sprites above their own
    // cell.
    const int left = std::max(x0 - 3, 0);
    const int top = std::max(y0 - 3, 0);
    const int right = std::min(x1 + 3, _cols - 1);
    const Rect tiles(left, top, right - left, std::min(y1 + 3, _rows - 1) - top);
    const Rect objects(left, top, right - left, std::min(y1 + 15, _rows - 1) - top);
    if (_hasRects && tiles == _tilesRect && objects == _objsRect)
        return;
    // On the first call present is false, so each layer is loaded whole.
    const Rect previousTiles = _tilesRect;
    const Rect previousObjects = _objsRect;
    const bool present = _hasRects;
    _tilesRect = tiles;
    _objsRect = objects;
    _hasRects = true;
    stream(present, previousTiles, tiles, false);
    stream(present, previousObjects, objects, true);
}

void LiteralTileScene::stream(bool present, const Rect& previous, const Rect& current,
                              bool objects) {
    Rect overlap;
    // Without an overlap, the layers are emptied and the whole new rectangle is loaded.
    if (present && intersects(previous, current, overlap)) {
        for (const Rect& strip : splitRect(previous, overlap))
            unloadRect(strip, objects);
        for (const Rect& strip : splitRect(current, overlap))
            loadRect(strip, objects);
        return;
    }
    if (objects) {
        UnloadAllTile(2);
    } else {
        UnloadAllTile(1);
        UnloadAllTile(0);
    }
    loadRect(current, objects);
}

void LiteralTileScene::loadRect(const Rect& rect, bool objects) {
    for (int y = static_cast<int>(rect.origin.y);
         y <= static_cast<int>(rect.origin.y + rect.size.height); ++y) {
        for (int x = static_cast<int>(rect.origin.x);
             x <= static_cast<int>(rect.origin.x + rect.size.width); ++x) {
            if (objects) {
                LoadOneTile(2, x, y);
            } else {
                LoadOneTile(0, x, y);
                LoadOneTile(1, x, y);
            }
        }
    }
}

void LiteralTileScene::unloadRect(const Rect& rect, bool objects) {
    for (int y = static_cast<int>(rect.origin.y);
         y <= static_cast<int>(rect.origin.y + rect.size.height); ++y) {
        for (int x = static_cast<int>(rect.origin.x);
             x <= static_cast<int>(rect.origin.x + rect.size.width); ++x) {
            if (objects) {
                unloadOne(2, x << 16 | y);
            } else {
                unloadOne(0, x << 16 | y);
                unloadOne(1, x << 16 | y);
            }
        }
    }
}

void LiteralTileScene::LoadOneTile(int layer, int32_t x, int32_t y) {
    // Example key: x 3, y 5 give 196613. A cell already in the layer is not loaded again.
    const int32_t key = x << 16 | y;
    if (_layers[layer].find(key) != _layers[layer].end())
        return;
    const TileInfo* cell = _map->GetTileInfo(static_cast<unsigned>(x), static_cast<unsigned>(y));
    if (cell == nullptr)
        return;
    uint16_t number = 0;
    uint8_t library = 0;
    // Layer 0 takes only cells at even x and y. Every layer skips image 0 and stores library as
    // area plus 1.
    if (layer == 0) {
        number = cell->BkImg & 0x7FFF;
        if (number == 0 || (y & 1) != 0 || (x & 1) != 0)
            return;
        library = static_cast<uint8_t>(_map->GetTilesArea(cell) + 1);
    } else if (layer == 1) {
        number = cell->MidImg;
        if (number == 0)
            return;
        library = static_cast<uint8_t>(_map->GetSmTilesArea(cell) + 1);
    } else {
        number = cell->FrImg & 0x7FFF;
        if (number == 0 || cell->Area == 18)
            return;
        library = static_cast<uint8_t>(cell->Area + 1);
    }
    Tile* tile;
    if (_pool.empty()) {
        _allTiles.push_back(std::make_unique<Tile>());
        tile = _allTiles.back().get();
    } else {
        tile = _pool.back();
        _pool.pop_back();
    }
    // Ids run from 1 to UINT32_MAX - 1 and then wrap to 1. Atlases index their tiles by this id.
    if (++_ids == UINT32_MAX)
        _ids = 1;
    *tile = Tile{_ids,    key, x,       y,    layer, static_cast<uint16_t>(number - 1),
                 library, "",  nullptr, true, true};
    // The image is stored one lower, so image 1 becomes 0. A reused tile loses its old atlas name
    // and sprite.
    _layers[layer][key] = tile;
    _tileQueue.push_back(tile);
}

void LiteralTileScene::unloadOne(int layer, int32_t key) {
    auto it = _layers[layer].find(key);
    if (it == _layers[layer].end())
        return;
    Tile* tile = it->second;
    _layers[layer].erase(it);
    tile->active = false;
    if (tile->sprite != nullptr) {
        // The retain keeps the sprite alive once its parent drops it. loadTile's autorelease on
        // reuse balances it.
        tile->sprite->retain();
        tile->sprite->removeFromParent();
        _spritePool.push_back(tile->sprite);
        tile->sprite = nullptr;
    }
    // Only tiles that reached loadTile have an atlas name. An atlas losing its last tile gets
    // state 6 and a release time in seconds.
    if (!tile->atlasName.empty()) {
        auto atlas = _atlases.find(tile->atlasName);
        if (atlas != _atlases.end()) {
            atlas->second->refTileInfos.erase(static_cast<int32_t>(tile->id));
            tile->queued = false;
            if (--atlas->second->refCount == 0) {
                atlas->second->state = 6;
                atlas->second->releaseTime = static_cast<uint32_t>(_time64(nullptr));
            }
        }
    }
    // A tile still waiting in the queue is not pooled here; loadTile pools it later.
    release(tile);
}

void LiteralTileScene::UnloadAllTile(int layer) {
    std::vector<int32_t> keys;
    // Keys are copied first because unloadOne erases from this map.
    for (const auto& [key, tile] : _layers[layer])
        keys.push_back(key);
    for (int32_t key : keys)
        unloadOne(layer, key);
}

void LiteralTileScene::release(Tile* tile) {
    if (!tile->active && !tile->queued)
        _pool.push_back(tile);
}

void LiteralTileScene::Tick() {
    // The countdown starts at 0, so the first tick sweeps.
    if (_expiryCountdown == 0) {
        const uint32_t now = static_cast<uint32_t>(_time64(nullptr));
        for (auto& [name, atlas] : _atlases) {
            if (atlas->state == 6 && static_cast<int32_t>(now - atlas->releaseTime) >= 90)
                break;
        }
        _expiryCountdown = 10;
    }
    --_expiryCountdown;
    // Oldest first: 400 queued tiles take three ticks, 180, 180 and 40.
    const size_t count = std::min<size_t>(_tileQueue.size(), 180);
    for (size_t i = 0; i < count; ++i) {
        Tile* tile = _tileQueue.front();
        _tileQueue.pop_front();
        loadTile(tile);
    }
}

SpriteFrame* LiteralTileScene::frameOf(const Tile* tile) const {
    char name[128];
    // Example: layer 1, library 2, image 15 give smtiles2_000015.png.
    std::snprintf(name, sizeof(name), kFramePatterns[tile->layer], tile->library, tile->image);
    return SpriteFrameCache::getInstance()->getSpriteFrameByName(name, true);
}

void LiteralTileScene::loadTile(Tile* tile) {
    auto held = _layers[tile->layer].find(tile->key);
    // A tile unloaded or replaced under its key while it was queued is stale, and it is pooled
    // only now.
    if (held == _layers[tile->layer].end() || held->second != tile) {
        tile->queued = false;
        release(tile);
        return;
    }
    auto split = _splits[tile->layer].find(tile->library);
    // A positive split from SetAtlasSplit is required, which also keeps the divisions here and in
    // place off zero.
    if (split == _splits[tile->layer].end() || split->second <= 0) {
        tile->queued = false;
        release(tile);
        return;
    }
    char name[128];
    // Example: library 3, image 2500 and split 1000 give scene/tiles/tiles3_2.
    std::snprintf(name, sizeof(name), kAtlasPatterns[tile->layer], tile->library,
                  tile->image / split->second);
    tile->atlasName = name;
    auto found = _atlases.find(tile->atlasName);
    if (found == _atlases.end()) {
        auto* created = new Atlas();
        created->name = tile->atlasName;
        found = _atlases.emplace(tile->atlasName, created).first;
    }
    Atlas* atlas = found->second;
    // A tile without a cached frame gets no sprite but is still counted by its atlas.
    if (SpriteFrame* frame = frameOf(tile)) {
        Sprite* sprite;
        if (_spritePool.empty()) {
            sprite = Sprite::create();
            sprite->fixArtifact(true);
            sprite->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
        } else {
            sprite = _spritePool.back();
            _spritePool.pop_back();
            sprite->autorelease();
        }
        sprite->setSpriteFrame(frame);
        sprite->setVisible(true);
        tile->sprite = sprite;
        place(tile);
        atlas->state = 5;
    }
    atlas->refTileInfos[static_cast<int32_t>(tile->id)] = tile;
    ++atlas->refCount;
}

void LiteralTileScene::place(Tile* tile) {
    Sprite* sprite = tile->sprite;
    sprite->setBlendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED);
    // Within a node, sprites sort by library and then by atlas index.
    int z = tile->library * 10000 + tile->image / _splits[tile->layer][tile->library];
    Node* parent = _nodes[tile->layer];
    Vec2 position(static_cast<float>(tile->x * 48), static_cast<float>(-tile->y * 32));
    if (tile->layer == 2) {
        const Size size = sprite->getContentSize();
        // One- or two-cell objects join the small-tile node above its own sprites. Other objects
        // are raised so their bottom edge sits on the cell's bottom, and they are sorted by row: y
        // 10 gives z 310.
        if ((size.width == 48 && size.height == 32) || (size.width == 96 && size.height == 64)) {
            parent = _nodes[1];
            z += 1000000;
        } else {
            position.y = size.height + position.y - 32;
            z = static_cast<int>(tile->y * 32 - 9.6);
        }
    }
    sprite->setPosition(position);
    parent->addChild(sprite, z);
}

} // namespace testsupport
