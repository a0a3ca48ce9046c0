/*
 * Drives AssetsManagerEx end to end against a loopback HTTP server and a storage folder under the
 * harness's root. The fixture serves version 2's manifests and files, bundles version 1's manifest
 * and seeds storage with its files. make() builds an updater with a listener that records every
 * event as a Seen; destroy() removes that listener and releases the updater. Each test calls
 * checkUpdate or update, steps frames until an event code appears, then checks the events, the
 * requests the server saw, and the files left in storage and in the temporary folder. Later tests
 * cover path checks, archives, size bounds and taking back a move into storage that was cut short.
 */
#include "FrameWait.h"
#include "HostHarness.h"
#include "LoopbackHttpServer.h"
#include "StorageTransaction.h"
#include "UpdatePackage.h"
#include "cocos-ext.h"
#include "cocos2d.h"
#include "network/CCDownloader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace cocos2d;
using namespace cocos2d::extension;
using Code = EventAssetsManagerEx::EventCode;
using State = AssetsManagerEx::State;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;
using testsupport::LoopbackHttpServer;
using testsupport::UpdatePackage;

namespace {

// curleCode is compared as the event reports it: 404 for a missing file here, and 0 for archive
// failures.
struct Seen {
    Code code;
    std::string assetId;
    std::string message;
    int curleCode;
};

// Version 1 is installed: its manifest is bundled and storage holds its a.txt; version 2 changes
// a.txt, keeps b.txt, deletes c.txt and adds d/e.txt.
class AssetsManagerExTest : public testing::Test {
protected:
    // Storage starts with a.txt and c.txt only. b.txt is the same in both versions, so it is never
    // fetched.
    AssetsManagerExTest() {
        installed.file("a.txt", "old a").file("b.txt", "same b").file("c.txt", "old c");
        next.file("a.txt", "new a").file("b.txt", "same b").file("d/e.txt", "new e");
        // Only version 2 is served; version 1 reaches the updater as the bundled manifest, which
        // carries the server's URLs.
        next.serveOn(server);
        installed.urls(server.root() + "pkg/", server.root() + "project.manifest",
                       server.root() + "version.manifest");
        host.root().write("bundle/project.manifest", installed.manifest());
        host.root().write("update/a.txt", "old a");
        host.root().write("update/c.txt", "old c");
    }

    // Releases any updater a test left, so its listener never outlives the events vector.
    ~AssetsManagerExTest() override { destroy(); }

    // Each call overwrites manager and listener without releasing the old ones, so a test must
    // call destroy() before making another. The suffix names the temporary folder beside storage
    // ("_temp" gives update_temp); false for setSearchPaths leaves the file layer's search paths
    // alone.
    AssetsManagerEx* make(const std::string& tempSuffix = "_temp", bool setSearchPaths = true) {
        manager = new AssetsManagerEx(host.root().path() + "bundle/project.manifest", storage(),
                                      setSearchPaths, "project.manifest.temp", tempSuffix);
        // Events arrive through the dispatcher as frames run; fixed priority 1 lets the listener
        // work without a node.
        listener = EventListenerAssetsManagerEx::create(manager, [this](EventAssetsManagerEx* e) {
            events.push_back(
                {e->getEventCode(), e->getAssetId(), e->getMessage(), e->getCURLECode()});
        });
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener,
                                                                                         1);
        return manager;
    }

    void destroy() {
        if (manager == nullptr)
            return;
        Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        manager->release();
        manager = nullptr;
    }

    // Ends in a slash, the same form the updater puts at the front of the search paths.
    std::string storage() const { return host.root().path() + "update/"; }

    bool seen(Code code) const {
        return std::any_of(events.begin(), events.end(),
                           [code](const Seen& e) { return e.code == code; });
    }

    // The million-deep manifest takes long under the sanitizers on a loaded machine.
    bool stepUntil(Code code) {
        // A 60-second limit; callers assert on the result, so a code never seen fails the test.
        return testsupport::stepFramesUntil(
            host, [&] { return seen(code); }, std::chrono::seconds(60));
    }

    Seen find(Code code, const std::string& assetId) const {
        for (const Seen& e : events) {
            if (e.code == code && e.assetId == assetId)
                return e;
        }
        return {};
    }

    std::vector<Code> codes() const {
        std::vector<Code> list;
        for (const Seen& e : events)
            list.push_back(e.code);
        return list;
    }

    std::vector<std::string> assetsWith(Code code) const {
        std::vector<std::string> list;
        for (const Seen& e : events) {
            if (e.code == code)
                list.push_back(e.assetId);
        }
        return list;
    }

    // Keeps only requests under /pkg/, the package folder set in the constructor, so manifest
    // requests are left out.
    std::vector<std::string> packageRequests() const {
        std::vector<std::string> list;
        for (const std::string& target : server.requests()) {
            if (target.rfind("/pkg/", 0) == 0)
                list.push_back(target);
        }
        return list;
    }

    testsupport::HostHarness host;
    LoopbackHttpServer server;
    UpdatePackage installed{"1.0"};
    UpdatePackage next{"2.0"};
    AssetsManagerEx* manager = nullptr;
    EventListenerAssetsManagerEx* listener = nullptr;
    std::vector<Seen> events;
};

// The version manifest is fetched first, then the project manifest. 10 bytes is "new a" plus "new
// e", the two files that differ.
TEST_F(AssetsManagerExTest, CheckFindsTheNewVersionAndTheBytesToDownload) {
    make()->checkUpdate();
    EXPECT_THAT(events, IsEmpty()) << "events wait for the frame loop";
    ASSERT_TRUE(stepUntil(Code::NEW_VERSION_FOUND));
    EXPECT_EQ(manager->getState(), State::NEED_UPDATE);
    EXPECT_EQ(manager->getTotalDiffFileSize(), 10.0) << "\"new a\" and \"new e\"";
    EXPECT_THAT(server.requests(), ElementsAre("/version.manifest", "/project.manifest"));
    // A check alone changes nothing in storage.
    EXPECT_EQ(host.root().read("update/a.txt"), "old a");
}

TEST_F(AssetsManagerExTest, UpdateFetchesExactlyTheChangedFilesAndMovesThemIntoStorage) {
    // The resource version is appended to every URL, manifests and files alike.
    make()->setResourceVer("?v=7");
    manager->update();
    ASSERT_TRUE(stepUntil(Code::UPDATE_FINISHED));

    EXPECT_THAT(server.requests(),
                UnorderedElementsAre("/version.manifest?v=7", "/project.manifest?v=7",
                                     "/pkg/a.txt?v=7", "/pkg/d/e.txt?v=7"));
    // Only two files download, since b.txt is unchanged and c.txt is deleted.
    EXPECT_THAT(assetsWith(Code::ASSET_UPDATED), UnorderedElementsAre("a.txt", "d/e.txt"));
    EXPECT_EQ(codes().back(), Code::UPDATE_FINISHED);
    EXPECT_EQ(manager->getState(), State::UP_TO_DATE);
    EXPECT_EQ(host.root().read("update/a.txt"), "new a");
    EXPECT_EQ(host.root().read("update/d/e.txt"), "new e");
    EXPECT_FALSE(host.root().exists("update/c.txt")) << "deleted by the new version";
    EXPECT_EQ(host.root().read("update/project.manifest"), next.manifest());
    EXPECT_FALSE(host.root().exists("update/project.manifest.tmp"));
    EXPECT_FALSE(host.root().exists("update_temp"));
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "2.0");
    // With setSearchPaths true, storage leads the search paths.
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths().front(), storage());

    // A second updater starts from the stored manifest.
    destroy();
    events.clear();
    make()->checkUpdate();
    ASSERT_TRUE(stepUntil(Code::ALREADY_UP_TO_DATE));
}

// A game that keeps storage before its shipped files itself: what the file layer resolved before
// the update does not stand for what storage holds after it.
TEST_F(AssetsManagerExTest, FilesLookedUpBeforeTheUpdateAreFoundAnewAfterIt) {
    host.root().write("shipped/c.txt", "shipped c");
    host.root().write("shipped/d/e.txt", "shipped e");
    FileUtils* files = FileUtils::getInstance();
    // Storage comes before the shipped files, and the two lookups happen before the update changes
    // what storage holds.
    files->setSearchPaths({storage(), host.root().path() + "shipped/"});
    EXPECT_EQ(files->getStringFromFile("c.txt"), "old c");
    EXPECT_EQ(files->getStringFromFile("d/e.txt"), "shipped e");

    // false keeps the test's own search paths in place.
    make("_temp", false)->update();
    ASSERT_TRUE(stepUntil(Code::UPDATE_FINISHED));
    EXPECT_EQ(files->getStringFromFile("c.txt"), "shipped c") << "deleted from storage";
    EXPECT_EQ(files->getStringFromFile("d/e.txt"), "new e") << "new in storage";
}

TEST_F(AssetsManagerExTest, ManualModeWaitsAfterTheCheckUntilStartedByHand) {
    make()->setManualUpdate(true);
    manager->update();
    ASSERT_TRUE(stepUntil(Code::NEW_VERSION_FOUND));
    // A tenth of a second of frames without a package request shows the updater idle in
    // NEED_UPDATE.
    testsupport::stepFramesFor(host, std::chrono::milliseconds(100));
    EXPECT_EQ(manager->getState(), State::NEED_UPDATE);
    EXPECT_THAT(packageRequests(), IsEmpty());

    manager->startUpdateManually();
    ASSERT_TRUE(stepUntil(Code::UPDATE_FINISHED));
    EXPECT_EQ(host.root().read("update/a.txt"), "new a");
}

TEST_F(AssetsManagerExTest, FailedFilesKeepTheOldOnesFailTheUpdateAndAreRetried) {
    // a.txt served with the wrong content fails its MD5 check, and d/e.txt answers 404.
    server.serve("/pkg/a.txt", "bad a");
    server.remove("/pkg/d/e.txt");

    make()->update();
    ASSERT_TRUE(stepUntil(Code::UPDATE_FAILED));
    EXPECT_FALSE(seen(Code::UPDATE_FINISHED));
    ASSERT_THAT(assetsWith(Code::ERROR_UPDATING), UnorderedElementsAre("a.txt", "d/e.txt"));
    EXPECT_EQ(find(Code::ERROR_UPDATING, "d/e.txt").curleCode, 404);
    EXPECT_EQ(find(Code::ERROR_UPDATING, "a.txt").message, "MD5 mismatch");
    EXPECT_EQ(manager->getState(), State::FAIL_TO_UPDATE);
    EXPECT_EQ(host.root().read("update/a.txt"), "old a");
    EXPECT_FALSE(host.root().exists("update/d/e.txt"));
    EXPECT_EQ(host.root().read("update/c.txt"), "old c");
    // No manifest is written into storage while any file has failed.
    EXPECT_FALSE(host.root().exists("update/project.manifest"));

    // With version 2 served again, the retry fetches only the two failed files, so each shows up
    // twice over the two runs.
    next.serveOn(server);
    events.clear();
    manager->downloadFailedAssets();
    ASSERT_TRUE(stepUntil(Code::UPDATE_FINISHED));
    EXPECT_EQ(host.root().read("update/a.txt"), "new a");
    EXPECT_EQ(host.root().read("update/d/e.txt"), "new e");
    EXPECT_THAT(packageRequests(),
                UnorderedElementsAre("/pkg/a.txt", "/pkg/d/e.txt", "/pkg/a.txt", "/pkg/d/e.txt"));
}

TEST_F(AssetsManagerExTest, InterruptCancelsTheUpdateKeepsStorageAndReportsFailure) {
    // d/e.txt is held back 30 seconds, far past the point where the test interrupts.
    server.serveAfter("/pkg/d/e.txt", "new e", std::chrono::seconds(30));
    const auto installedFiles = host.root().tree("update");
    make()->update();
    ASSERT_TRUE(stepUntil(Code::ASSET_UPDATED)) << "a.txt arrives, d/e.txt hangs";
    EXPECT_FALSE(host.root().exists("update_temp/d")) << "no folder before a file needs one";
    manager->setInterruptFlag(true);
    EXPECT_TRUE(manager->isInterrupted());
    EXPECT_FALSE(seen(Code::UPDATE_FAILED)) << "not inside the call";
    ASSERT_TRUE(stepUntil(Code::UPDATE_FAILED));
    EXPECT_EQ(manager->getState(), State::FAIL_TO_UPDATE);
    // Storage matches the earlier snapshot even though a.txt had already downloaded.
    EXPECT_EQ(host.root().tree("update"), installedFiles);
    EXPECT_FALSE(host.root().exists("update_temp"));

    events.clear();
    // While the interrupt flag is set, a retry fails with UPDATE_FAILED as its only event.
    manager->downloadFailedAssets();
    ASSERT_TRUE(stepUntil(Code::UPDATE_FAILED)) << "refused while interrupted";
    EXPECT_THAT(codes(), ElementsAre(Code::UPDATE_FAILED));

    server.serve("/pkg/d/e.txt", "new e");
    manager->setInterruptFlag(false);
    events.clear();
    // After the flag is cleared, the retry downloads both files again, a.txt included.
    manager->downloadFailedAssets();
    ASSERT_TRUE(stepUntil(Code::UPDATE_FINISHED));
    EXPECT_THAT(assetsWith(Code::ASSET_UPDATED), UnorderedElementsAre("a.txt", "d/e.txt"))
        << "a failed update keeps nothing";
    EXPECT_EQ(host.root().read("update/a.txt"), "new a");
}

TEST_F(AssetsManagerExTest, AnUpdaterReleasedMidUpdateCancelsAndReportsNothing) {
    // 300 ms keeps d/e.txt in flight at release; the 500 ms of frames below lets its response
    // arrive after that.
    server.serveAfter("/pkg/d/e.txt", "new e", std::chrono::milliseconds(300));
    make()->update();
    // Four requests: both manifests and both files, so every download has started.
    ASSERT_TRUE(testsupport::stepFramesUntil(host, [&] { return server.requests().size() >= 4; }));
    const size_t before = events.size();
    // A second update() while one runs, then release: no event may be recorded after this, and
    // storage stays as installed.
    manager->update();
    destroy();
    testsupport::stepFramesFor(host, std::chrono::milliseconds(500));
    EXPECT_EQ(events.size(), before);
    EXPECT_EQ(host.root().read("update/a.txt"), "old a");
    EXPECT_FALSE(host.root().exists("update/d/e.txt"));
    // The temporary folder may go some frames later, so the test waits for that.
    EXPECT_TRUE(
        testsupport::stepFramesUntil(host, [&] { return !host.root().exists("update_temp"); }));
}

TEST_F(AssetsManagerExTest, FileKeysThatLeaveStorageFailTheUpdateAndWriteNothing) {
    const std::string outside = host.root().path() + "out.txt";
    // Keys: an absolute path, a parent step, steps that climb past a folder, backslashes, a key
    // with an embedded NUL (12 bytes, so the string keeps what follows it), and a drive letter.
    // Each must fail with no package request.
    for (const std::string& key : {outside, std::string("../out.txt"),
                                   std::string("d/../../out.txt"), std::string("d\\..\\out.txt"),
                                   std::string("out.txt\0.png", 12), std::string("C:/out.txt")}) {
        SCOPED_TRACE(key);
        UpdatePackage bad("3.0");
        bad.file(key, "evil").serveOn(server);
        // The bundle is rewritten each round, so every updater starts from version 1.
        host.root().write("bundle/project.manifest", installed.manifest());
        events.clear();
        make()->update();
        ASSERT_TRUE(stepUntil(Code::UPDATE_FAILED));
        EXPECT_THAT(assetsWith(Code::ERROR_UPDATING), ElementsAre(key));
        EXPECT_FALSE(seen(Code::UPDATE_FINISHED));
        EXPECT_FALSE(std::filesystem::exists(outside));
        EXPECT_EQ(host.root().read("update/c.txt"), "old c") << "nothing deleted";
        EXPECT_THAT(packageRequests(), IsEmpty());
        destroy();
    }
}

TEST_F(AssetsManagerExTest, ZipArchivesUnpackBesideTheirKeyAndUnsafeEntriesFail) {
    UpdatePackage zipped("2.0");
    // Archive keys res/pack.zip and res/zeros.zip unpack into res/ beside themselves; "empty/" is
    // a folder entry.
    zipped.file("a.txt", "old a")
        .file("b.txt", "same b")
        .zip("res/pack.zip", {{"img/x.png", "x"}, {"y.txt", "y"}, {"empty/", ""}})
        .archive("res/zeros.zip", testsupport::zipOfZeros("zeros.bin", 512 << 10))
        .serveOn(server);
    make()->update();
    ASSERT_TRUE(stepUntil(Code::UPDATE_FINISHED));
    EXPECT_EQ(host.root().read("update/res/img/x.png"), "x");
    EXPECT_EQ(host.root().read("update/res/y.txt"), "y");
    EXPECT_TRUE(std::filesystem::is_directory(storage() + "res/empty"));
    // Set against the 16 MiB of zeros in the bounds test, which fails; this smaller archive must
    // pass.
    EXPECT_EQ(host.root().read("update/res/zeros.bin"), std::string(512 << 10, '\0'))
        << "packed far more than a hundred to one, but small";
    EXPECT_FALSE(host.root().exists("update/res/pack.zip"));
    destroy();

    // Parent steps, an absolute path, and a backslash inside a name, each placed after fine.txt.
    for (const char* entry : {"../../escaped.txt", "/tmp/escaped.txt", "a\\b.txt"}) {
        SCOPED_TRACE(entry);
        UpdatePackage evil("3.0");
        evil.file("a.txt", "old a")
            .file("b.txt", "same b")
            .zip("res/evil.zip", {{"fine.txt", "fine"}, {entry, "evil"}})
            .serveOn(server);
        events.clear();
        make()->update();
        ASSERT_TRUE(stepUntil(Code::UPDATE_FAILED));
        EXPECT_THAT(assetsWith(Code::ERROR_DECOMPRESS), ElementsAre("res/evil.zip"));
        EXPECT_FALSE(host.root().exists("escaped.txt"));
        EXPECT_FALSE(host.root().exists("update/res/fine.txt"));
        EXPECT_FALSE(host.root().exists("update_temp")) << "checked before writing";
        // The stored manifest is still version 2, from the successful round above.
        EXPECT_EQ(manager->getLocalManifest()->getVersion(), "2.0");
        destroy();
    }
}

TEST_F(AssetsManagerExTest, ATemporaryFolderThatIsOrHoldsStorageIsRefused) {
    // An empty suffix makes the temporary folder storage itself, while /.. and /../.. make it a
    // folder that holds storage. Each must fail before any request.
    for (const char* suffix : {"", "/..", "/../.."}) {
        SCOPED_TRACE(suffix);
        events.clear();
        make(suffix)->update();
        ASSERT_TRUE(stepUntil(Code::UPDATE_FAILED));
        EXPECT_THAT(server.requests(), IsEmpty());
        EXPECT_EQ(host.root().read("update/a.txt"), "old a");
        EXPECT_EQ(host.root().read("bundle/project.manifest"), installed.manifest());
        destroy();
    }
}

TEST_F(AssetsManagerExTest, CheckOutcomesAreReportedFromTheFrameLoop) {
    UpdatePackage crowded("3.0");
    // One listing more than kMaxAssets allows.
    for (size_t i = 0; i <= Manifest::kMaxAssets; ++i)
        crowded.listing("f/" + std::to_string(i), {"0123456789abcdef0123456789abcdef", 1, false});
    struct Case {
        const char* name;
        std::function<void()> arrange;
        Code expected;
        std::string message;
    };
    // Every case starts from version 2 served and version 1 bundled, then arrange changes one
    // thing.
    const Case cases[] = {
        {"no local manifest",
         [&] { std::filesystem::remove(host.root().path() + "bundle/project.manifest"); },
         Code::ERROR_NO_LOCAL_MANIFEST, ""},
        {"same version file",
         [&] { server.serve("/version.manifest", installed.versionManifest()); },
         Code::ALREADY_UP_TO_DATE, ""},
        {"same manifest version",
         [&] {
             // With no version manifest served, the project manifest alone decides, and its
             // version matches.
             server.remove("/version.manifest");
             server.serve("/project.manifest", installed.manifest());
         },
         Code::ALREADY_UP_TO_DATE, ""},
        {"manifest missing", [&] { server.remove("/project.manifest"); },
         Code::ERROR_DOWNLOAD_MANIFEST, "HTTP status 404"},
        {"manifest broken", [&] { server.serve("/project.manifest", "{\"assets\": "); },
         Code::ERROR_PARSE_MANIFEST, "the remote manifest does not parse: not a JSON object"},
        {"manifest nested a million deep",
         [&] { server.serve("/project.manifest", "{\"assets\": " + std::string(1000000, '[')); },
         Code::ERROR_PARSE_MANIFEST, "the remote manifest does not parse: not a JSON object"},
        {"manifest beyond its bound",
         [&] {
             // A body one byte larger than kMaxManifestBytes; the message names the bound.
             server.serveEndless("/project.manifest", AssetsManagerEx::kMaxManifestBytes + 1, 0,
                                 std::chrono::milliseconds(100));
         },
         Code::ERROR_DOWNLOAD_MANIFEST,
         "file larger than " + std::to_string(AssetsManagerEx::kMaxManifestBytes) + " bytes"},
        {"manifest listing too many files",
         [&] { server.serve("/project.manifest", crowded.manifest()); }, Code::ERROR_PARSE_MANIFEST,
         "the remote manifest does not parse: more than " + std::to_string(Manifest::kMaxAssets) +
             " assets"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        next.serveOn(server);
        host.root().write("bundle/project.manifest", installed.manifest());
        c.arrange();
        events.clear();
        make()->checkUpdate();
        EXPECT_THAT(events, IsEmpty());
        ASSERT_TRUE(stepUntil(c.expected));
        // Exactly one event, the expected one, and no package request or temporary folder after
        // it.
        EXPECT_THAT(codes(), ElementsAre(c.expected));
        EXPECT_EQ(events.back().message, c.message);
        EXPECT_THAT(packageRequests(), IsEmpty());
        EXPECT_FALSE(host.root().exists("update_temp"));
        destroy();
    }
}

// A version whose archive passes its MD5 check but holds a damaged entry, between two changed
// files: when the update fails, storage is what was installed, byte for byte.
TEST_F(AssetsManagerExTest, AFailedUpdateLeavesStorageAsInstalled) {
    // The damaged entry is the archive's second, index 1. The archive passes its MD5 check, so the
    // failure comes only at unpacking.
    UpdatePackage damaged("2.0");
    damaged.file("a.txt", "new a")
        .archive("b.zip", testsupport::zipArchiveWithDamagedEntry(
                              {{"z/first.txt", "first"}, {"second.txt", "the second entry"}}, 1))
        .file("c.txt", "new c")
        .serveOn(server);
    // A stored version 1 manifest joins the snapshot, so it must survive unchanged as well.
    host.root().write("update/project.manifest", installed.manifest());
    const auto installedFiles = host.root().tree("update");
    make()->update();
    ASSERT_TRUE(stepUntil(Code::UPDATE_FAILED));
    EXPECT_EQ(find(Code::ERROR_DECOMPRESS, "b.zip").message, "cannot unpack second.txt");
    // Both plain files downloaded, yet neither reaches storage.
    EXPECT_THAT(assetsWith(Code::ASSET_UPDATED), UnorderedElementsAre("a.txt", "c.txt"));
    EXPECT_EQ(codes().back(), Code::UPDATE_FAILED);
    EXPECT_EQ(host.root().tree("update"), installedFiles);
    EXPECT_FALSE(host.root().exists("update_temp"));
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "1.0");
}

// Moving into storage fails at d/e.txt (a file named d is in the way) after a.txt moved in.
TEST_F(AssetsManagerExTest, AFailureWhileMovingIntoStoragePutsEveryFileBack) {
    // A plain file named d keeps the folder d from being made for d/e.txt.
    host.root().write("update/d", "in the way");
    const auto installedFiles = host.root().tree("update");
    make()->update();
    ASSERT_TRUE(stepUntil(Code::UPDATE_FAILED));
    EXPECT_EQ(find(Code::ERROR_UPDATING, "d/e.txt").message, "cannot move the file into storage");
    EXPECT_EQ(host.root().tree("update"), installedFiles);
    EXPECT_FALSE(host.root().exists("update_temp"));
    EXPECT_EQ(manager->getState(), State::FAIL_TO_UPDATE);
}

// Each bomb is refused by its own bound, long before its bytes could arrive or unpack.
TEST_F(AssetsManagerExTest, BodiesAndArchivesBeyondTheirBoundsFailTheUpdate) {
    using std::chrono::milliseconds;
    // One entry more than kMaxAssets, each under a numbered name with empty content.
    std::vector<std::pair<std::string, std::string>> manyEntries(Manifest::kMaxAssets + 1);
    for (size_t i = 0; i < manyEntries.size(); ++i)
        manyEntries[i].first = std::to_string(i);
    const std::string limit = std::to_string(cocos2d::network::kClientMaxFileSize);
    struct Case {
        const char* name;
        std::function<void(UpdatePackage&)> arrange;
        std::string key;
        Code code;
        std::string message;
        int curleCode;
    };
    const Case cases[] = {
        {"a body longer than its listed size",
         [&](UpdatePackage& package) {
             package.listing("a.txt", {testsupport::md5Hex("new a"), 5, false});
             // An endless body for a file listed as 5 bytes must stop at that size.
             server.serveEndless("/pkg/a.txt", -1, 16 << 10, milliseconds(1));
         },
         "a.txt", Code::ERROR_UPDATING, "file larger than 5 bytes", 63},
        {"a body announced beyond the client's bound",
         [&](UpdatePackage& package) {
             package.listing("big.bin", {testsupport::md5Hex(""), -1, false});
             // A body one byte past kClientMaxFileSize must fail on the client's bound, and the
             // message names it.
             server.serveEndless("/pkg/big.bin",
                                 static_cast<int64_t>(cocos2d::network::kClientMaxFileSize) + 1, 0,
                                 milliseconds(100));
         },
         "big.bin", Code::ERROR_UPDATING, "file larger than " + limit + " bytes", 63},
        {"an entry of 3 GiB",
         [&](UpdatePackage& package) {
             package.archive("bomb.zip", testsupport::zipDeclaring("huge.bin", 3ull << 30));
         },
         "bomb.zip", Code::ERROR_DECOMPRESS, "unpacks to more than " + limit + " bytes", 0},
        {"16 MiB of zeros",
         [&](UpdatePackage& package) {
             package.archive("zeros.zip", testsupport::zipOfZeros("zeros.bin", 16 << 20));
         },
         "zeros.zip", Code::ERROR_DECOMPRESS, "unpacks to more than 100 times its size", 0},
        {"too many entries",
         [&](UpdatePackage& package) {
             package.archive("many.zip", testsupport::zipArchive(manyEntries));
         },
         "many.zip", Code::ERROR_DECOMPRESS,
         "more than " + std::to_string(Manifest::kMaxAssets) + " entries", 0},
    };
    // One snapshot serves every case, since each must leave storage exactly as it was.
    const auto installedFiles = host.root().tree("update");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdatePackage bomb("3.0");
        c.arrange(bomb);
        bomb.serveOn(server);
        events.clear();
        make()->update();
        ASSERT_TRUE(stepUntil(Code::UPDATE_FAILED));
        const Seen failure = find(c.code, c.key);
        EXPECT_EQ(failure.message, c.message);
        EXPECT_EQ(failure.curleCode, c.curleCode);
        EXPECT_EQ(host.root().tree("update"), installedFiles);
        EXPECT_FALSE(host.root().exists("update_temp"));
        destroy();
    }
}

TEST_F(AssetsManagerExTest, AManifestThatCannotBeWrittenLeavesStorageAsInstalled) {
    // A folder with a folder inside, where project.manifest should go, makes writing the local
    // manifest fail after the files have moved in.
    std::filesystem::create_directories(storage() + "project.manifest/blocker");
    const auto installedFiles = host.root().tree("update");
    make()->update();
    ASSERT_TRUE(stepUntil(Code::UPDATE_FAILED));
    EXPECT_EQ(find(Code::ERROR_UPDATING, AssetsManagerEx::MANIFEST_ID).message,
              "cannot write the local manifest");
    EXPECT_EQ(host.root().tree("update"), installedFiles)
        << "a.txt and d/e.txt put back, c.txt not deleted";
    EXPECT_FALSE(host.root().exists("update_temp"));
}

// What the move of version 2 into storage leaves when its process ends after each of its steps
// (nothing committed, nothing taken back): the next updater of the storage finds it as installed,
// and the update then goes through.
TEST_F(AssetsManagerExTest, AnUpdateCutShortWhileMovingIntoStorageIsTakenBack) {
    // Storage starts with version 1's manifest, so the snapshot covers it.
    host.root().write("update/project.manifest", installed.manifest());
    const auto installedFiles = host.root().tree("update");
    const std::string temporary = host.root().path() + "update_temp/";
    // Each call writes the content to a new numbered file under update_temp/staged; the static
    // counter keeps names distinct across every round.
    const auto staged = [&](const std::string& content) {
        static int count = 0;
        return host.root().write("update_temp/staged/" + std::to_string(count++), content);
    };
    // The four steps of moving version 2 in, in order: two files placed, c.txt removed, the
    // manifest placed.
    const std::vector<std::function<bool(StorageTransaction&)>> steps = {
        [&](StorageTransaction& t) { return t.place(staged("new a"), "a.txt"); },
        [&](StorageTransaction& t) { return t.place(staged("new e"), "d/e.txt"); },
        [&](StorageTransaction& t) { return t.remove("c.txt"); },
        [&](StorageTransaction& t) {
            return t.place(staged(next.manifest()), AssetsManagerEx::LOCAL_MANIFEST_FILENAME);
        },
    };
    // For each prefix of the steps, a transaction performs them and leaves scope without commit.
    // Storage is then changed, and constructing the next updater alone must restore it.
    for (size_t done = 1; done <= steps.size(); ++done) {
        SCOPED_TRACE("steps done: " + std::to_string(done));
        {
            StorageTransaction transaction(storage(), temporary + "backup/");
            for (size_t step = 0; step < done; ++step)
                ASSERT_TRUE(steps[step](transaction));
        }
        ASSERT_NE(host.root().tree("update"), installedFiles);
        // Only construction, with no check or update called.
        make();
        EXPECT_EQ(host.root().tree("update"), installedFiles);
        EXPECT_EQ(manager->getLocalManifest()->getVersion(), "1.0");
        destroy();
    }

    // The end of the process came after the journal noted that a.txt moves aside, before it did.
    {
        StorageTransaction transaction(storage(), temporary + "backup/");
        ASSERT_TRUE(transaction.remove("a.txt"));
    }
    // The backup is put back by hand, so the file sits where it was while the journal says it
    // moved aside.
    std::filesystem::rename(temporary + "backup/0", storage() + "a.txt");
    make();
    EXPECT_EQ(host.root().tree("update"), installedFiles);
    destroy();

    // A journal whose last record the end of the process cut short.
    {
        StorageTransaction transaction(storage(), temporary + "backup/");
        ASSERT_TRUE(steps[0](transaction));
    }
    // Appends bytes that form an incomplete record; the complete records before it must still be
    // taken back.
    std::ofstream(temporary + "backup/journal", std::ios::app | std::ios::binary) << "Sc.t";
    make()->update();
    // Checked before any frame runs, so the restore has already happened inside make() or
    // update().
    EXPECT_EQ(host.root().read("update/a.txt"), "old a") << "taken back before the update";
    ASSERT_TRUE(stepUntil(Code::UPDATE_FINISHED));
    EXPECT_EQ(host.root().read("update/a.txt"), "new a");
    EXPECT_EQ(host.root().read("update/project.manifest"), next.manifest());
    EXPECT_FALSE(host.root().exists("update_temp"));

    // A later updater finds nothing to take back.
    destroy();
    // A third updater finds version 2 stored and leaves a.txt as the update put it.
    make();
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "2.0");
    EXPECT_EQ(host.root().read("update/a.txt"), "new a");
}

} // namespace
