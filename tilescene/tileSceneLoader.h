#pragma once

#include "AtlasRecord.h"
#include "FrameMemo.h"
#include "RingQueue.h"
#include "Tile.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace cocos2d {
class Sprite;
class SpriteFrame;
class Texture2D;
} // namespace cocos2d
class mapData2DTile;

// The tile scene's loading engine. The manager hands it one Tile per cell to show; the loader
// gives each a sprite of its frame from the sprite-frame cache, loading the frame's atlas
// asynchronously first and downloading missing map files and atlases, a budget of work per
// Tick. It reaches the manager only through its seven callbacks.
class tileSceneLoader {
public:
    using TileReleasedFunc = std::function<void(Tile*)>;
    using TileIgnoredFunc = std::function<bool(const Tile*)>;
    using MapExpiredFunc = std::function<bool(const std::string& mapName)>;
    using TileFilledFunc = std::function<void(Tile*)>;
    // The callee takes the map data over.
    using MapDataLoadedFunc = std::function<void(const std::string& mapName, mapData2DTile*)>;
    // The sprite is autoreleased.
    using MiniTexLoadedFunc = std::function<void(const std::string& mapName, cocos2d::Sprite*)>;

    static constexpr uint32_t kDefaultAtlasesPerBatch = 2;
    static constexpr uint32_t kDefaultTilesPerBatch = 180;
    // An atlas that nothing has used for this long is freed.
    static constexpr uint32_t kAtlasExpirySeconds = 90;

    // A file wanted from the file server.
    struct DownloadDesc {
        enum Kind : int32_t { kAtlasSheet = 0, kAtlasTexture = 1, kMiniTex = 2, kMapData = 3 };
        // The same relative path names the file on the server and on disk.
        std::string path;
        // The atlas base name (sheet, texture) or the map name (mini-map, map data).
        std::string name;
        int32_t kind = kAtlasSheet;
        int32_t retries = 0;
        // Further maps that want the same file while this record waits or is on its way.
        std::vector<std::string> moreNames;
        // Fetched even though the file layer finds the path: what it finds is a broken copy
        // shipped with the game, which the download folder's copy is to shadow.
        bool fresh = false;
    };

    tileSceneLoader();
    ~tileSceneLoader();
    tileSceneLoader(const tileSceneLoader&) = delete;
    tileSceneLoader& operator=(const tileSceneLoader&) = delete;

    void SetTileReleasedFunc(TileReleasedFunc func) { _tileReleased = std::move(func); }
    void SetTileIgnoredFunc(TileIgnoredFunc func) { _tileIgnored = std::move(func); }
    void SetMapDataExpiredFunc(MapExpiredFunc func) { _mapDataExpired = std::move(func); }
    void SetMiniTexExpiredFunc(MapExpiredFunc func) { _miniTexExpired = std::move(func); }
    void SetTileFilledFunc(TileFilledFunc func) { _tileFilled = std::move(func); }
    void SetMapDataLoadedFunc(MapDataLoadedFunc func) { _mapDataLoaded = std::move(func); }
    void SetMiniTexLoadedFunc(MiniTexLoadedFunc func) { _miniTexLoaded = std::move(func); }

    // Budgets: atlas loads started per atlas batch, tiles processed per tile batch.
    void SetLoadParam(uint32_t atlasesPerBatch, uint32_t tilesPerBatch);
    uint32_t GetAtlasesPerBatch() const { return _atlasesPerBatch; }
    uint32_t GetTilesPerBatch() const { return _tilesPerBatch; }
    // Images per atlas of a library on a layer of 0 to 2; 0 means the library has no split.
    void SetAtlasSplit(int layer, uint8_t library, int32_t split);

    // The per-frame step: expiry sweep (every 10th tick), atlas batch (every 2nd, or 4th under
    // a backlog), tile batch (every tick), then at most one download start.
    void Tick();

    // Sets the tile's queued flag and appends it to the tile queue.
    void queueTile(Tile* tile);
    // For a tile the manager no longer holds: its sprite back to the pool, uncounted from its
    // atlas, and given back when neither side holds it.
    void unloadTile(Tile* tile);
    // Back to the constructed state, except for the downloads, which go on.
    void reset();
    // Gives a tile a sprite of the frame (looked up by name when null); false when the frame
    // is not cached.
    bool fillTile(Tile* tile, cocos2d::SpriteFrame* frame);

    // The cached frame of an image, or null.
    cocos2d::SpriteFrame* getSpriteFrame(int layer, uint8_t library, uint16_t image);
    // image / split of the library on the layer; -1 when the library has no split there.
    int32_t getAtlasIndex(int layer, uint8_t library, uint16_t image) const;
    // Writes the atlas base name into target; leaves it alone when there is no split.
    void getAtlasName(int layer, uint8_t library, uint16_t image, std::string& target) const;

    // Loads the map data or mini-map picture of a map now, or queues its download.
    void LoadMapData(const std::string& path, const std::string& mapName);
    void LoadMiniTex(const std::string& path, const std::string& mapName);

    // Starts the load of the named atlas when it has a record; called when one of its files
    // has arrived.
    void reloadAtlas(const std::string& name);

    // Every atlas, by name (byte order).
    const std::map<std::string, std::unique_ptr<AtlasRecord>>& GetAtlases() const {
        return _atlases;
    }
    const AtlasRecord* FindAtlas(const std::string& name) const;
    size_t GetQueuedTileCount() const { return _tileQueue.size(); }
    size_t GetQueuedAtlasCount() const { return _atlasQueue.size(); }
    const std::deque<std::shared_ptr<DownloadDesc>>& GetDownloadQueue() const {
        return _downloadQueue;
    }
    size_t GetSpritePoolSize() const { return _spritePool.size(); }
    bool IsDownloadInFlight() const { return _downloadInFlight != 0; }

private:
    // Whole calendar seconds.
    static int64_t now();

    void runAtlasBatch();
    void runTileBatch();
    void loadTile(Tile* tile);
    // Clears queued and gives the tile back when the manager no longer holds it either.
    void letGo(Tile* tile);
    cocos2d::Sprite* takeSprite();
    // The record of atlas number index, made when there is none (created is then set).
    AtlasRecord* atlasFor(int layer, uint8_t library, int32_t index, bool& created);

    // Atlases.
    void loadAtlas(AtlasRecord* record);
    void startAtlasLoad(AtlasRecord* record);
    void onAtlasLoaded(const std::string& name, cocos2d::Texture2D* texture, bool ok);
    // Removes an atlas file that failed to load, or fetches a copy of a shipped one.
    void dropBrokenFile(AtlasRecord& record, const std::string& path, bool& requested,
                        int32_t kind);
    void expireAtlases(int64_t t);
    // Frees the atlas from the engine's caches and lets go of its tiles; the caller erases it.
    void removeAtlas(AtlasRecord* record);
    // Destroys a record, letting go of the tiles it still lists.
    void eraseAtlas(std::map<std::string, std::unique_ptr<AtlasRecord>>::iterator it);
    void removeAllAtlases();

    // Downloads.
    enum class TryLoad { kLoaded, kNotLoaded, kShippedBroken };
    TryLoad tryLoadMapData(const std::string& path, const std::string& mapName);
    TryLoad tryLoadMiniTex(const std::string& path, const std::string& mapName);
    // Loads the file of a kind-2 or kind-3 record for each map that wants it.
    TryLoad tryLoadFor(const DownloadDesc& record);
    void queueDownload(const std::string& path, const std::string& name, int32_t kind, bool fresh);
    void downloadStep(int64_t t);
    void startNextDownload();
    void DownloadCompleted(const std::shared_ptr<DownloadDesc>& record, bool succeeded);
    // Removes a file that failed to load, when it lies in the writable folder; kShippedBroken
    // when it lies elsewhere and stays.
    static TryLoad removeLocalFile(const std::string& path);

    std::map<std::string, std::unique_ptr<AtlasRecord>> _atlases;
    // The same records by (layer, library, atlas index), for the per-tile lookup.
    std::unordered_map<uint32_t, AtlasRecord*> _atlasesByIndex;
    // The record each layer found last: tiles of a strip mostly share an atlas.
    AtlasRecord* _lastAtlas[kLayerCount] = {};
    RingQueue<Tile*> _tileQueue;
    // Names, looked up again when their batch comes.
    std::deque<std::string> _atlasQueue;
    std::deque<std::shared_ptr<DownloadDesc>> _downloadQueue;
    // Started downloads whose completion has not run; expired once the downloader drops one.
    std::vector<std::weak_ptr<DownloadDesc>> _startedDownloads;
    // Each holds the reference of the tile it came back from.
    std::vector<cocos2d::Sprite*> _spritePool;

    TileReleasedFunc _tileReleased;
    TileIgnoredFunc _tileIgnored;
    MapExpiredFunc _mapDataExpired;
    MapExpiredFunc _miniTexExpired;
    TileFilledFunc _tileFilled;
    MapDataLoadedFunc _mapDataLoaded;
    MiniTexLoadedFunc _miniTexLoaded;

    // By layer and library; 0 or less: no split.
    int32_t _atlasSplits[kLayerCount][256] = {};
    uint32_t _atlasCountdown = 0;
    uint32_t _expiryCountdown = 0;
    uint32_t _atlasesPerBatch = kDefaultAtlasesPerBatch;
    uint32_t _tilesPerBatch = kDefaultTilesPerBatch;
    int32_t _downloadInFlight = 0;
    uint32_t _lastDownloadStart = 0;

    FrameMemo _frames;
    std::vector<Tile*> _fillOrder;
    // Completions of asynchronous loads and downloads find the loader through this while it
    // lives.
    std::shared_ptr<tileSceneLoader*> _self;
};
