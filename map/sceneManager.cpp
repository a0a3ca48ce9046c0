/*
 * Keeps the scene of one chunked map. LoadMap builds the obstacle grid at once and marks the map
 * pending; the next Tick takes it up, switching the chunk folder and setting the old map's
 * textures aside to leave the cache. Later Ticks work out the visible chunk range around the node:
 * they keep the shown chunks still in range, pool the sprites of the rest and queue the new ones.
 * Chunks download one at a time. startNextDownload stamps each request with a serial, the download
 * completion has the texture cache decode the file, and onTextureLoaded places the sprite and
 * starts the next chunk. Callbacks hold a weak pointer to `_life` and their serial, so they do
 * nothing once the manager is gone and are ignored once their view is forgotten.
 */
#include "sceneManager.h"

#include "CCDirector.h"
#include "CCFileUtils.h"
#include "CCScheduler.h"
#include "CCSprite.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "DownloadedFiles.h"
#include "aiManager.h"
#include "httpDownloader.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

using cocos2d::Director;
using cocos2d::Node;
using cocos2d::Sprite;
using cocos2d::Texture2D;
using namespace chunkscene;

namespace {

// Pixels per obstacle-grid cell; they also give the grid's pixel extent.
constexpr uint32_t kCellWidth = 66;
constexpr uint32_t kCellHeight = 44;
// Bytes before the cells in an obstacle-grid file.
constexpr size_t kGridFileHeader = 4;

// Runs `dropped` when the downloader lets go of a completion that was never called: a refused
// request, a destroyed downloader, or a later request for the same file.
class CompletionGuard {
public:
    // Shared by every copy of one completion, so the destructor runs only when the last copy is
    // destroyed.
    explicit CompletionGuard(std::function<void()> dropped) : _dropped(std::move(dropped)) {}
    ~CompletionGuard() {
        if (!_called)
            _dropped();
    }
    CompletionGuard(const CompletionGuard&) = delete;
    CompletionGuard& operator=(const CompletionGuard&) = delete;

    void called() { _called = true; }

private:
    std::function<void()> _dropped;
    bool _called = false;
};

} // namespace

sceneManager* sceneManager::s_instance = nullptr;

sceneManager* sceneManager::Inst() {
    if (s_instance == nullptr)
        s_instance = new sceneManager();
    return s_instance;
}

void sceneManager::DestroyInst() {
    delete s_instance;
    s_instance = nullptr;
}

void sceneManager::GridDeleter::operator()(mapData2DRectGrid* grid) const {
    // An asynchronous search may still read it.
    aiManager::Inst()->DestroyMapData(grid);
}

sceneManager::sceneManager() {
    _shown.reserve(35);
    _queued.reserve(35);
    _spritePool.reserve(35);
}

// Pooled sprites each hold the retain taken when they were pooled, and chunk textures the one
// taken in placeChunk.
sceneManager::~sceneManager() {
    releaseLayers();
    for (Sprite* sprite : _spritePool)
        sprite->release();
    for (Texture2D* texture : _chunkTextures)
        texture->release();
    for (Texture2D* texture : _texturesToDrop)
        texture->release();
}

void sceneManager::SetMapNode(Node* node) {
    if (node == nullptr)
        return;
    node->removeAllChildren();
    // The view's sprites went with the old layers, or stay with them on another node.
    forgetView();
    // Gives up the retains on the previous layers before new ones are made.
    releaseLayers();
    _lowDetailLayer = Node::create();
    // The retain is the manager's own and is given up in releaseLayers.
    _lowDetailLayer->retain();
    node->addChild(_lowDetailLayer, 0, 0);
    _chunkLayer = Node::create();
    _chunkLayer->retain();
    node->addChild(_chunkLayer, 1, 1);
}

int sceneManager::LoadMap(const std::string& folder, const std::string& gridFile,
                          const std::string& lowDetailName, uint32_t width, uint32_t height) {
    // Stays pending until the next Tick; of two LoadMap calls before it, the later folder wins.
    _mapPending = true;
    _pendingFolder = folder;
    _lowDetailName = lowDetailName;
    _mapWidth = width;
    _mapHeight = height;
    loadObstacleGrid(gridFile, width, height);
    // Makes any download in flight late, so its completion is ignored.
    forgetView();
    if (_chunkLayer != nullptr)
        _chunkLayer->removeAllChildren();
    if (_lowDetailLayer != nullptr)
        _lowDetailLayer->removeAllChildren();
    return 1;
}

void sceneManager::loadObstacleGrid(const std::string& gridFile, uint32_t width, uint32_t height) {
    const uint16_t rows = gridCellCount(height, kCellHeight);
    const uint16_t columns = gridCellCount(width, kCellWidth);
    std::unique_ptr<mapData2DRectGrid, GridDeleter> grid;
    try {
        grid.reset(new mapData2DRectGrid(rows, columns));
    } catch (const std::bad_alloc&) {
        // No cells at all: every query answers obstacle.
        grid.reset(new mapData2DRectGrid(0, 0));
    }

    uint8_t* cells = grid->getData();
    const size_t length = grid->getByteLength();
    size_t read = 0;
    const cocos2d::Data data = cocos2d::FileUtils::getInstance()->getDataFromFile(gridFile, 0);
    if (data.isNull()) {
        // Fetched again next time, unless it was shipped.
        removeDownloadedFile(gridFile);
    } else if (static_cast<size_t>(data.getSize()) > kGridFileHeader) {
        // Copies no more than the grid holds nor than the file has after its header. Example: a
        // 1000-byte grid and a 604-byte file copy 600 bytes and fill the last 400 with 0xFF.
        read = std::min(length, static_cast<size_t>(data.getSize()) - kGridFileHeader);
        // A grid without cells has no bytes to copy into.
        if (read > 0)
            std::memcpy(cells, data.getBytes() + kGridFileHeader, read);
    }
    // Cells that the file does not hold are obstacles (and cover).
    if (length > read)
        std::memset(cells + read, 0xFF, length - read);

    // Derived from the cell counts, not from the given width: 20 columns give 1320 pixels.
    _gridWidth = uint32_t{columns} * kCellWidth;
    _gridHeight = uint32_t{rows} * kCellHeight;
    _chunkColumns = chunkCount(width);
    _chunkRows = chunkCount(height);
    // The replaced grid goes through GridDeleter.
    _grid = std::move(grid);
}

void sceneManager::LoadLDMap(const std::string& name, Texture2D* texture) {
    // The name check ignores a picture that arrives after another map was loaded.
    if (texture == nullptr || _grid == nullptr || name != _lowDetailName ||
        _lowDetailLayer == nullptr)
        return;
    Sprite* sprite = Sprite::createWithTexture(texture);
    if (sprite == nullptr)
        return;
    const cocos2d::Size& size = sprite->getContentSize();
    // An empty picture has nothing to stretch over the map.
    if (!(size.width > 0) || !(size.height > 0))
        return;
    _lowDetailLayer->addChild(sprite);
    sprite->setPosition(cocos2d::Vec2(0, 0));
    // Top-left corner at the origin; chunks also lie at negative y, so the map extends downwards.
    // Example: a 6600-pixel-wide map over a 660-pixel picture scales it by 10.
    sprite->setAnchorPoint(cocos2d::Vec2(0, 1));
    sprite->setScale(static_cast<float>(_mapWidth) / size.width,
                     static_cast<float>(_mapHeight) / size.height);
}

void sceneManager::Tick(Node* node) {
    if (node == nullptr)
        return;
    if (_mapPending) {
        // Taking up the map fills this whole Tick; the view is built on a later one.
        takeUpPendingMap();
        return;
    }
    dropTextures();
    // Nothing is placed before there is a layer to place it on.
    if (_chunkLayer == nullptr)
        return;
    // A stalled request is failed with its own ticket, so it still counts as current and the next
    // chunk can start.
    if (_request.active && _time64(nullptr) - _request.startedAt >= kStalledDownloadSeconds)
        onTextureLoaded({_request.serial, _request.key, _request.index}, nullptr);
    // A fast node first completes the view in which its chunks were queued.
    if (!_queued.empty())
        return;
    updateView(node);
}

void sceneManager::takeUpPendingMap() {
    forgetView();
    // Textures of a map replaced before its own were dropped go too.
    _texturesToDrop.insert(_texturesToDrop.end(), _chunkTextures.begin(), _chunkTextures.end());
    _chunkTextures.clear();
    // Cleared after the move, since a moved-from string's contents are unspecified.
    _chunkFolder = std::move(_pendingFolder);
    _pendingFolder.clear();
    _mapPending = false;
}

void sceneManager::dropTextures() {
    if (_texturesToDrop.empty())
        return;
    cocos2d::TextureCache* cache = Director::getInstance()->getTextureCache();
    for (Texture2D* texture : _texturesToDrop) {
        // Taken out of the cache, then the manager's own retain is given up.
        cache->removeTexture(texture);
        texture->release();
    }
    _texturesToDrop.clear();
}

void sceneManager::forgetView() {
    // The reset range matches no real view, so the next updateView rebuilds everything.
    _visible = ChunkRange();
    _shown.clear();
    _queued.clear();
    _request.active = false;
}

void sceneManager::updateView(Node* node) {
    _viewRect = viewRect(Director::getInstance()->getWinSize(), _viewOffset, node->getPosition(),
                         _gridWidth, _gridHeight);
    const ChunkRange visible = visibleChunks(_viewRect, _chunkColumns, _chunkRows);
    // With nothing queued, the shown chunks are exactly those of the last view.
    if (visible == _visible)
        return;

    // Compacts `_shown` in place, keeping order; entries of failed chunks just go, since they have
    // no sprite.
    size_t kept = 0;
    for (const ChunkEntry& entry : _shown) {
        if (visible.contains(entry.column, entry.row)) {
            _shown[kept++] = entry;
        } else if (entry.sprite != nullptr) {
            // Retained before removal so that the sprite outlives its parent's release; each
            // pooled sprite holds one retain.
            entry.sprite->retain();
            entry.sprite->removeFromParent();
            _spritePool.push_back(entry.sprite);
        }
    }
    _shown.resize(kept);

    // `_queued` is empty here, since Tick only calls this when it is; chunks are queued row by row
    // from the top-left.
    for (uint32_t row = visible.firstRow; row < visible.rowEnd; ++row) {
        for (uint32_t column = visible.firstColumn; column < visible.columnEnd; ++column) {
            const auto shown = [&](const ChunkEntry& entry) {
                return entry.column == column && entry.row == row;
            };
            if (std::none_of(_shown.begin(), _shown.end(), shown))
                _queued.push_back(
                    {static_cast<uint16_t>(row), static_cast<uint16_t>(column), nullptr, 0});
        }
    }
    _visible = visible;
    startNextDownload();
}

void sceneManager::startNextDownload() {
    auto next = std::find_if(_queued.begin(), _queued.end(),
                             [](const ChunkEntry& entry) { return entry.requested == 0; });
    if (next == _queued.end())
        return;
    next->requested = 1;
    _request.active = true;
    // A new serial for each request makes the completions of earlier ones late.
    ++_request.serial;
    _request.key = chunkKey(next->column, next->row);
    _request.index = chunkIndex(next->column, next->row, _chunkColumns);
    _request.startedAt = _time64(nullptr);

    const Ticket ticket{_request.serial, _request.key, _request.index};
    std::weak_ptr<Life> life = _life;
    auto guard = std::make_shared<CompletionGuard>([this, life, ticket] {
        if (!life.expired())
            postFailure(ticket);
    });
    const httpDownloader::Completion completion = [this, life, ticket, guard](bool succeeded) {
        guard->called();
        if (!life.expired())
            onChunkDownloaded(ticket, succeeded);
    };
    // After this the completion's copies are the guard's only owners, so the guard's destructor
    // runs when the downloader gives up the last copy.
    guard.reset();
    // A refused request drops the completion uncalled: the guard reports its failure.
    const std::string file = chunkFileName(_chunkFolder, ticket.index);
    if (next->fresh)
        httpDownloader::Inst()->AsyncDownloadFresh(file, completion, 0);
    else
        httpDownloader::Inst()->AsyncDownloadEx(file, completion, 0);
}

void sceneManager::onChunkDownloaded(const Ticket& ticket, bool succeeded) {
    // A late download has no texture to release yet.
    if (!isCurrent(ticket))
        return;
    if (!succeeded) {
        postFailure(ticket);
        return;
    }
    std::weak_ptr<Life> life = _life;
    Director::getInstance()->getTextureCache()->addImageAsync(
        chunkFileName(_chunkFolder, ticket.index), [this, life, ticket](Texture2D* texture) {
            if (!life.expired())
                onTextureLoaded(ticket, texture);
        });
}

void sceneManager::postFailure(const Ticket& ticket) {
    std::weak_ptr<Life> life = _life;
    Director::getInstance()->getScheduler()->performFunctionInCocosThread([this, life, ticket] {
        if (!life.expired())
            onTextureLoaded(ticket, nullptr);
    });
}

bool sceneManager::isCurrent(const Ticket& ticket) const {
    // forgetView clears `active`, which makes every outstanding ticket late at once.
    return _request.active && ticket.serial == _request.serial;
}

void sceneManager::onTextureLoaded(const Ticket& ticket, Texture2D* texture) {
    if (!isCurrent(ticket)) {
        // Removes the texture from the cache unless the current map shows it.
        forgetLateTexture(texture);
        return;
    }
    // Cleared first, so that the next request can start.
    _request.active = false;
    auto entry = std::find_if(_queued.begin(), _queued.end(), [&](const ChunkEntry& queued) {
        return chunkKey(queued.column, queued.row) == ticket.key;
    });
    if (texture != nullptr) {
        placeChunk(*entry, texture);
    } else if (removeDownloadedFile(chunkFileName(_chunkFolder, ticket.index)) ==
                   FileRemoval::kShipped &&
               !entry->fresh) {
        // A broken chunk shipped with the game: fetched once more, into the download folder.
        entry->fresh = true;
        entry->requested = 0;
        startNextDownload();
        return;
    }
    // A chunk that failed stays without a sprite until it leaves the view.
    _shown.push_back(*entry);
    _queued.erase(entry);
    startNextDownload();
}

void sceneManager::placeChunk(ChunkEntry& entry, Texture2D* texture) {
    Sprite* sprite = nullptr;
    if (_spritePool.empty()) {
        sprite = Sprite::create();
    } else {
        // The oldest pooled sprite is reused; autorelease gives up the pool's retain, leaving the
        // layer as owner once the sprite is added.
        sprite = _spritePool.front();
        _spritePool.erase(_spritePool.begin());
        sprite->autorelease();
    }
    sprite->setTexture(texture);
    sprite->setTextureRect(cocos2d::Rect(0, 0, kChunkSize, kChunkSize));
    sprite->setAnchorPoint(cocos2d::Vec2(0, 1));
    // Example with 512-pixel chunks: column 2, row 3 is placed at (1024, -1536).
    sprite->setPosition(cocos2d::Vec2(static_cast<float>(entry.column * kChunkSize),
                                      -static_cast<float>(entry.row * kChunkSize)));
    _chunkLayer->addChild(sprite);
    // Each distinct texture is retained once, however many chunks show it.
    if (_chunkTextures.insert(texture).second)
        texture->retain();
    entry.sprite = sprite;
}

void sceneManager::forgetLateTexture(Texture2D* texture) {
    // The current map may show the same file's texture.
    if (texture != nullptr && _chunkTextures.count(texture) == 0)
        Director::getInstance()->getTextureCache()->removeTexture(texture);
}

void sceneManager::Cleanup() {
    // Pooled sprites are no longer needed once the view is forgotten.
    forgetView();
    releaseSpritePool();
}

void sceneManager::SetViewCenterOffset(float x, float y) {
    _viewOffset = cocos2d::Vec2(x, y);
}

void sceneManager::releaseLayers() {
    if (_chunkLayer != nullptr)
        _chunkLayer->release();
    if (_lowDetailLayer != nullptr)
        _lowDetailLayer->release();
    _chunkLayer = nullptr;
    _lowDetailLayer = nullptr;
}

void sceneManager::releaseSpritePool() {
    for (Sprite* sprite : _spritePool)
        sprite->autorelease();
    _spritePool.clear();
}
