// CPU cost of HUD text per frame: applying the strings' changes, visiting the glyphs and
// batching them (null render backend). Each workload runs after the naive rebuild that takes
// every old glyph off the node one child at a time, and its label says how it stands against
// its goals. Last, the cost of destroying a node, by its number of glyphs.
#include "AllocationCounter.h"
#include "Fonts.h"
#include "Goals.h"
#include "LabelBatchNode.h"
#include "LabelBatchString.h"
#include "ThreadCpuClock.h"
#include "cocos2d.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

using namespace cocos2d;

namespace {
long s_glyphLoads = 0;
} // namespace

extern "C" FT_Error __real_FT_Load_Glyph(FT_Face face, FT_UInt index, FT_Int32 flags);
extern "C" FT_Error __wrap_FT_Load_Glyph(FT_Face face, FT_UInt index, FT_Int32 flags) {
    ++s_glyphLoads;
    return __real_FT_Load_Glyph(face, index, flags);
}

namespace {

constexpr int kStrings = 500;
constexpr int kGlyphs = 20;
constexpr int kAllGlyphs = kStrings * kGlyphs;
constexpr int kDamageNumbers = 100;
constexpr int kDamageGlyphs = 5;

// Twenty-character texts, two per string, so that every frame can change every string.
std::string text(int string, int frame, int length) {
    std::string result;
    for (int i = 0; i < length; ++i)
        result += static_cast<char>('!' + (string * 7 + i * 3 + frame) % 90);
    return result;
}

// The two texts of each string, made before the timed frames: the figure is the HUD's cost,
// not the making of its texts.
std::vector<std::string> twoTexts(int string, int length) {
    return {text(string, 0, length), text(string, 1, length)};
}

// A node in a scene with the given strings, warmed up (atlas filled, one frame drawn).
class HudScene {
public:
    explicit HudScene(const std::vector<int>& lengths) {
        FileUtils::getInstance()->setSearchPaths({"/usr/share/fonts/truetype/dejavu/"});
        _node = LabelBatchNode::create("DejaVuSansMono.ttf", 14, 0);
        for (size_t i = 0; i < lengths.size(); ++i) {
            LabelBatchString* string = _node->createLabelString(0, 2);
            string->setString(text(static_cast<int>(i), 0, lengths[i]));
            string->setPosition(Vec2(static_cast<float>(i % 25) * 40, static_cast<float>(i / 25)));
            _strings.push_back(string);
            _lengths.push_back(lengths[i]);
        }
        // Every character the workloads use, so that later frames find them in the atlas.
        std::u32string all;
        for (char32_t c = '!'; c < '!' + 90; ++c)
            all += c;
        _node->getFontAtlas()->prepareLetterDefinitions(all);
        drawFrame();
        drawFrame();
    }
    ~HudScene() { destroyNode(); }

    // The node's reference is the last one to it and to its glyphs.
    void destroyNode() {
        if (_node != nullptr)
            _node->release();
        _node = nullptr;
    }

    void drawFrame() {
        _renderer.resetStats();
        _node->visit(&_renderer, Mat4::IDENTITY, 0);
        _renderer.render();
    }

    LabelBatchNode* node() const { return _node; }
    LabelBatchString* string(int i) const { return _strings[i]; }
    int length(int i) const { return _lengths[i]; }
    size_t drawCalls() const { return _renderer.getDrawCalls(); }

private:
    LabelBatchNode* _node;
    std::vector<LabelBatchString*> _strings;
    std::vector<int> _lengths;
    Renderer _renderer;
};

std::vector<int> nameTags() {
    return std::vector<int>(kStrings, kGlyphs);
}

// The two texts of every name tag.
std::vector<std::vector<std::string>> nameTagTexts() {
    std::vector<std::vector<std::string>> texts(kStrings);
    for (int i = 0; i < kStrings; ++i)
        texts[i] = twoTexts(i, kGlyphs);
    return texts;
}

std::vector<int> nameTagsAndDamage() {
    const int tags = (kStrings * kGlyphs - kDamageNumbers * kDamageGlyphs) / kGlyphs;
    std::vector<int> lengths(tags, kGlyphs);
    lengths.insert(lengths.end(), kDamageNumbers, kDamageGlyphs);
    return lengths;
}

// The naive rebuild: every old glyph leaves the node by its own child removal, new sprites
// take their place.
void naiveSetString(LabelBatchNode* node, std::vector<Sprite*>& glyphs, const std::string& utf8) {
    for (Sprite* glyph : glyphs) {
        node->removeChild(glyph);
        glyph->release();
    }
    glyphs.clear();
    FontAtlas* atlas = node->getFontAtlas();
    float pen = 0;
    for (char c : utf8) {
        FontLetterDefinition letter;
        atlas->getLetterDefinitionForChar(static_cast<char32_t>(c), letter);
        Sprite* glyph =
            Sprite::createWithTexture(atlas->getTexture(letter.textureID),
                                      Rect(letter.U, letter.V, letter.width, letter.height));
        glyph->retain();
        glyph->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
        glyph->setPosition(Vec2(pen + letter.offsetX, -letter.offsetY));
        node->addChild(glyph);
        glyphs.push_back(glyph);
        pen += letter.xAdvance;
    }
}

// What a run of frames cost.
struct FrameCost {
    double cpuSeconds;
    double allocations;
};

FrameCost report(benchmark::State& state, const HudScene& scene, long allocations, long loads,
                 double cpuSeconds) {
    const double frames = static_cast<double>(state.iterations());
    state.counters["drawCalls"] = static_cast<double>(scene.drawCalls());
    state.counters["allocs/frame"] = static_cast<double>(allocations) / frames;
    state.counters["glyphLoads/frame"] = static_cast<double>(loads) / frames;
    return {cpuSeconds / frames, static_cast<double>(allocations) / frames};
}

template <class Change>
FrameCost runFrames(benchmark::State& state, HudScene& scene, Change change) {
    // One frame of the workload first: the buffers it grows are reused by the measured ones.
    change(1);
    scene.drawFrame();
    PoolManager::getInstance()->getCurrentPool()->clear();
    const long allocations = allocationCount();
    const long loads = s_glyphLoads;
    const double cpu = threadCpuSeconds();
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        change(frame);
        scene.drawFrame();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    return report(state, scene, allocationCount() - allocations, s_glyphLoads - loads,
                  threadCpuSeconds() - cpu);
}

void BM_RebuildAllStringsNaive(benchmark::State& state) {
    HudScene scene({});
    std::vector<std::vector<Sprite*>> glyphs(kStrings);
    for (int i = 0; i < kStrings; ++i)
        naiveSetString(scene.node(), glyphs[i], text(i, 0, kGlyphs));
    const std::vector<std::vector<std::string>> texts = nameTagTexts();
    runFrames(state, scene, [&](int frame) {
        for (int i = 0; i < kStrings; ++i)
            naiveSetString(scene.node(), glyphs[i], texts[i][frame % 2]);
    });
}

void BM_RebuildAllStrings(benchmark::State& state) {
    HudScene scene(nameTags());
    const std::vector<std::vector<std::string>> texts = nameTagTexts();
    runFrames(state, scene, [&](int frame) {
        for (int i = 0; i < kStrings; ++i)
            scene.string(i)->setString(texts[i][frame % 2]);
    });
}

void BM_DamageNumbersNaive(benchmark::State& state) {
    HudScene scene({});
    const std::vector<int> lengths = nameTagsAndDamage();
    std::vector<std::vector<Sprite*>> glyphs(lengths.size());
    for (size_t i = 0; i < lengths.size(); ++i)
        naiveSetString(scene.node(), glyphs[i], text(static_cast<int>(i), 0, lengths[i]));
    const size_t tags = lengths.size() - kDamageNumbers;
    std::vector<std::vector<std::string>> texts(lengths.size());
    for (size_t i = tags; i < lengths.size(); ++i)
        texts[i] = twoTexts(static_cast<int>(i), kDamageGlyphs);
    const FrameCost cost = runFrames(state, scene, [&](int frame) {
        for (size_t i = tags; i < lengths.size(); ++i)
            naiveSetString(scene.node(), glyphs[i], texts[i][frame % 2]);
    });
    Goals::recordReference("naive_damage", cost.cpuSeconds);
}

void BM_DamageNumbers(benchmark::State& state) {
    HudScene scene(nameTagsAndDamage());
    const int tags = static_cast<int>(nameTagsAndDamage().size()) - kDamageNumbers;
    std::vector<std::vector<std::string>> texts(tags + kDamageNumbers);
    for (int i = tags; i < tags + kDamageNumbers; ++i)
        texts[i] = twoTexts(i, kDamageGlyphs);
    const FrameCost cost = runFrames(state, scene, [&](int frame) {
        for (int i = tags; i < tags + kDamageNumbers; ++i)
            scene.string(i)->setString(texts[i][frame % 2]);
    });
    Goals goals;
    goals.fasterThan(state, "naive_damage", cost.cpuSeconds, 8);
    goals.atMost("allocs/frame", cost.allocations, 0, "");
    goals.label(state);
}

void BM_MoveAllStrings(benchmark::State& state) {
    HudScene scene(nameTags());
    runFrames(state, scene, [&](int frame) {
        for (int i = 0; i < kStrings; ++i)
            scene.string(i)->setPosition(
                Vec2(static_cast<float>(frame % 50), static_cast<float>(i)));
    });
}

void BM_NothingChanges(benchmark::State& state) {
    HudScene scene(nameTags());
    runFrames(state, scene, [](int) {});
}

// Destroying a node with range(0) glyphs in strings of twenty: the node deletes its strings,
// each string takes its glyphs off the node. In CPU time, whatever else the machine runs.
void BM_DestroyNode(benchmark::State& state) {
    const int glyphs = static_cast<int>(state.range(0));
    double total = 0;
    for (auto _ : state) {
        auto* scene = new HudScene(std::vector<int>(glyphs / kGlyphs, kGlyphs));
        PoolManager::getInstance()->getCurrentPool()->clear();
        const double start = threadCpuSeconds();
        scene->destroyNode();
        const double elapsed = threadCpuSeconds() - start;
        // Freeing the scene's renderer is not the node's cost.
        delete scene;
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    state.SetComplexityN(glyphs);
    if (glyphs == kAllGlyphs) {
        Goals goals;
        goals.atMost("time", total * 1e3 / static_cast<double>(state.iterations()), 2, "ms");
        goals.label(state);
    }
}

} // namespace

// Each naive reference runs first: the workload after it is measured against it.
BENCHMARK(BM_RebuildAllStringsNaive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildAllStrings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DamageNumbersNaive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DamageNumbers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveAllStrings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NothingChanges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DestroyNode)
    ->Arg(kAllGlyphs / 4)
    ->Arg(kAllGlyphs / 2)
    ->Arg(kAllGlyphs)
    ->UseManualTime()
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
