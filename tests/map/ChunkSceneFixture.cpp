/*
 * Builds the fixture the header declares: launches the host, sizes the view, starts a scene
 * holding the map node and the followed node, and swaps in fresh chunk-scene and downloader
 * singletons, which the destructor destroys again so no test sees another's. Each frame runs the
 * chunk scene's Tick on the followed node before the engine's frame, and the waiting helpers
 * repeat frames against a wall-clock limit.
 */
#include "ChunkSceneFixture.h"

#include "ChunkMaps.h"
#include "httpDownloader.h"

#include <thread>

using namespace cocos2d;

const char* const ChunkSceneTest::kDownloaded = "cache/mod_launcher/";

ChunkSceneTest::ChunkSceneTest() {
    // An empty main script lets launch finish with no game code running.
    host.writeLauncherFile("scripts/main.lua", "");
    host.launch();
    GLView* view = Director::getInstance()->getOpenGLView();
    view->setFrameSize(kViewWidth, kViewHeight);
    // Design size equal to frame size under EXACT_FIT gives one design unit per pixel.
    view->setDesignResolutionSize(kViewWidth, kViewHeight, ResolutionPolicy::EXACT_FIT);
    scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    mapNode = Node::create();
    // Raised by the view height so the map's origin sits at the view's top-left corner.
    mapNode->setPosition(Vec2(0, kViewHeight));
    scene->addChild(mapNode);
    follow = Node::create();
    scene->addChild(follow);

    // Made before the downloader is pointed at it.
    FileUtils::getInstance()->createDirectory(downloadFolder());
    replaceDownloader();
    sceneManager::DestroyInst();
}

ChunkSceneTest::~ChunkSceneTest() {
    sceneManager::DestroyInst();
    httpDownloader::Destroy(httpDownloader::Inst());
}

void ChunkSceneTest::replaceDownloader() {
    // Destroying the shared instance makes the next Inst() build a new one with fresh settings.
    httpDownloader::Destroy(httpDownloader::Inst());
    httpDownloader::Inst()->SetDownloadURL(server.root());
    httpDownloader::Inst()->SetDownloadDir(downloadFolder());
}

void ChunkSceneTest::serveChunks(const std::string& folder, uint64_t first, uint64_t last) {
    for (uint64_t index = first; index <= last; ++index)
        server.serve("/" + folder + "/" + std::to_string(index) + ".jpg",
                     testsupport::chunkJpeg(index));
}

void ChunkSceneTest::writeDownloaded(const std::string& relative,
                                     const std::string& content) const {
    host.root().write(kDownloaded + relative, content);
}

std::string ChunkSceneTest::downloadFolder() const {
    return host.root().path() + kDownloaded;
}

void ChunkSceneTest::frame(int count) {
    for (int i = 0; i < count; ++i) {
        chunks().Tick(follow);
        host.stepFrame();
    }
}

bool ChunkSceneTest::frameUntil(const std::function<bool()>& condition,
                                std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        // The deadline is checked only after the condition fails, so a condition already met
        // returns true.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        frame();
        // The 1 ms pause gives download threads time between frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool ChunkSceneTest::frameUntilSettled() {
    // The first frame lets Tick queue the view's chunks before the queue's emptiness is read.
    frame();
    return frameUntil([this] {
        return chunks().GetQueuedChunks().empty() && !chunks().GetShownChunks().empty();
    });
}

const sceneManager::ChunkEntry* ChunkSceneTest::shownAt(uint16_t column, uint16_t row) const {
    for (const sceneManager::ChunkEntry& entry : chunks().GetShownChunks()) {
        if (entry.column == column && entry.row == row)
            return &entry;
    }
    return nullptr;
}

Texture2D* ChunkSceneTest::cachedTexture(const std::string& file) {
    return Director::getInstance()->getTextureCache()->getTextureForKey(file);
}
