#pragma once

// The tile scene's streaming written the plain way, as the reference that the scene must
// match and beat: ordered maps of tiles by key, the view's two strips per move, a double-ended
// queue of tiles, names formatted with snprintf for every lookup, and atlas records listing
// their tiles in ordered maps. Only still tiles whose frames are cached; tests and benchmarks.
#include "cocos2d.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class mapData2DTile;

namespace testsupport {

class LiteralTileScene {
public:
    struct Tile {
        uint32_t id = 0;
        int32_t key = 0;
        int32_t x = 0;
        int32_t y = 0;
        int32_t layer = 0;
        uint16_t image = 0;
        uint8_t library = 0;
        std::string atlasName;
        cocos2d::Sprite* sprite = nullptr;
        bool active = false;
        bool queued = false;
    };

    // The map is not owned; the nodes receive the sprites of layers 0, 1 and 2.
    LiteralTileScene(mapData2DTile* map, cocos2d::Node* tiles, cocos2d::Node* smallTiles,
                     cocos2d::Node* objects);
    ~LiteralTileScene();

    void SetAtlasSplit(int layer, uint8_t library, int32_t split) {
        _splits[layer][library] = split;
    }
    void followPlayer(const cocos2d::Vec2& position);
    // The tile batch and the expiry sweep (every 10th tick) of the loader.
    void Tick();
    void LoadOneTile(int layer, int32_t x, int32_t y);
    void UnloadOneTile(int layer, int32_t x, int32_t y) { unloadOne(layer, x << 16 | y); }
    void UnloadAllTile(int layer);
    const std::map<int32_t, Tile*>& layer(int index) const { return _layers[index]; }
    size_t queuedTiles() const { return _tileQueue.size(); }

private:
    struct Atlas {
        int32_t state = 0;
        std::string name;
        std::map<int32_t, Tile*> refTileInfos;
        uint32_t refCount = 0;
        uint32_t releaseTime = 0;
    };

    void loadRect(const cocos2d::Rect& rect, bool objects);
    void unloadRect(const cocos2d::Rect& rect, bool objects);
    void stream(bool present, const cocos2d::Rect& previous, const cocos2d::Rect& current,
                bool objects);
    void unloadOne(int layer, int32_t key);
    void loadTile(Tile* tile);
    void place(Tile* tile);
    void release(Tile* tile);
    cocos2d::SpriteFrame* frameOf(const Tile* tile) const;

    mapData2DTile* _map;
    cocos2d::Node* _nodes[3];
    int _cols;
    int _rows;
    std::map<int32_t, Tile*> _layers[3];
    std::vector<Tile*> _pool;
    std::vector<std::unique_ptr<Tile>> _allTiles;
    uint32_t _ids = 0;
    std::deque<Tile*> _tileQueue;
    std::vector<cocos2d::Sprite*> _spritePool;
    std::map<std::string, Atlas*> _atlases;
    std::map<uint8_t, int32_t> _splits[3];
    uint32_t _expiryCountdown = 0;
    bool _hasRects = false;
    cocos2d::Rect _tilesRect;
    cocos2d::Rect _objsRect;
};

} // namespace testsupport
