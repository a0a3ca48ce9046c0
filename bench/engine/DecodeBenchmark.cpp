// 512 x 512 images through TextureCache::addImageAsync, timed from the request to the callback
// on the main thread (frames stepped as fast as they go). Reference in the same run: the same
// file decoded synchronously by Image.
#include "HostHarness.h"
#include "Images.h"
#include "cocos2d.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {
using namespace cocos2d;

// Gradients with some noise, so that neither format compresses to nothing.
testsupport::Pixels picture() {
    testsupport::Pixels pixels = testsupport::solidPixels(512, 512, 0);
    uint32_t seed = 12345;
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const auto noise = static_cast<uint8_t>(seed >> 28);
            pixels.set(x, y,
                       testsupport::rgba(static_cast<uint8_t>(x / 2 + noise),
                                         static_cast<uint8_t>(y / 2 + noise),
                                         static_cast<uint8_t>((x + y) / 4), 255));
        }
    }
    return pixels;
}

class DecodeFixture {
public:
    DecodeFixture() {
        Director* director = Director::getInstance();
        director->reset();
        director->setOpenGLView(GLViewImpl::createHeadless("bench"));
        FileUtils::getInstance()->setDefaultResourceRootPath(_root.path());
        FileUtils::getInstance()->setSearchPaths({""});
        const testsupport::Pixels pixels = picture();
        _root.write("picture.png", testsupport::encodePng(pixels));
        _root.write("picture.jpg", testsupport::encodeJpeg(pixels, 90));
        // The GL context is made before the clock runs.
        Texture2D warmUp;
        const unsigned char white[4] = {255, 255, 255, 255};
        warmUp.initWithData(white, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1));
    }
    ~DecodeFixture() { Director::getInstance()->reset(); }

private:
    testsupport::TempDir _root;
};

void BM_AddImageAsync(benchmark::State& state, const char* file) {
    DecodeFixture fixture;
    Director* director = Director::getInstance();
    TextureCache* cache = director->getTextureCache();
    for (auto _ : state) {
        bool done = false;
        cache->addImageAsync(file, [&done](Texture2D* texture) {
            done = texture != nullptr;
            benchmark::DoNotOptimize(texture);
        });
        while (!done)
            director->mainLoop(0.0f);
        state.PauseTiming();
        cache->removeAllTextures();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_AddImageAsync, png, "picture.png")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_AddImageAsync, jpeg, "picture.jpg")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Reference: the decode alone, on the calling thread.
void BM_DecodeOnly(benchmark::State& state, const char* file) {
    DecodeFixture fixture;
    for (auto _ : state) {
        Image image;
        benchmark::DoNotOptimize(image.initWithImageFile(file));
    }
}
BENCHMARK_CAPTURE(BM_DecodeOnly, png, "picture.png")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DecodeOnly, jpeg, "picture.jpg")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
