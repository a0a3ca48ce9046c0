// A heavy scene drawn headless for many frames through the director, on the software
// rasteriser: 10,000 sprites of one atlas, every one moving each frame, in a 1920 x 1080
// offscreen frame. Offscreen nothing swaps buffers, so only the view's own pacing keeps the
// rasteriser's queue from growing while the CPU side runs ahead. Reported: the resident size at
// frame 100 (the reference, once buffers and caches have their size) and at the last frame, and
// their ratio, which stays near 1 when the frames in flight are bounded.
#include "AtlasSprites.h"
#include "cocos2d.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

namespace {
using namespace cocos2d;

using atlassprites::kWidth;
constexpr int kReferenceFrame = 100;
constexpr int kFrames = 400;

// The process's resident size in MiB, from /proc.
double residentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}

// The atlas sprites, moved along x by a scheduled update.
class MovingSprites {
public:
    MovingSprites() {
        atlassprites::startHeadlessDirector();
        Scene* scene = Scene::create();
        _sprites = atlassprites::addSprites(scene);
        Director* director = Director::getInstance();
        director->runWithScene(scene);
        director->getScheduler()->scheduleUpdate(this, [this](float) { move(); });
    }
    ~MovingSprites() {
        Director::getInstance()->getScheduler()->unscheduleUpdate(this);
        Director::getInstance()->reset();
    }
    MovingSprites(const MovingSprites&) = delete;
    MovingSprites& operator=(const MovingSprites&) = delete;

    static void frame() { Director::getInstance()->mainLoop(1.0f / 60.0f); }

private:
    void move() {
        ++_tick;
        for (size_t i = 0; i < _sprites.size(); ++i)
            _sprites[i]->setPositionX(static_cast<float>((i * 37 + _tick) % kWidth));
    }

    std::vector<Sprite*> _sprites;
    size_t _tick = 0;
};

void BM_HeadlessMovingSpritesResidentSize(benchmark::State& state) {
    double atReference = 0.0;
    double atEnd = 0.0;
    for (auto _ : state) {
        MovingSprites scene;
        for (int frame = 1; frame <= kFrames; ++frame) {
            MovingSprites::frame();
            if (frame == kReferenceFrame)
                atReference = residentMiB();
        }
        atEnd = residentMiB();
    }
    state.counters["frames"] = kFrames;
    state.counters["rss_frame100_MiB"] = atReference;
    state.counters["rss_last_frame_MiB"] = atEnd;
    state.counters["last_over_frame100"] = atReference > 0.0 ? atEnd / atReference : 0.0;
}
BENCHMARK(BM_HeadlessMovingSpritesResidentSize)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
