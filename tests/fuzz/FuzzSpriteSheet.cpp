// The sprite-sheet property-list reader on any text: what it accepts keeps within its limits,
// and the sprite-frame cache takes the frames onto a small texture, hands them out, draws
// sprites of them and lets them go again.
#include "CCSpriteSheet.h"
#include "FuzzHost.h"
#include "cocos2d.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
using namespace cocos2d;

// NaN and infinity fail isfinite, and any other value passes only if its magnitude is at most
// kMaxSpriteSheetExtent.
bool within(float value) {
    return std::isfinite(value) && std::fabs(value) <= kMaxSpriteSheetExtent;
}

// Aborting makes the fuzzer record a broken rule as a crash.
void check(bool holds) {
    if (!holds)
        std::abort();
}

// Made on the first call and kept for the whole run: a 4 by 4 RGBA8888 texture from 64 zero bytes.
Texture2D* smallTexture() {
    static Texture2D* texture = [] {
        auto* made = new Texture2D();
        const unsigned char pixels[4 * 4 * 4] = {};
        made->initWithData(pixels, sizeof pixels, Texture2D::PixelFormat::RGBA8888, 4, 4,
                           Size(4, 4));
        return made;
    }();
    return texture;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testsupport::HostHarness& host = fuzzsupport::host();
    const char* text = reinterpret_cast<const char*>(data);
    SpriteSheet sheet;
    if (!parseSpriteSheet(text, size, sheet))
        return 0;
    // Only formats 0 to 3 may come out of an accepted sheet.
    check(sheet.format >= 0 && sheet.format <= 3);
    // Each frame counts once plus once per alias: a frame with 2 aliases adds 3 to the names held
    // against the limit.
    size_t names = 0;
    for (const SpriteSheetFrame& frame : sheet.frames)
        names += 1 + frame.aliases.size();
    check(names <= kMaxSpriteSheetFrames);
    for (const SpriteSheetFrame& frame : sheet.frames) {
        check(!frame.name.empty());
        check(frame.rect.size.width >= 0 && frame.rect.size.height >= 0);
        for (float value : {frame.rect.origin.x, frame.rect.origin.y, frame.rect.size.width,
                            frame.rect.size.height, frame.offset.x, frame.offset.y,
                            frame.originalSize.width, frame.originalSize.height})
            check(within(value));
    }

    // The file is written only for sheets the parser accepted, so the cache reads the same text
    // that was checked above.
    host.writeLauncherFile("sheets/fuzz.plist", std::string(text, size));
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    // What the parser accepted, the cache must accept as well.
    check(cache->addSpriteFramesWithTextureExt("sheets/fuzz.plist", smallTexture()));
    Renderer renderer;
    for (const SpriteSheetFrame& frame : sheet.frames) {
        SpriteFrame* found = cache->getSpriteFrameByName(frame.name, true);
        check(found != nullptr);
        Sprite* sprite = Sprite::createWithSpriteFrame(found);
        sprite->setFixArtifact(true);
        sprite->visit(&renderer, Mat4::IDENTITY, 0);
    }
    renderer.clearBatches();
    cache->removeSpriteFramesFromFile("sheets/fuzz.plist");
    // Once the file's frames are removed, no name from the sheet may still resolve.
    for (const SpriteSheetFrame& frame : sheet.frames)
        check(cache->getSpriteFrameByName(frame.name, true) == nullptr);
    // Draining the pool frees the sprites made for this input, so they do not pile up from input
    // to input.
    PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
