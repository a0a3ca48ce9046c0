#pragma once

// A tile scene of its own on a headless client: root nodes in a running scene, the game's files
// under "assets/", downloads and the writable folder under "cache/", the settable clock and
// captured log lines. The shared downloader, sprite frames and file layer start afresh.
#include "FrameWait.h"
#include "HostHarness.h"
#include "TileAtlasWriter.h"
#include "TileMapWriter.h"
#include "cocos2d.h"
#include "tileSceneLoader.h"
#include "tileSceneManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class TileSceneTest : public ::testing::Test {
protected:
    TileSceneTest();
    ~TileSceneTest() override;

    // The game's own files (outside the writable folder) and the writable folder.
    std::string assets() const { return harness.root().path() + "assets/"; }
    std::string writable() const { return harness.root().path() + "cache/"; }

    // A map file under the game's files.
    void writeMap(const std::string& path, const testsupport::TileMapWriter& map) const;
    // Loads a map of the given cells and the splits of every library used, ready to follow.
    void loadMap(const std::string& name, const testsupport::TileMapWriter& map);
    // Every atlas of one split for libraries 0 to 20 on every layer.
    void setSplits(int split);
    // A frame of the image put straight into the cache, as a loaded atlas leaves it.
    void cacheFrame(int layer, int library, int image, int width = 48, int height = 32);
    // The window (and design) size the view works with.
    void setWindow(float width, float height);

    tileSceneLoader& loader() { return *scene->GetLoader(); }
    void tick(int count = 1);
    // Steps frames until done holds (asynchronous loads and downloads complete on frames).
    template <class Done> bool frameUntil(Done done) {
        return testsupport::stepFramesUntil(harness, done);
    }
    // Ticks (with frames between) until no tile waits in the loader's queue.
    void drainTiles();

    // The tile of a cell, or null.
    Tile* tileAt(int layer, int x, int y) const { return scene->FindTile(layer, GenTileIdx(x, y)); }

    testsupport::HostHarness harness;
    std::unique_ptr<tileSceneManager> scene;
    cocos2d::Scene* running = nullptr;
    cocos2d::Node* tilesNode = nullptr;
    cocos2d::Node* smallTilesNode = nullptr;
    cocos2d::Node* objectsNode = nullptr;
    cocos2d::Node* miniMapNode = nullptr;
    cocos2d::Node* debugNode = nullptr;
};
