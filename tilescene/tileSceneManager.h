#pragma once

#include "CCGeometry.h"
#include "CellRect.h"
#include "Tile.h"
#include "TileKeyMap.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace cocos2d {
class Camera;
class Node;
class Sprite;
} // namespace cocos2d
class mapData2DTile;
class tileSceneLoader;

// The tile scene: a tile map drawn as three layers of sprites under the scripts' root nodes,
// streamed around the player as the view moves, with doors and walkability marks.
class tileSceneManager {
public:
    using MapDataCallback = std::function<void(const std::string& name, int width, int height)>;
    using MiniCallback = std::function<void(const std::string& name, const std::string& file)>;
    using DoorCallback = std::function<void(int x, int y)>;

    struct DoorInfo {
        uint8_t number = 0;
        bool open = false;
        uint8_t frameOffset = 0;
        bool hasDoor = false;
    };

    // The scripts' scene, made and initialised on first use and never destroyed.
    static tileSceneManager* Inst();

    // A scene of its own (tests, tools); Init makes it usable.
    tileSceneManager();
    ~tileSceneManager();
    tileSceneManager(const tileSceneManager&) = delete;
    tileSceneManager& operator=(const tileSceneManager&) = delete;

    // Makes the loader (with its seven callbacks) and the three layer maps when missing.
    bool Init();
    tileSceneLoader* GetLoader() const { return _loader.get(); }

    // --- Set-up and life cycle
    // Any node may be null. A node given again keeps its parent; the others held before leave
    // their parents.
    void SetRootNode(cocos2d::Node* tiles, cocos2d::Node* smallTiles, cocos2d::Node* objects,
                     cocos2d::Node* miniMap, cocos2d::Node* debug);
    void SetCamera(cocos2d::Camera* camera);
    // Non-finite offsets are ignored.
    void SetViewCenterOffset(float x, float y);
    void SetIgnoreAnim(const std::string& mapName, bool ignore);
    void SetFrameAnimOffset(uint8_t area, uint16_t image, float x, float y);
    void SetObjEnlargeY(const std::string& mapName, int32_t value);
    void SetLoadMapDataCallback(MapDataCallback callback) { _loadMapData = std::move(callback); }
    void SetLoadMiniCallback(MiniCallback callback) { _loadMini = std::move(callback); }
    void SetOnOpenDoorFunc(DoorCallback callback) { _onOpenDoor = std::move(callback); }
    void SetOnCloseDoorFunc(DoorCallback callback) { _onCloseDoor = std::move(callback); }

    // Switches to another map: unloads the current one and asks for the new map's files.
    void LoadMap(std::string name, std::string mapDataFile, std::string miniFile);
    // The data file or mini-map picture of a map on its own, when the file is not empty.
    void LoadMapData(const std::string& mapName, const std::string& file);
    void LoadMiniTex(const std::string& mapName, const std::string& file);
    bool IsExpired(const std::string& mapName) const { return mapName != _mapName; }
    // Takes the map data over (destroying it when the name has expired).
    void LoadMapDataCompleted(const std::string& mapName, mapData2DTile* data);
    void LoadMiniTexCompleted(const std::string& mapName, cocos2d::Sprite* sprite);
    void UnloadMapData();
    void UnloadMiniTex();
    void UnloadAll();
    // UnloadAll, and nodes, camera, pooled tiles and callbacks dropped; the loader is reset.
    void Cleanup();
    // The diagnostic dump to the engine log.
    void TestInfo() const;

    const std::string& GetMapName() const { return _mapName; }
    const std::string& GetMapDataFile() const { return _mapDataFile; }
    const std::string& GetMiniFile() const { return _miniFile; }
    int GetMapWidthInPixel() const { return _mapWidthPx; }
    int GetMapHeightInPixel() const { return _mapHeightPx; }
    mapData2DTile* GetMapData2DPtr() const { return _mapData; }
    const std::map<std::string, int32_t>& GetObjEnlargeY() const { return _objEnlargeY; }

    // --- Tiles
    void LoadOneTile(int layer, int32_t x, int32_t y);
    void UnloadOneTile(int layer, int32_t x, int32_t y);
    void UnloadOneTileByIdx(int layer, int32_t key);
    void UnloadAllTile(int layer);
    // The tile of a key on a layer, or null.
    Tile* FindTile(int layer, int32_t key) const;
    size_t GetTileCount(int layer) const;
    size_t GetTilePoolSize() const { return _tilePool.size(); }
    uint32_t GetTilesMax() const { return _tilesMax; }

    // --- View and streaming
    void followPlayer(const cocos2d::Vec2& position);
    // False, changing nothing, for a position, zoom or result that is not finite and positive.
    bool calcScreenAreaRect(const cocos2d::Vec2& position);
    void calcScreenTiles();
    void loadScreenTile();
    void reloadAllTile();
    // Rectangles {x, y, width, height} of cells from the scripts; non-finite ones do nothing.
    void LoadTilesInRect(const cocos2d::Rect& rect);
    void UnloadTilesInRect(const cocos2d::Rect& rect);
    void LoadObjsInRect(const cocos2d::Rect& rect);
    void UnloadObjsInRect(const cocos2d::Rect& rect);
    cocos2d::Vec2 GetCameraZoom() const;
    // In map pixels, y downward from the map's top edge.
    const cocos2d::Rect& GetScreenRect() const { return _screenRect; }
    // Empty while absent.
    const CellRect& GetTilesRect() const { return _tilesRect; }
    const CellRect& GetObjsRect() const { return _objsRect; }

    // --- Doors and walkability
    DoorInfo GetDoorInfo(int32_t x, int32_t y) const;
    bool canOpenDoor(int32_t x, int32_t y) const;
    void openDoor(int32_t x, int32_t y);
    void closeDoor(int32_t x, int32_t y);
    void changeGateState(int32_t x, int32_t y, bool open);
    void MarkCanWalk(int32_t x, int32_t y, bool canWalk);

    // --- The loader's callbacks
    Tile* NewTile(const std::string& mapName, int32_t x, int32_t y, int32_t key, int layer,
                  uint8_t library, uint16_t image, uint8_t frames);
    void FreeTile(Tile* tile);
    bool IsTileIgnored(const Tile* tile) const;
    void OnTileFilled(Tile* tile);
    void PlayTileAnim(Tile* tile);
    cocos2d::Vec2 GetFrameAnimOffset(uint8_t area, uint16_t image) const;
    bool IsIgnoreAnim(const std::string& mapName) const;

private:
    enum RootSlot {
        kTilesNode,
        kSmallTilesNode,
        kObjectsNode,
        kMiniMapNode,
        kDebugNode,
        kRootCount
    };

    // Calls a copy, so that a callback that replaces or drops itself keeps running.
    template <class Callback, class... Args>
    static void callCopy(const Callback& callback, const Args&... args) {
        if (!callback)
            return;
        Callback copy = callback;
        copy(args...);
    }

    // Every change of the current map's name starts a new generation.
    void setMapName(const std::string& name);
    void destroyMapData(mapData2DTile* data);
    void removeMiniMapChildren();
    void forgetView();
    bool hasLayers() const { return !_layers.empty(); }
    bool validLayer(int layer) const { return hasLayers() && layer >= 0 && layer < kLayerCount; }
    // The map's cells within a rectangle, which may be absent or lie outside.
    CellRect clampToMap(const CellRect& rect) const;
    // Layers 0 and 1 (tiles) or 2 (objects) over cells, in visiting order.
    void loadCells(const CellRect& cells, bool objects);
    // Asks for the layer maps' slots of a cell.
    void prefetchCell(int32_t x, int32_t y, bool objects) const;
    // Takes the tile of a key out of its layer map onto the unload walk.
    void takeTile(int layer, int32_t key);
    // Unloads the tiles of the walk in order and empties it. They are cold by then (the view
    // left them frames ago): the tiles and sprites a few steps ahead are fetched meanwhile.
    void unloadWalk();
    void unloadCells(const CellRect& cells, bool objects);
    void streamGroup(const CellRect& previous, const CellRect& current, bool objects);
    // Sets or clears the obstacle marks of one cell of the door range.
    void setCellBlocked(int64_t x, int64_t y, bool blocked);
    // Marks the door cells around (x, y) open or closed and reloads their objects.
    void switchDoor(int32_t x, int32_t y, bool open);

    std::string _mapName;
    uint64_t _mapGeneration = 1;
    std::string _mapDataFile;
    std::string _miniFile;
    mapData2DTile* _mapData = nullptr;
    int _mapWidthPx = 0;
    int _mapHeightPx = 0;
    int _mapRows = 0;
    int _mapCols = 0;
    std::vector<TileKeyMap> _layers;
    std::vector<Tile*> _tilePool;
    uint32_t _tilesMax = 0;
    uint32_t _tileIds = 0;

    cocos2d::Rect _screenRect;
    // Empty while absent.
    CellRect _objsRect;
    CellRect _prevObjsRect;
    CellRect _tilesRect;
    CellRect _prevTilesRect;

    cocos2d::Node* _roots[kRootCount] = {};
    cocos2d::Vec2 _viewCenterOffset;
    std::unique_ptr<tileSceneLoader> _loader;
    cocos2d::Camera* _camera = nullptr;
    std::map<std::string, int32_t> _objEnlargeY;
    std::map<std::string, bool> _ignoreAnim;
    std::map<uint8_t, std::map<uint16_t, cocos2d::Vec2>> _frameAnimOffsets;

    MapDataCallback _loadMapData;
    MiniCallback _loadMini;
    DoorCallback _onOpenDoor;
    DoorCallback _onCloseDoor;

    // Reused by ordered walks, so that a warm scene does not allocate.
    std::vector<Tile*> _walk;
};
