// 512 x 512 images through TextureCache::addImageAsync, timed from the request to the callback
// on the main thread (frames stepped as fast as they go). Reference in the same run: the same
// file decoded synchronously by Image.
//
// Then Image's decoders (libpng, libjpeg-turbo) on PNG and JPEG bytes in memory of 512 x 512 and
// 2048 x 2048, beside stb_image on the same bytes as the reference.
#include "HostHarness.h"
#include "Images.h"
#include "cocos2d.h"

#include <benchmark/benchmark.h>
#include <stb_image.h>

#include <map>
#include <string>
#include <utility>

namespace {
using namespace cocos2d;

// Gradients with some noise, so that neither format compresses to nothing.
testsupport::Pixels picture(int side = 512) {
    testsupport::Pixels pixels = testsupport::solidPixels(side, side, 0);
    uint32_t seed = 12345;
    const int scale = side / 256;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const auto noise = static_cast<uint8_t>(seed >> 28);
            pixels.set(x, y,
                       testsupport::rgba(static_cast<uint8_t>(x / scale + noise),
                                         static_cast<uint8_t>(y / scale + noise),
                                         static_cast<uint8_t>((x + y) / (2 * scale)), 255));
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

// The encoded picture of a side, PNG or JPEG, made once per process.
const std::string& encoded(int side, bool jpeg) {
    static std::map<std::pair<int, bool>, std::string> made;
    std::string& bytes = made[{side, jpeg}];
    if (bytes.empty())
        bytes = jpeg ? testsupport::encodeJpeg(picture(side), 90)
                     : testsupport::encodePng(picture(side));
    return bytes;
}

void BM_ImageDecode(benchmark::State& state, bool jpeg) {
    const std::string& bytes = encoded(static_cast<int>(state.range(0)), jpeg);
    for (auto _ : state) {
        Image image;
        if (!image.initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<ssize_t>(bytes.size())))
            state.SkipWithError("the picture does not decode");
        benchmark::DoNotOptimize(image.getData());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(0) * 4);
}
BENCHMARK_CAPTURE(BM_ImageDecode, png, false)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImageDecode, jpeg, true)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

// Reference: stb_image on the same bytes, into RGBA as well.
void BM_StbDecode(benchmark::State& state, bool jpeg) {
    const std::string& bytes = encoded(static_cast<int>(state.range(0)), jpeg);
    for (auto _ : state) {
        int width = 0, height = 0, channels = 0;
        stbi_uc* pixels =
            stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                  static_cast<int>(bytes.size()), &width, &height, &channels, 4);
        if (pixels == nullptr)
            state.SkipWithError("stb cannot decode the picture");
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(0) * 4);
}
BENCHMARK_CAPTURE(BM_StbDecode, png, false)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StbDecode, jpeg, true)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

} // namespace
