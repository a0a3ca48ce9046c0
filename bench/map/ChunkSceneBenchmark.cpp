// The chunk scene following a node across a 20,000 x 20,000 pixel map in a 1920 x 1080 view,
// every chunk already present: its file is found and its texture is in the cache, so nothing is
// fetched or decoded. The steady Tick stands beside the table update as first written; the cost
// of a crossing, per chunk that enters, beside the engine's own round trip for one chunk.
#include "AllocationCounter.h"
#include "ChunkGeometry.h"
#include "HostHarness.h"
#include "Images.h"
#include "cocos2d.h"
#include "httpDownloader.h"
#include "sceneManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

using namespace cocos2d;
using namespace chunkscene;

namespace {

constexpr uint32_t kMapPixels = 20000;
constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;
const char kFolder[] = "maps/walk";
// The view's left edge 64 pixels into column 10 and its top edge 32 pixels into row 10: four
// columns and three rows are in view. Within 64 pixels either way no edge crosses a chunk.
constexpr float kStartX = 10 * 512 + 64 + kViewWidth / 2;
constexpr float kStartY = 10 * 512 + 32 + kViewHeight / 2;

class WalkingScene {
public:
    WalkingScene() {
        host.writeLauncherFile("scripts/main.lua", "");
        host.launch();
        GLView* view = Director::getInstance()->getOpenGLView();
        view->setFrameSize(kViewWidth, kViewHeight);
        view->setDesignResolutionSize(kViewWidth, kViewHeight, ResolutionPolicy::EXACT_FIT);
        Scene* scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        mapNode = Node::create();
        scene->addChild(mapNode);
        follow = Node::create();
        scene->addChild(follow);
        scheduler = Director::getInstance()->getScheduler();

        Image picture;
        const std::string png = testsupport::encodePng(testsupport::solidPixels(4, 4, ~0u));
        picture.initWithImageData(reinterpret_cast<const unsigned char*>(png.data()),
                                  static_cast<ssize_t>(png.size()));
        TextureCache* cache = Director::getInstance()->getTextureCache();
        const uint32_t chunks = chunkCount(kMapPixels) * chunkCount(kMapPixels);
        for (uint32_t index = 1; index <= chunks; ++index) {
            const std::string file = chunkFileName(kFolder, index);
            cache->addImage(&picture, host.writeLauncherFile(file, "present"));
        }
        // Made after the launch, with the launched file layer.
        httpDownloader::Destroy(httpDownloader::Inst());

        manager.SetMapNode(mapNode);
        manager.LoadMap(kFolder, "maps/walk.grid", "walk", kMapPixels, kMapPixels);
        settleAt(kStartX, kStartY);
    }
    ~WalkingScene() { httpDownloader::Destroy(httpDownloader::Inst()); }

    // Ticks, and runs the main thread's queue, until every chunk of the view is placed (the
    // first Tick after LoadMap only takes the map up).
    void settleAt(float x, float y) {
        follow->setPosition(Vec2(x, -y));
        do {
            manager.Tick(follow);
            scheduler->update(0);
        } while (!manager.GetQueuedChunks().empty() || manager.GetShownChunks().empty());
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    testsupport::HostHarness host;
    sceneManager manager;
    Node* mapNode = nullptr;
    Node* follow = nullptr;
    Scheduler* scheduler = nullptr;
};

// A walk to and fro within 64 pixels: every Tick finds the view's chunks unchanged.
void BM_SteadyTick(benchmark::State& state) {
    WalkingScene walk;
    int step = 0;
    const long before = allocationCount();
    for (auto _ : state) {
        const float offset = static_cast<float>(step++ % 128 - 64);
        walk.follow->setPosition(Vec2(kStartX + offset, -(kStartY + offset / 2)));
        walk.manager.Tick(walk.follow);
    }
    state.counters["allocs/tick"] =
        static_cast<double>(allocationCount() - before) / static_cast<double>(state.iterations());
    state.counters["shown"] = static_cast<double>(walk.manager.GetShownChunks().size());
}
BENCHMARK(BM_SteadyTick);

// The same Ticks as first written: the visible chunks listed afresh, each shown chunk looked up
// in that list, hash tables for the shown and queued chunks.
class LiteralTables {
public:
    struct Entry {
        uint16_t row;
        uint16_t column;
        Sprite* sprite;
        int32_t requested;
    };

    explicit LiteralTables(const Vec2& position) {
        _visible.reserve(35);
        _queued.reserve(35);
        tick(position);
        // Every chunk of the first view arrived.
        for (auto& [key, entry] : _queued)
            _shown.emplace(key, entry);
        _queued.clear();
    }

    void tick(const Vec2& position) {
        const ViewRect view =
            viewRect(Size(kViewWidth, kViewHeight), Vec2::ZERO, position,
                     gridCellCount(kMapPixels, 66) * 66u, gridCellCount(kMapPixels, 44) * 44u);
        const ChunkRange range =
            visibleChunks(view, chunkCount(kMapPixels), chunkCount(kMapPixels));
        _visible.clear();
        for (uint32_t row = range.firstRow; row < range.rowEnd; ++row) {
            for (uint32_t column = range.firstColumn; column < range.columnEnd; ++column)
                _visible.push_back(
                    chunkKey(static_cast<uint16_t>(column), static_cast<uint16_t>(row)));
        }
        for (auto it = _shown.begin(); it != _shown.end();) {
            auto found = std::find(_visible.begin(), _visible.end(), it->first);
            if (found != _visible.end()) {
                _visible.erase(found);
                ++it;
            } else {
                it = _shown.erase(it);
            }
        }
        _queued.clear();
        for (uint32_t key : _visible)
            _queued.emplace(key, Entry{keyRow(key), keyColumn(key), nullptr, 0});
    }

    size_t shown() const { return _shown.size(); }

private:
    std::vector<uint32_t> _visible;
    std::unordered_map<uint32_t, Entry> _shown;
    std::unordered_map<uint32_t, Entry> _queued;
};

void BM_SteadyTickLiteral(benchmark::State& state) {
    WalkingScene walk;
    LiteralTables tables(Vec2(kStartX, -kStartY));
    int step = 0;
    const long before = allocationCount();
    for (auto _ : state) {
        const float offset = static_cast<float>(step++ % 128 - 64);
        walk.follow->setPosition(Vec2(kStartX + offset, -(kStartY + offset / 2)));
        // The node's position and the window size, as the scene reads them.
        const Size window = Director::getInstance()->getWinSize();
        benchmark::DoNotOptimize(window);
        tables.tick(walk.follow->getPosition());
    }
    state.counters["allocs/tick"] =
        static_cast<double>(allocationCount() - before) / static_cast<double>(state.iterations());
    state.counters["shown"] = static_cast<double>(tables.shown());
}
BENCHMARK(BM_SteadyTickLiteral);

// One chunk column to the right and back: three chunks leave for the pool and three enter, each
// found, its cached texture handed over through the main thread's queue and placed.
void BM_CrossingPerChunk(benchmark::State& state) {
    WalkingScene walk;
    bool right = false;
    int64_t entered = 0;
    for (auto _ : state) {
        right = !right;
        walk.settleAt(kStartX + (right ? 512 : 0), kStartY);
        entered += 3;
    }
    state.SetItemsProcessed(entered);
    state.counters["pooled"] = static_cast<double>(walk.manager.GetSpritePool().size());
}
BENCHMARK(BM_CrossingPerChunk);

// The engine's part of one chunk, which any scene pays: the file found by the downloader, the
// cached texture handed over through the main thread's queue, a sprite given it and placed,
// then taken away again.
void BM_EngineRoundTripPerChunk(benchmark::State& state) {
    WalkingScene walk;
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Node* layer = walk.manager.GetChunkLayer();
    Sprite* sprite = Sprite::create();
    sprite->retain();
    uint32_t index = 0;
    for (auto _ : state) {
        const std::string file = chunkFileName(kFolder, index++ % 1600 + 1);
        httpDownloader::Inst()->AsyncDownloadEx(
            file,
            [&](bool) {
                cache->addImageAsync(file, [&](Texture2D* texture) {
                    sprite->setTexture(texture);
                    sprite->setTextureRect(Rect(0, 0, 512, 512));
                    layer->addChild(sprite);
                });
            },
            0);
        walk.scheduler->update(0);
        sprite->removeFromParentAndCleanup(false);
    }
    sprite->release();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EngineRoundTripPerChunk);

} // namespace
