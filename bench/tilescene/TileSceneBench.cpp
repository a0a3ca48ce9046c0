// CPU cost of the tile scene per frame on a dense 1000 x 1000-cell map whose frames are all
// cached (null render backend): walking, one cell per frame, a teleport, one full tile batch and
// an expiry sweep. Per-frame workloads report their mean and 99th percentile in microseconds and
// the allocations per frame; the literal streaming runs before them in the same process, and the
// labels say how the figures stand against their goals.
#include "AllocationCounter.h"
#include "Goals.h"
#include "HostHarness.h"
#include "LiteralTileScene.h"
#include "ThreadCpuClock.h"
#include "TileAtlasWriter.h"
#include "TileMapWriter.h"
#include "cocos2d.h"
#include "mapData2DTile.h"
#include "tileSceneLoader.h"
#include "tileSceneManager.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

using namespace cocos2d;
using testsupport::TileAtlasWriter;

namespace {

constexpr int kMapCells = 1000;
constexpr int kImages = 50;
constexpr float kWindowWidth = 1920;
constexpr float kWindowHeight = 1080;

// One engine for every benchmark: a headless client with the window at 1920 x 1080, every
// frame of the map in the sprite-frame cache and the dense map data loaded once.
class Engine {
public:
    static Engine& get() {
        static Engine engine;
        return engine;
    }

    testsupport::HostHarness harness;
    Scene* running = nullptr;
    std::string mapFile;

private:
    Engine() {
        harness.writeLauncherFile("scripts/main.lua", R"(
            scene = tileSceneManager:Inst()
            function frame(x, y) scene:followPlayer({x = x, y = y}):Tick(0.016) end
        )");
        harness.launch();
        GLView* view = Director::getInstance()->getOpenGLView();
        view->setFrameSize(kWindowWidth, kWindowHeight);
        view->setDesignResolutionSize(kWindowWidth, kWindowHeight, ResolutionPolicy::EXACT_FIT);
        running = Scene::create();
        running->retain();
        Director::getInstance()->runWithScene(running);
        harness.stepFrame();
        mapFile = harness.root().write("dense.map",
                                       testsupport::TileMapWriter(kMapCells, kMapCells, 0).bytes());
        cacheFrames();
    }

    // Layers 0 and 1 in their sizes; even objects flat, odd ones standing.
    static void cacheFrames() {
        Texture2D* texture = new Texture2D();
        std::vector<uint8_t> pixels(96 * 128 * 4, 0xFF);
        texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                              Texture2D::PixelFormat::RGBA8888, 96, 128, Size(96, 128));
        for (int image = 0; image < kImages; ++image) {
            const Size sizes[] = {{96, 64}, {48, 32}, image % 2 == 0 ? Size(48, 32) : Size(48, 96)};
            for (int layer = 0; layer < 3; ++layer) {
                SpriteFrameCache::getInstance()->addSpriteFrame(
                    SpriteFrame::createWithTexture(texture, Rect(Vec2::ZERO, sizes[layer])),
                    TileAtlasWriter::frameName(layer, 1, image));
            }
        }
        texture->release();
    }
};

// Every cell shows an image on every layer (the background at even cells).
mapData2DTile* denseMap() {
    mapData2DTile* map = mapData2DTile::Create();
    map->LoadData(Engine::get().mapFile.c_str());
    for (unsigned x = 0; x < kMapCells; ++x) {
        for (unsigned y = 0; y < kMapCells; ++y) {
            TileInfo* cell = map->GetTileInfo(x, y);
            cell->BkImg = static_cast<uint16_t>(1 + (x + y) % kImages);
            cell->MidImg = static_cast<uint16_t>(1 + (x * 7 + y) % kImages);
            cell->FrImg = static_cast<uint16_t>(1 + (x + y * 3) % kImages);
        }
    }
    return map;
}

// Three root nodes in the running scene, drawn by a renderer of its own. Held here: the scene's
// Cleanup lets go of them before these are destroyed.
class Roots {
public:
    Roots() {
        Scene* running = Engine::get().running;
        for (Node*& node : nodes) {
            node = Node::create();
            node->retain();
            running->addChild(node);
        }
    }
    ~Roots() {
        for (Node* node : nodes) {
            node->removeFromParent();
            node->release();
        }
    }
    // Visits and batches the nodes, sorting their children.
    void draw() {
        for (Node* node : nodes)
            node->visit(&renderer, Mat4::IDENTITY, 0);
        renderer.render();
    }

    Node* nodes[3];
    Renderer renderer;
};

// The scene over its own dense map.
class TileScene {
public:
    explicit TileScene(tileSceneManager& manager = ownManager()) : scene(manager) {
        scene.Cleanup();
        scene.Init();
        scene.SetRootNode(roots.nodes[0], roots.nodes[1], roots.nodes[2], nullptr, nullptr);
        for (int layer = 0; layer < 3; ++layer)
            scene.GetLoader()->SetAtlasSplit(layer, 1, 1000);
        scene.LoadMap("dense", "", "");
        scene.LoadMapDataCompleted("dense", denseMap());
    }
    ~TileScene() { scene.Cleanup(); }

    void step(const Vec2& position) {
        scene.followPlayer(position);
        scene.GetLoader()->Tick();
    }
    // Ticks until no tile waits; the number of ticks.
    int drain() {
        int ticks = 0;
        for (; scene.GetLoader()->GetQueuedTileCount() > 0; ++ticks)
            scene.GetLoader()->Tick();
        return ticks;
    }
    size_t tiles() const {
        return scene.GetTileCount(0) + scene.GetTileCount(1) + scene.GetTileCount(2);
    }

    static tileSceneManager& ownManager() {
        static tileSceneManager manager;
        return manager;
    }

    Roots roots;
    tileSceneManager& scene;
};

// The literal streaming over its own dense map.
class LiteralScene {
public:
    LiteralScene() : map(denseMap()), scene(map, roots.nodes[0], roots.nodes[1], roots.nodes[2]) {
        for (int layer = 0; layer < 3; ++layer)
            scene.SetAtlasSplit(layer, 1, 1000);
    }
    ~LiteralScene() { delete map; }

    void step(const Vec2& position) {
        scene.followPlayer(position);
        scene.Tick();
    }
    void drain() {
        while (scene.queuedTiles() > 0)
            scene.Tick();
    }

    Roots roots;
    mapData2DTile* map;
    testsupport::LiteralTileScene scene;
};

// Per-frame times and allocations of a workload.
class FrameStats {
public:
    explicit FrameStats(size_t frames) { _micros.reserve(frames); }

    template <class Work> void time(benchmark::State& state, Work work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        _micros.push_back(elapsed.count() * 1e6);
    }

    void report(benchmark::State& state, long allocations) {
        std::vector<double> sorted = _micros;
        std::sort(sorted.begin(), sorted.end());
        double total = 0;
        for (double micros : sorted)
            total += micros;
        _mean = total / static_cast<double>(sorted.size());
        _p99 = sorted[sorted.size() * 99 / 100];
        state.counters["mean_us"] = _mean;
        state.counters["p99_us"] = _p99;
        state.counters["allocs_per_frame"] =
            static_cast<double>(allocations) / static_cast<double>(sorted.size());
    }
    // Microseconds, once reported.
    double mean() const { return _mean; }
    double p99() const { return _p99; }

private:
    std::vector<double> _micros;
    double _mean = 0;
    double _p99 = 0;
};

// A player walking to and fro across the middle of the map at speed pixels per frame.
class Walk {
public:
    explicit Walk(float speed) : _speed(speed) {}
    Vec2 next() {
        _x += _speed * _direction;
        if (_x > 40000 || _x < 8000)
            _direction = -_direction;
        _y -= _speed * 0.25f * _direction;
        return Vec2(_x, _y);
    }

private:
    float _speed;
    float _direction = 1;
    float _x = 24000;
    float _y = -16000;
};

constexpr int kWarmUpFrames = 600;

// The frame statistics of the walk.
template <class Scene> FrameStats walkFrames(benchmark::State& state, float speed) {
    Scene scene;
    Walk walk(speed);
    for (int i = 0; i < kWarmUpFrames; ++i) {
        scene.step(walk.next());
        scene.roots.draw();
    }
    FrameStats stats(static_cast<size_t>(state.max_iterations));
    const long before = allocationCount();
    for (auto _ : state) {
        const Vec2 position = walk.next();
        stats.time(state, [&] { scene.step(position); });
        scene.roots.draw();
    }
    stats.report(state, allocationCount() - before);
    Engine::get().harness.stepFrame();
    return stats;
}

// The tile scene's walk at speed against the literal one recorded under reference: at least
// 4x faster, a mean of at most meanLimit and, when p99Limit is given, a p99 of at most that.
void judgedWalk(benchmark::State& state, float speed, const char* reference, double meanLimit,
                double p99Limit = 0) {
    const FrameStats stats = walkFrames<TileScene>(state, speed);
    Goals goals;
    goals.fasterThan(state, reference, stats.mean(), 4);
    goals.atMost("mean", stats.mean(), meanLimit, "us");
    if (p99Limit > 0)
        goals.atMost("p99", stats.p99(), p99Limit, "us");
    goals.label(state);
}

// B1: 240 px/s at 60 frames per second.
void BM_Walk240_Literal(benchmark::State& state) {
    Goals::recordReference("literal_walk", walkFrames<LiteralScene>(state, 4).mean());
}
void BM_Walk240(benchmark::State& state) {
    judgedWalk(state, 4, "literal_walk", 10, 100);
}

// B2: one cell per frame.
void BM_OneCellPerFrame_Literal(benchmark::State& state) {
    Goals::recordReference("literal_cell", walkFrames<LiteralScene>(state, 48).mean());
}
void BM_OneCellPerFrame(benchmark::State& state) {
    judgedWalk(state, 48, "literal_cell", 60);
}

// Not a tile scene cost: the engine's visit, child sort and batching of the view's sprites.
void BM_DrawTheView(benchmark::State& state) {
    TileScene scene;
    scene.step(Vec2(24000, -16000));
    scene.drain();
    for (auto _ : state)
        scene.roots.draw();
    state.counters["sprites"] = static_cast<double>(scene.tiles());
    Engine::get().harness.stepFrame();
}

// B3: a teleport across the map (every tile of the view unloaded, the new view queued); the
// queue then drains at 180 tiles per tick.
void BM_Teleport(benchmark::State& state) {
    TileScene scene;
    const Vec2 places[] = {{9600, -6400}, {38400, -25600}};
    int place = 0;
    scene.step(places[0]);
    scene.drain();
    int ticks = 0;
    size_t queued = 0;
    double cpu = 0;
    for (auto _ : state) {
        place = 1 - place;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuSeconds();
        scene.scene.followPlayer(places[place]);
        cpu += threadCpuSeconds() - cpuStart;
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        queued = scene.scene.GetLoader()->GetQueuedTileCount();
        ticks = scene.drain();
        scene.roots.draw();
    }
    const double cpuMillis = cpu * 1e3 / static_cast<double>(state.iterations());
    state.counters["queued_tiles"] = static_cast<double>(queued);
    state.counters["drain_ticks"] = ticks;
    state.counters["ceil_N_by_180"] = std::ceil(static_cast<double>(queued) / 180);
    state.counters["cpu_ms"] = cpuMillis;
    Goals goals;
    goals.atMost("CPU", cpuMillis, 1.5, "ms");
    goals.label(state);
    Engine::get().harness.stepFrame();
}

// B4: one tick that fills 180 tiles of cached frames (sprites from the pool).
template <class Scene> void fullBatch(benchmark::State& state) {
    Scene scene;
    scene.step(Vec2(24000, -16000));
    scene.drain();
    auto& target = scene.scene;
    FrameStats stats(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        // 180 small tiles of the view leave and come back.
        for (int i = 0; i < 180; ++i)
            target.UnloadOneTile(1, 490 + i % 30, 490 + i / 30);
        for (int i = 0; i < 180; ++i)
            target.LoadOneTile(1, 490 + i % 30, 490 + i / 30);
        stats.time(state, [&] { scene.drain(); });
    }
    stats.report(state, 0);
    Engine::get().harness.stepFrame();
}
void BM_FullTileBatch(benchmark::State& state) {
    fullBatch<TileScene>(state);
}
void BM_FullTileBatch_Literal(benchmark::State& state) {
    fullBatch<LiteralScene>(state);
}

// Small tiles of library 1 for images 0 to count - 1.
void cacheSmallTiles(int count) {
    SpriteFrame* frame =
        SpriteFrameCache::getInstance()->getSpriteFrameByName(TileAtlasWriter::frameName(1, 1, 0));
    for (int image = kImages; image < count; ++image)
        SpriteFrameCache::getInstance()->addSpriteFrame(frame->clone(),
                                                        TileAtlasWriter::frameName(1, 1, image));
}

// B5: ten ticks, one of them the expiry sweep, over 500 idle atlases (none old enough to
// go), beside ten ticks without atlases: the difference is the sweep.
void expiryTicks(benchmark::State& state, int atlases) {
    TileScene scene;
    tileSceneLoader& loader = *scene.scene.GetLoader();
    loader.SetAtlasSplit(1, 1, 1);
    // Atlases of one cached image each, in use and then idle.
    cacheSmallTiles(atlases);
    for (int i = 0; i < atlases; ++i) {
        scene.scene.GetMapData2DPtr()->GetTileInfo(static_cast<unsigned>(i), 0)->MidImg =
            static_cast<uint16_t>(1 + i);
        scene.scene.LoadOneTile(1, i, 0);
    }
    scene.drain();
    scene.scene.UnloadAllTile(1);
    FrameStats stats(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        stats.time(state, [&] {
            for (int i = 0; i < 10; ++i)
                loader.Tick();
        });
    }
    state.counters["atlases"] = static_cast<double>(loader.GetAtlases().size());
    stats.report(state, 0);
}
void BM_TenTicks_500IdleAtlases(benchmark::State& state) {
    expiryTicks(state, 500);
}
void BM_TenTicks_NoAtlas(benchmark::State& state) {
    expiryTicks(state, 0);
}

// B1 once through Lua: the script calls followPlayer and Tick every frame.
void BM_Walk240_FromLua(benchmark::State& state) {
    TileScene scene(*tileSceneManager::Inst());
    lua_State* L = Engine::get().harness.luaState();
    Walk walk(4);
    auto frame = [&] {
        const Vec2 position = walk.next();
        lua_getglobal(L, "frame");
        lua_pushnumber(L, position.x);
        lua_pushnumber(L, position.y);
        lua_pcall(L, 2, 0, 0);
    };
    for (int i = 0; i < kWarmUpFrames; ++i)
        frame();
    FrameStats stats(static_cast<size_t>(state.max_iterations));
    const long before = allocationCount();
    for (auto _ : state) {
        stats.time(state, frame);
        scene.roots.draw();
    }
    stats.report(state, allocationCount() - before);
    Engine::get().harness.stepFrame();
}

constexpr int kFrames = 6000;

} // namespace

// Each literal reference runs first: the workload after it is measured against it.
BENCHMARK(BM_Walk240_Literal)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Walk240)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Walk240_FromLua)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneCellPerFrame_Literal)
    ->Iterations(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneCellPerFrame)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawTheView)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Teleport)->Iterations(50)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullTileBatch)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullTileBatch_Literal)
    ->Iterations(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TenTicks_500IdleAtlases)
    ->Iterations(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TenTicks_NoAtlas)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);
