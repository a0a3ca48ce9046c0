/*
 * Gives each tile-scene test a fresh headless setup. The constructor resets the sprite-frame cache
 * and the shared downloader, points the file layer at the writable folder and then the game's
 * files, and runs a scene with five stacked root nodes. It then gives those nodes to a newly
 * initialised manager. Helpers write maps and PNG frames under the harness root, set atlas splits
 * and the window, and tick the loader until its tile queue is empty.
 */
#include "TileSceneTest.h"

#include "CCSpriteFrameCache.h"
#include "httpDownloader.h"

using namespace cocos2d;
using testsupport::TileAtlasWriter;

TileSceneTest::TileSceneTest() {
    SpriteFrameCache::destroyInstance();
    FileUtils* files = FileUtils::getInstance();
    files->setWritablePath(writable());
    // The writable folder is searched first, so a downloaded file wins over a game file of the
    // same name.
    files->setSearchPaths({writable(), assets()});
    // The shared downloader fetches into the writable folder of this test.
    httpDownloader::Destroy(httpDownloader::Inst());
    // Writing an empty file makes the assets folder exist before anything searches it.
    harness.root().write("assets/.keep", "");

    running = Scene::create();
    Director::getInstance()->runWithScene(running);
    // The order sets z: tiles 0, small tiles 1, objects 2, mini map 3 and debug 4, so each later
    // node draws above the earlier ones.
    Node** roots[] = {&tilesNode, &smallTilesNode, &objectsNode, &miniMapNode, &debugNode};
    int z = 0;
    for (Node** root : roots) {
        *root = Node::create();
        running->addChild(*root, z++);
    }
    scene = std::make_unique<tileSceneManager>();
    scene->Init();
    scene->SetRootNode(tilesNode, smallTilesNode, objectsNode, miniMapNode, debugNode);
    harness.stepFrame();
}

TileSceneTest::~TileSceneTest() {
    // The manager is released before the shared downloader and frame cache are reset.
    scene.reset();
    httpDownloader::Destroy(httpDownloader::Inst());
    SpriteFrameCache::destroyInstance();
}

void TileSceneTest::writeMap(const std::string& path, const testsupport::TileMapWriter& map) const {
    harness.root().write("assets/" + path, map.bytes());
}

void TileSceneTest::setSplits(int split) {
    for (int layer = 0; layer < kLayerCount; ++layer) {
        // Libraries 0 to 20 inclusive, 21 per layer, all with the same split.
        for (int library = 0; library <= 20; ++library)
            loader().SetAtlasSplit(layer, static_cast<uint8_t>(library), split);
    }
}

void TileSceneTest::cacheFrame(int layer, int library, int image, int width, int height) {
    // A texture of the frame's own colour.
    const std::string name = TileAtlasWriter::frameName(layer, library, image);
    // The texture is 96 x 128, but the frame takes only its top-left width x height, which is one
    // 48 x 32 cell by default.
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(harness.root().write(
        "assets/frames/" + name, testsupport::encodePng(testsupport::solidPixels(
                                     96, 128, TileAtlasWriter::colourOf(layer, library, image)))));
    SpriteFrameCache::getInstance()->addSpriteFrame(
        SpriteFrame::createWithTexture(texture, Rect(0, 0, width, height)), name);
}

void TileSceneTest::setWindow(float width, float height) {
    GLView* view = Director::getInstance()->getOpenGLView();
    view->setFrameSize(width, height);
    // The design size equals the frame size, so one design point is one pixel.
    view->setDesignResolutionSize(width, height, ResolutionPolicy::EXACT_FIT);
}

void TileSceneTest::loadMap(const std::string& name, const testsupport::TileMapWriter& map) {
    const std::string path = "maps/" + name + ".map";
    writeMap(path, map);
    scene->LoadMap(name, path, "");
    // A failed check ends only this helper and puts the map's name in the message.
    ASSERT_NE(scene->GetMapData2DPtr(), nullptr) << name;
}

void TileSceneTest::tick(int count) {
    for (int i = 0; i < count; ++i)
        loader().Tick();
}

void TileSceneTest::drainTiles() {
    ASSERT_TRUE(frameUntil([&] {
        tick();
        // Each frame ticks the loader once; frameUntil decides how many frames count as failure.
        return loader().GetQueuedTileCount() == 0;
    }));
}
