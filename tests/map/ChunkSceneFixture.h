#pragma once

// A launched headless client with a 1136 x 640 view, a running scene holding the map node (its
// origin at the view's top-left corner, so that world (x, -y) shows at map pixel (x, y)) and the
// node to follow, a fresh chunk scene, and a fresh shared downloader fetching from a loopback
// server into the first search path, the writable folder's "mod_launcher/".
#include "HostHarness.h"
#include "LoopbackHttpServer.h"
#include "cocos2d.h"
#include "sceneManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

class ChunkSceneTest : public ::testing::Test {
protected:
    static constexpr int kViewWidth = 1136;
    static constexpr int kViewHeight = 640;
    // The download folder under the root.
    static const char* const kDownloaded;

    ChunkSceneTest();
    ~ChunkSceneTest() override;

    sceneManager& chunks() const { return *sceneManager::Inst(); }

    // A new shared downloader, fetching from the server into the download folder, where the file
    // layer looks first (as the game's scripts set it up).
    void replaceDownloader();
    // The server answers "<folder>/<i>.jpg" for i in [first, last] with the chunk's image.
    void serveChunks(const std::string& folder, uint64_t first, uint64_t last);
    // Places the file where downloads go; it is found without a request.
    void writeDownloaded(const std::string& relative, const std::string& content) const;
    std::string downloadFolder() const;

    // The node to follow at map pixel (x, y).
    void followAt(float x, float y) { follow->setPosition(cocos2d::Vec2(x, -y)); }

    // A frame: the scene's Tick, then the engine's frame (its queue, decodes, drawing).
    void frame(int count = 1);
    // Frames until the condition holds; false when the limit passes first.
    bool frameUntil(const std::function<bool()>& condition,
                    std::chrono::milliseconds limit = std::chrono::seconds(60));
    // At least one frame, then frames until the view's chunks are all shown (placed or failed).
    bool frameUntilSettled();

    // The shown chunk at (column, row), or null.
    const sceneManager::ChunkEntry* shownAt(uint16_t column, uint16_t row) const;
    // The texture cache's texture of a file, or null.
    static cocos2d::Texture2D* cachedTexture(const std::string& file);

    testsupport::HostHarness host;
    testsupport::LoopbackHttpServer server;
    cocos2d::Scene* scene = nullptr;
    cocos2d::Node* mapNode = nullptr;
    cocos2d::Node* follow = nullptr;
};
