// The tile scene over any map file: the loader reads it, the view streams around positions
// that the input chooses, every layer of the cells near the edges and of door cells loads and
// is placed from cached frames, and doors and gates switch.
#include "FuzzHost.h"
#include "TileAtlasWriter.h"
#include "cocos2d.h"
#include "tileSceneLoader.h"
#include "tileSceneManager.h"

#include <cstdint>
#include <string>

using namespace cocos2d;

namespace {

// Reserved header bytes, which the reader never takes for data, choose positions.
int reservedWord(const uint8_t* data, size_t size, size_t offset) {
    return offset + 1 < size ? data[offset] | data[offset + 1] << 8 : 0;
}

// Frames of images 0 to 15 of library 1 on every layer: cell, flat and standing sizes.
void cacheFrames() {
    auto* texture = new Texture2D();
    const std::string pixels(96 * 128 * 4, '\xff');
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                          Texture2D::PixelFormat::RGBA8888, 96, 128, Size(96, 128));
    for (int layer = 0; layer < 3; ++layer) {
        for (int image = 0; image < 16; ++image) {
            const Size size = image % 3 == 0   ? Size(48, 32)
                              : image % 3 == 1 ? Size(96, 64)
                                               : Size(48, 96);
            SpriteFrameCache::getInstance()->addSpriteFrame(
                SpriteFrame::createWithTexture(texture, Rect(Vec2::ZERO, size)),
                testsupport::TileAtlasWriter::frameName(layer, 1, image));
        }
    }
    texture->release();
}

struct FuzzScene {
    FuzzScene() {
        fuzzsupport::host();
        Director::getInstance()->getOpenGLView()->setDesignResolutionSize(
            288, 192, ResolutionPolicy::EXACT_FIT);
        // The director holds the scene, and lets it go when the harness ends.
        cocos2d::Scene* running = cocos2d::Scene::create();
        Director::getInstance()->runWithScene(running);
        Node* nodes[5];
        for (Node*& node : nodes) {
            node = Node::create();
            running->addChild(node);
        }
        manager.Init();
        manager.SetRootNode(nodes[0], nodes[1], nodes[2], nodes[3], nodes[4]);
        cacheFrames();
    }
    tileSceneManager manager;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzScene scene;
    tileSceneManager& manager = scene.manager;
    testsupport::HostHarness& host = fuzzsupport::host();
    host.writeLauncherFile("maps/fuzz.map", std::string(reinterpret_cast<const char*>(data), size));
    manager.UnloadAll();
    tileSceneLoader& loader = *manager.GetLoader();
    // Atlases are never loaded here, so their records would pile up from input to input.
    loader.reset();
    // No atlas loads or downloads: only cached frames are drawn.
    loader.SetLoadParam(0, 100000);
    // Libraries past these have no split, which the loader refuses with a warning.
    for (int layer = 0; layer < 3; ++layer) {
        for (int library = 0; library < 32; ++library)
            loader.SetAtlasSplit(layer, static_cast<uint8_t>(library), 1 + library % 7);
    }
    manager.LoadMap("fuzz", "maps/fuzz.map", "");
    if (manager.GetMapData2DPtr() == nullptr)
        return 0;
    const int cols = manager.GetMapWidthInPixel() / 48;
    const int rows = manager.GetMapHeightInPixel() / 32;
    manager.SetFrameAnimOffset(0, static_cast<uint16_t>(reservedWord(data, size, 12)), 3, -5);
    for (size_t offset : {4, 8}) {
        const Vec2 position(
            static_cast<float>(reservedWord(data, size, offset) % (cols * 48 + 96)),
            -static_cast<float>(reservedWord(data, size, offset + 2) % (rows * 32 + 64)));
        manager.followPlayer(position);
        loader.Tick();
    }
    for (int x : {-1, 0, 1, cols - 1, cols}) {
        for (int y : {-1, 0, 1, rows - 1, rows}) {
            for (int layer = 0; layer < 3; ++layer)
                manager.LoadOneTile(layer, x, y);
        }
    }
    for (int y = 0; y < rows && y < 24; ++y) {
        for (int x = 0; x < cols && x < 24; ++x) {
            if (manager.canOpenDoor(x, y))
                manager.openDoor(x, y);
            else if (manager.GetDoorInfo(x, y).number != 0)
                manager.closeDoor(x, y);
        }
    }
    manager.changeGateState(2, 2, (size & 1) != 0);
    manager.MarkCanWalk(cols - 1, rows - 1, (size & 2) != 0);
    loader.Tick();
    host.stepFrame();
    manager.reloadAllTile();
    manager.followPlayer(Vec2(0, 0));
    loader.Tick();
    return 0;
}
