#pragma once

#include "ChunkGeometry.h"
#include "mapData2DRectGrid.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace cocos2d {
class Node;
class Sprite;
class Texture2D;
} // namespace cocos2d

// A map shown as 512 x 512 pixel image chunks ("<folder>/<index>.jpg") over a low-detail picture
// of the whole map, with the map's obstacle grid of 66 x 44 pixel cells. Every frame the scripts
// call Tick with the node to follow: the chunks around it are fetched one at a time through the
// shared downloader, decoded by the texture cache and placed as sprites on the chunk layer;
// sprites of chunks that leave the view go to a pool for reuse. Main thread only.
class sceneManager {
public:
    // A chunk of the current view: placed (or failed, without a sprite) or still to fetch.
    struct ChunkEntry {
        uint16_t row;
        uint16_t column;
        // Null while queued and for a chunk whose image failed; owned by the chunk layer.
        cocos2d::Sprite* sprite;
        // 0 while queued, 1 once its download has started.
        int32_t requested;
        // Fetched even though the file layer finds it: what it finds is a broken chunk shipped
        // with the game, which the download folder's copy is to shadow.
        bool fresh = false;
    };

    // A chunk download whose completion has not come for this long counts as failed: a
    // downloader replaced by `reset` never reports its transfers.
    static constexpr int64_t kStalledDownloadSeconds = 30;

    static sceneManager* Inst();
    // The next Inst makes a fresh scene (test fixtures start from one).
    static void DestroyInst();

    sceneManager();
    ~sceneManager();
    sceneManager(const sceneManager&) = delete;
    sceneManager& operator=(const sceneManager&) = delete;

    // Empties the node and gives it the low-detail layer (z order 0, tag 0) and the chunk layer
    // (z order 1, tag 1). The node is not retained; a null node changes nothing.
    void SetMapNode(cocos2d::Node* node);
    // Makes the map current and loads its obstacle grid; the next Tick takes it up. Returns 1.
    int LoadMap(const std::string& folder, const std::string& gridFile,
                const std::string& lowDetailName, uint32_t width, uint32_t height);
    // Shows the picture scaled over the whole map, when the name is the current map's.
    void LoadLDMap(const std::string& name, cocos2d::Texture2D* texture);
    // The per-frame step with the node to follow; a null node does nothing.
    void Tick(cocos2d::Node* node);
    // Forgets the view's chunks and releases the pooled sprites; the layers keep their children.
    void Cleanup();
    void SetViewCenterOffset(float x, float y);

    // The obstacle grid's extent in pixels (columns x 66, rows x 44); 0 before the first map.
    uint32_t GetMapWidthInPixel() const { return _gridWidth; }
    uint32_t GetMapHeightInPixel() const { return _gridHeight; }
    // Null before the first map.
    mapData2DRectGrid* GetMapData2DPtr() const { return _grid.get(); }

    cocos2d::Node* GetChunkLayer() const { return _chunkLayer; }
    cocos2d::Node* GetLowDetailLayer() const { return _lowDetailLayer; }
    const std::vector<ChunkEntry>& GetShownChunks() const { return _shown; }
    const std::vector<ChunkEntry>& GetQueuedChunks() const { return _queued; }
    // Oldest first.
    const std::vector<cocos2d::Sprite*>& GetSpritePool() const { return _spritePool; }
    const chunkscene::ViewRect& GetViewRect() const { return _viewRect; }

private:
    // The one chunk download in flight. Its completions carry the serial it was started with;
    // anything else (an earlier map, a view that was forgotten) is late and ignored.
    struct Request {
        bool active = false;
        uint64_t serial = 0;
        uint32_t key = 0;
        uint64_t index = 0;
        int64_t startedAt = 0;
    };
    struct Ticket {
        uint64_t serial;
        uint32_t key;
        uint64_t index;
    };
    // Held by callbacks, which do nothing once the manager is gone.
    struct Life {};

    struct GridDeleter {
        void operator()(mapData2DRectGrid* grid) const;
    };

    void loadObstacleGrid(const std::string& gridFile, uint32_t width, uint32_t height);
    void takeUpPendingMap();
    void dropTextures();
    // Forgets the view's chunks (their sprites are gone or not ours) and the download in flight.
    void forgetView();
    void updateView(cocos2d::Node* node);
    void startNextDownload();
    void onChunkDownloaded(const Ticket& ticket, bool succeeded);
    void onTextureLoaded(const Ticket& ticket, cocos2d::Texture2D* texture);
    void placeChunk(ChunkEntry& entry, cocos2d::Texture2D* texture);
    void forgetLateTexture(cocos2d::Texture2D* texture);
    bool isCurrent(const Ticket& ticket) const;
    // Posts the failure of the ticket's chunk to the main thread's queue.
    void postFailure(const Ticket& ticket);
    void releaseLayers();
    void releaseSpritePool();

    static sceneManager* s_instance;

    std::shared_ptr<Life> _life = std::make_shared<Life>();
    chunkscene::ChunkRange _visible;
    std::vector<ChunkEntry> _shown;
    std::vector<ChunkEntry> _queued;
    std::vector<cocos2d::Sprite*> _spritePool;
    bool _mapPending = false;
    std::string _pendingFolder;
    std::string _lowDetailName;
    std::string _chunkFolder;
    // Placed since the current map was taken up; each retained once.
    std::unordered_set<cocos2d::Texture2D*> _chunkTextures;
    // The replaced maps' textures, retained, leaving the texture cache at the next Tick.
    std::vector<cocos2d::Texture2D*> _texturesToDrop;
    uint32_t _gridWidth = 0;
    uint32_t _gridHeight = 0;
    uint32_t _mapWidth = 0;
    uint32_t _mapHeight = 0;
    chunkscene::ViewRect _viewRect;
    // Both retained, so that a map node dropped by the scripts leaves them usable.
    cocos2d::Node* _chunkLayer = nullptr;
    cocos2d::Node* _lowDetailLayer = nullptr;
    uint32_t _chunkRows = 0;
    uint32_t _chunkColumns = 0;
    std::unique_ptr<mapData2DRectGrid, GridDeleter> _grid;
    cocos2d::Vec2 _viewOffset;
    Request _request;
};
