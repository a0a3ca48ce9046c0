// Skeletons of 50 bones and 40 slots (30 regions, 10 meshes of 32 vertices) playing a two-second
// animation that uses every kind of timeline.
#include "AllocationCounter.h"
#include "CCFileUtils.h"
#include "CCRef.h"
#include "HostHarness.h"
#include "SkeletonLoader.h"
#include "SkeletonWriter.h"
#include "cocos2d.h"
#include "spine/AnimationState.h"
#include "spine/SkeletonAnimation.h"
#include "spine/SkeletonBatcher.h"
#include "spine/SkeletonJson.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr int kSkeletons = 200;
constexpr float kFrame = 1.0f / 60;

const testsupport::SkeletonJsonWriter& skeletonJson() {
    static const testsupport::SkeletonJsonWriter json =
        testsupport::generatedSkeleton(50, 30, 10, 32);
    return json;
}

const testsupport::AtlasWriter& atlasText() {
    static const testsupport::AtlasWriter atlas = testsupport::generatedAtlas(30, 10);
    return atlas;
}

struct Parsed {
    Parsed() : loaded(testsupport::loadSkeleton(skeletonJson(), atlasText())) {}
    testsupport::LoadedSkeleton loaded;
};

// 200 skeletons playing "all" from different times.
struct Crowd {
    explicit Crowd(const spSkeletonData& data) : stateData(data) {
        const spAnimation* all = data.findAnimation("all");
        for (int i = 0; i < kSkeletons; ++i) {
            skeletons.push_back(spSkeleton_create(data));
            states.push_back(std::make_unique<spAnimationState>(stateData));
            states.back()->setAnimation(0, all, true);
            states.back()->update(float(i) * 0.01f);
        }
        batchers.resize(kSkeletons);
    }
    void pose() {
        for (int i = 0; i < kSkeletons; ++i) {
            states[size_t(i)]->update(kFrame);
            states[size_t(i)]->apply(*skeletons[size_t(i)]);
            spSkeleton_updateWorldTransform(skeletons[size_t(i)].get());
        }
    }
    void batch() {
        const float white[4] = {1, 1, 1, 1};
        for (int i = 0; i < kSkeletons; ++i)
            batchers[size_t(i)].build(*skeletons[size_t(i)], white);
    }

    spAnimationStateData stateData;
    std::vector<std::unique_ptr<spSkeleton>> skeletons;
    std::vector<std::unique_ptr<spAnimationState>> states;
    std::vector<spine::SkeletonBatcher> batchers;
};

void BM_Pose200(benchmark::State& state) {
    Parsed parsed;
    Crowd crowd(*parsed.loaded.data);
    for (auto _ : state)
        crowd.pose();
}
BENCHMARK(BM_Pose200)->Unit(benchmark::kMicrosecond);

void BM_PoseAndBatch200(benchmark::State& state) {
    Parsed parsed;
    Crowd crowd(*parsed.loaded.data);
    // Warm-up: every buffer reaches its size.
    for (int i = 0; i < 120; ++i) {
        crowd.pose();
        crowd.batch();
    }
    const long before = allocationCount();
    for (auto _ : state) {
        crowd.pose();
        crowd.batch();
    }
    state.counters["allocations/frame"] =
        double(allocationCount() - before) / double(state.iterations());
    size_t vertices = 0;
    for (const spine::SkeletonBatcher& batcher : crowd.batchers)
        vertices += batcher.vertexCount();
    state.counters["vertices"] = double(vertices);
}
BENCHMARK(BM_PoseAndBatch200)->Unit(benchmark::kMicrosecond);

// Reference: copying, once per frame, as many bytes as the posed bones, slots and vertices take.
void BM_MemcpyPoseAndBatchBytes200(benchmark::State& state) {
    Parsed parsed;
    Crowd crowd(*parsed.loaded.data);
    crowd.pose();
    crowd.batch();
    const spSkeleton& skeleton = *crowd.skeletons[0];
    const size_t bytes = skeleton.bones.size() * sizeof(spBone) +
                         skeleton.slots.size() * sizeof(spSlot) +
                         crowd.batchers[0].vertexCount() * sizeof(cocos2d::V3F_C4B_T2F) +
                         crowd.batchers[0].indexCount() * sizeof(uint16_t);
    std::vector<char> from(bytes * kSkeletons, 1);
    std::vector<char> to(bytes * kSkeletons);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = double(to.size());
}
BENCHMARK(BM_MemcpyPoseAndBatchBytes200)->Unit(benchmark::kMicrosecond);

// The skeleton files in a temporary resource root.
struct Files {
    Files() {
        for (const auto& [name, content] : testsupport::generatedFiles(50, 30, 10, 32))
            root.write(name, content);
        cocos2d::FileUtils::getInstance()->setDefaultResourceRootPath(root.path());
        cocos2d::FileUtils::getInstance()->setSearchPaths({root.path()});
    }
    ~Files() { cocos2d::PoolManager::getInstance()->getCurrentPool()->clear(); }
    testsupport::TempDir root;
};

void BM_CreateWithFile200(benchmark::State& state) {
    Files files;
    // One node alive keeps the parsed files in the cache, as a game's first node does.
    spine::SkeletonAnimation* keeper =
        spine::SkeletonAnimation::createWithFile("generated.json", "generated.atlas");
    keeper->retain();
    for (auto _ : state) {
        for (int i = 0; i < kSkeletons; ++i)
            benchmark::DoNotOptimize(
                spine::SkeletonAnimation::createWithFile("generated.json", "generated.atlas"));
        cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    keeper->release();
}
BENCHMARK(BM_CreateWithFile200)->Unit(benchmark::kMicrosecond);

// Reference: 200 skeletons and animation states made from data already parsed.
void BM_Instantiate200(benchmark::State& state) {
    Parsed parsed;
    spAnimationStateData stateData(*parsed.loaded.data);
    for (auto _ : state) {
        for (int i = 0; i < kSkeletons; ++i) {
            auto skeleton = spSkeleton_create(*parsed.loaded.data);
            auto animationState = std::make_unique<spAnimationState>(stateData);
            benchmark::DoNotOptimize(skeleton.get());
            benchmark::DoNotOptimize(animationState.get());
        }
    }
}
BENCHMARK(BM_Instantiate200)->Unit(benchmark::kMicrosecond);

// Reference: what 200 loads would cost without the cache, each parsing both files.
void BM_Parse200(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < kSkeletons; ++i) {
            Parsed parsed;
            benchmark::DoNotOptimize(parsed.loaded.data.get());
        }
    }
}
BENCHMARK(BM_Parse200)->Unit(benchmark::kMicrosecond);

// 200 nodes on one page drawn in a headless view, frame by frame; the draw calls of a frame.
// With an additive slot first in each skeleton, every node needs two batches of its own.
void drawCrowd(benchmark::State& state, bool batching, bool additiveSlot) {
    testsupport::HostHarness host;
    for (const auto& [name, content] : testsupport::generatedFiles(50, 30, 10, 32))
        host.writeLauncherFile(name, content);
    if (!additiveSlot) {
        testsupport::SkeletonJsonWriter json = testsupport::generatedSkeleton(50, 30, 10, 32);
        host.writeLauncherFile("generated.json", json.erase("/slots/0/blend").text());
    }
    host.writeLauncherFile("scripts/main.lua", "");
    host.launch();
    cocos2d::Scene* scene = cocos2d::Scene::create();
    cocos2d::Director::getInstance()->runWithScene(scene);
    for (int i = 0; i < kSkeletons; ++i) {
        auto* node = spine::SkeletonAnimation::createWithFile("generated.json", "generated.atlas");
        node->setPosition(float(i % 20) * 40, float(i / 20) * 40);
        node->setAnimation(0, "all", true);
        scene->addChild(node);
    }
    cocos2d::Renderer* renderer = cocos2d::Director::getInstance()->getRenderer();
    renderer->setBatchingEnabled(batching);
    host.stepFrame();
    for (auto _ : state)
        host.stepFrame();
    state.counters["drawCalls"] = double(renderer->getDrawCalls());
    renderer->setBatchingEnabled(true);
}

void BM_Draw200(benchmark::State& state) {
    drawCrowd(state, true, false);
}
BENCHMARK(BM_Draw200)->Unit(benchmark::kMillisecond);

// Reference: one draw call per batch of each node, as without the renderer's batching.
void BM_Draw200Unbatched(benchmark::State& state) {
    drawCrowd(state, false, false);
}
BENCHMARK(BM_Draw200Unbatched)->Unit(benchmark::kMillisecond);

void BM_Draw200WithAdditiveSlot(benchmark::State& state) {
    drawCrowd(state, true, true);
}
BENCHMARK(BM_Draw200WithAdditiveSlot)->Unit(benchmark::kMillisecond);

// Reading 10,000 bones, each the child of the one before; reference in the same run: as many
// bones side by side under the root, whose parents are all found at once. Equal times show that
// a parent is found in constant time, not by a search through the bones before it.
void BM_ReadBones(benchmark::State& state, bool chained) {
    // With the root: the most bones a file may define.
    const std::string json = testsupport::skeletonTextWith("bones", kSpineMaxBones - 1, chained);
    const std::string atlas = testsupport::sampleAtlas().text();
    for (auto _ : state) {
        const testsupport::LoadedSkeleton loaded = testsupport::loadSkeletonText(json, atlas);
        if (loaded.data == nullptr)
            state.SkipWithError(loaded.error.c_str());
    }
}
BENCHMARK_CAPTURE(BM_ReadBones, chained, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadBones, flat, false)->Unit(benchmark::kMillisecond);

} // namespace
