// The renderer's CPU side for 10,000 sprites of one atlas in a 1920 x 1080 scene: visit, vertex
// fill and batching into the null backend, so that the software rasteriser does not count; also
// with the sprites under a node that keeps their quads between frames.
// References in the same run: the same frame with one draw call per sprite, and a memcpy of the
// frame's vertex bytes.
#include "AllocationCounter.h"
#include "AtlasSprites.h"
#include "cocos2d.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {
using namespace cocos2d;

using atlassprites::kSprites;
using atlassprites::kWidth;

// A scene of the atlas sprites, turned a little each; kept: under a node that keeps their quads.
class SpriteScene {
public:
    explicit SpriteScene(bool kept) {
        atlassprites::startHeadlessDirector();
        _scene = Scene::create();
        _scene->retain();
        Node* parent = _scene;
        if (kept) {
            parent = Node::create();
            parent->setKeepsChildQuads(true);
            _scene->addChild(parent);
        }
        _sprites = atlassprites::addSprites(parent);
        for (size_t i = 0; i < _sprites.size(); ++i)
            _sprites[i]->setRotation(static_cast<float>(i % 7));
        _scene->onEnter();
        PoolManager::getInstance()->getCurrentPool()->clear();
        _renderer.setBackend(nullptr);
    }
    ~SpriteScene() {
        _scene->onExit();
        _scene->release();
        Director::getInstance()->reset();
    }

    // One frame's visit and batching; moving sprites have their transforms rebuilt.
    void frame(bool moving) {
        if (moving) {
            ++_tick;
            for (size_t i = 0; i < _sprites.size(); ++i)
                _sprites[i]->setPositionX(static_cast<float>((i * 37 + _tick) % kWidth));
        }
        _renderer.resetStats();
        _scene->render(&_renderer);
    }

    Renderer& renderer() { return _renderer; }

private:
    Scene* _scene = nullptr;
    std::vector<Sprite*> _sprites;
    Renderer _renderer;
    size_t _tick = 0;
};

void runFrames(benchmark::State& state, bool batching, bool moving, bool kept = false) {
    SpriteScene scene(kept);
    scene.renderer().setBatchingEnabled(batching);
    // Warm-up: buffers reach their size.
    scene.frame(moving);
    scene.frame(moving);
    const long before = allocationCount();
    for (auto _ : state)
        scene.frame(moving);
    const long allocations = allocationCount() - before;
    state.counters["draw_calls"] = static_cast<double>(scene.renderer().getDrawCalls());
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["sprites"] = kSprites;
}

void BM_VisitAndBatch(benchmark::State& state) {
    runFrames(state, true, false);
}
BENCHMARK(BM_VisitAndBatch)->Unit(benchmark::kMicrosecond);

void BM_VisitAndBatchAllMoving(benchmark::State& state) {
    runFrames(state, true, true);
}
BENCHMARK(BM_VisitAndBatchAllMoving)->Unit(benchmark::kMicrosecond);

// The same sprites under a node that keeps their quads: unchanged, nothing is copied; moving,
// every quad is computed again as above.
void BM_VisitAndBatchKept(benchmark::State& state) {
    runFrames(state, true, false, true);
}
BENCHMARK(BM_VisitAndBatchKept)->Unit(benchmark::kMicrosecond);

void BM_VisitAndBatchKeptAllMoving(benchmark::State& state) {
    runFrames(state, true, true, true);
}
BENCHMARK(BM_VisitAndBatchKeptAllMoving)->Unit(benchmark::kMicrosecond);

// Reference: the same sprites with one draw call each.
void BM_VisitOneDrawCallEach(benchmark::State& state) {
    runFrames(state, false, false);
}
BENCHMARK(BM_VisitOneDrawCallEach)->Unit(benchmark::kMicrosecond);

// Reference: copying the frame's vertex bytes (4 vertices of 24 bytes per sprite) once.
void BM_MemcpyFrameVertices(benchmark::State& state) {
    std::vector<V3F_C4B_T2F> from(kSprites * 4), to(kSprites * 4);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(V3F_C4B_T2F));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFrameVertices)->Unit(benchmark::kMicrosecond);

} // namespace
