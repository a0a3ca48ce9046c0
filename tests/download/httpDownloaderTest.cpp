/*
 * Tests the C++ httpDownloader directly against a loopback HTTP server inside a launched host. The
 * fixture builds a downloader that points at the server root and at a dl/ folder under the host
 * root, and each completion appends its label and result to calls. Completions arrive only while
 * frames are stepped. Tests therefore start transfers, step frames until enough calls have
 * arrived, then inspect calls, the task records keyed by local path, the folder tree and the
 * server's request log. The launcher file maps/found.jpg, written before launch, gives a path that
 * the downloader finds without any request.
 */
#include "httpDownloader.h"
#include "FrameWait.h"
#include "HostHarness.h"
#include "LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// One completion delivery: the label given to completion() and the result it received.
struct Call {
    std::string name;
    bool succeeded;
};

class HttpDownloaderTest : public ::testing::Test {
protected:
    HttpDownloaderTest() {
        host.writeLauncherFile("scripts/main.lua", "");
        host.writeLauncherFile("maps/found.jpg", "local copy");
        host.launch();
        folder = host.root().path() + "dl/";
        fs::create_directories(folder);
        // Declared last, so it is destroyed first, before calls, the server and the host it uses.
        downloader = std::make_unique<httpDownloader>();
        downloader->SetDownloadDir(folder);
        downloader->SetDownloadURL(server.root());
    }

    httpDownloader::Completion completion(const std::string& name) {
        // Captures this, so a completion must not run after the fixture is gone; name is copied so
        // each completion keeps its own label.
        return [this, name](bool succeeded) { calls.push_back({name, succeeded}); };
    }
    bool stepUntilCalls(size_t count) {
        // The wait ends at count or more; tests check the exact size afterwards to catch extra
        // calls.
        return stepFramesUntil(host, [&] { return calls.size() >= count; });
    }
    // Everything under the download folder (or only its folders), folders with a trailing "/",
    // sorted.
    std::vector<std::string> folderEntries(bool foldersOnly = false) const {
        std::vector<std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            // For a file at dl/a/b/c.jpg this yields "a/", "a/b/" and "a/b/c.jpg", or only the two
            // folders when foldersOnly is set.
            std::string name = fs::relative(entry.path(), folder).string();
            if (entry.is_directory())
                entries.push_back(name + "/");
            else if (!foldersOnly)
                entries.push_back(name);
        }
        std::sort(entries.begin(), entries.end());
        return entries;
    }
    std::string readDownloaded(const std::string& relative) const {
        return host.root().read("dl/" + relative);
    }

    HostHarness host;
    LoopbackHttpServer server;
    std::string folder;
    std::vector<Call> calls;
    std::unique_ptr<httpDownloader> downloader;
};

TEST_F(HttpDownloaderTest, FetchesRootPlusPathIntoTheSamePathUnderTheFolder) {
    server.serve("/a/b/c.jpg", "chunk");
    EXPECT_EQ(downloader->AsyncDownloadEx("a/b/c.jpg", completion("c"), 0), 1);

    // Before any frame, nothing has completed, yet the path's folders already exist and a record
    // keyed by the full local path holds root plus path as its URL.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(folderEntries(true), (std::vector<std::string>{"a/", "a/b/"}));
    const auto& records = downloader->GetTaskRecords();
    ASSERT_EQ(records.count(folder + "a/b/c.jpg"), 1u);
    EXPECT_EQ(records.at(folder + "a/b/c.jpg").url, server.root() + "a/b/c.jpg");

    ASSERT_TRUE(stepUntilCalls(1));
    // Extra frames after the first call show that no second completion follows.
    stepFramesFor(host, 100ms);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].succeeded);
    EXPECT_EQ(readDownloaded("a/b/c.jpg"), "chunk");
    EXPECT_EQ(server.requests(), std::vector<std::string>{"/a/b/c.jpg"});
    EXPECT_TRUE(downloader->GetTaskRecords().empty());
}

TEST_F(HttpDownloaderTest, ResourceVersionSuffixGoesOnlyIntoTheRequest) {
    server.serve("/a/b/c.jpg", "chunk");
    // The suffix is appended to the request only; the record key and the stored file keep the
    // plain path.
    downloader->SetResourceVer("?v=7");
    EXPECT_EQ(downloader->AsyncDownloadEx("a/b/c.jpg", completion("c"), 0), 1);
    EXPECT_EQ(downloader->GetTaskRecords().count(folder + "a/b/c.jpg"), 1u);

    ASSERT_TRUE(stepUntilCalls(1));
    EXPECT_TRUE(calls[0].succeeded);
    EXPECT_EQ(server.requests(), std::vector<std::string>{"/a/b/c.jpg?v=7"});
    EXPECT_EQ(readDownloaded("a/b/c.jpg"), "chunk");
}

TEST_F(HttpDownloaderTest, EmptyComponentsMakeNoFoldersButStayInThePath) {
    struct Case {
        std::string path;
        std::string target;
    };
    // Both paths make only the folder a/, yet the path is kept as given in the record key and the
    // URL: "/a/b.jpg" after a root ending in "/" reaches the server as "//a/b.jpg". Each case gets
    // its own server, so the request logs stay apart.
    for (const Case& c : {Case{"a//b.jpg", "/a//b.jpg"}, Case{"/a/b.jpg", "//a/b.jpg"}}) {
        SCOPED_TRACE(c.path);
        LoopbackHttpServer own;
        own.serve(c.target, "b");
        downloader->SetDownloadURL(own.root());
        fs::remove_all(folder);
        fs::create_directories(folder);
        calls.clear();

        EXPECT_EQ(downloader->AsyncDownloadEx(c.path, completion(c.path), 0), 1);
        EXPECT_EQ(folderEntries(true), std::vector<std::string>{"a/"});
        ASSERT_EQ(downloader->GetTaskRecords().count(folder + c.path), 1u);
        EXPECT_EQ(downloader->GetTaskRecords().at(folder + c.path).url, own.root() + c.path);
        ASSERT_TRUE(stepUntilCalls(1));
        EXPECT_TRUE(calls[0].succeeded);
        EXPECT_EQ(readDownloaded("a/b.jpg"), "b");
        EXPECT_EQ(own.requests(), std::vector<std::string>{c.target});
    }
}

TEST_F(HttpDownloaderTest, FileTheLayerFindsCompletesBeforeTheCallReturns) {
    for (bool withCompletion : {true, false}) {
        SCOPED_TRACE(withCompletion);
        calls.clear();
        // Failure codes are set first; completing a found file resets them to 0 and 200, with or
        // without a completion, and leaves no record.
        downloader->SetLastCurlCode(28);
        downloader->SetLastHttpCode(404);
        EXPECT_FALSE(downloader->IsLastDownloadOK());

        const int result = downloader->AsyncDownloadEx(
            "maps/found.jpg", withCompletion ? completion("found") : nullptr, 0);

        EXPECT_EQ(result, 1);
        EXPECT_EQ(calls.size(), withCompletion ? 1u : 0u);
        if (withCompletion) {
            EXPECT_TRUE(calls[0].succeeded);
        }
        EXPECT_EQ(downloader->GetLastCurlCode(), 0);
        EXPECT_EQ(downloader->GetLastHttpCode(), 200);
        EXPECT_TRUE(downloader->GetTaskRecords().empty());
    }
    // After frames are stepped, neither round has made a request or written under the download
    // folder.
    stepFramesFor(host, 100ms);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(folderEntries().empty());
}

TEST_F(HttpDownloaderTest, RefusedPathsCreateRequestAndCallNothing) {
    // Each length is built to pass the bound named in its case: a 256-character name, 200 plus 60
    // characters of folders, and a root 1020 characters longer.
    const std::string longName(256, 'n');
    const std::string longFolder(60, 'f');
    const std::string deepFolder = folder + std::string(200, 'd') + "/";
    struct Case {
        std::string name;
        std::string path;
        std::string downloadFolder;
        std::string root;
    };
    const std::vector<Case> cases = {
        {"empty", "", folder, server.root()},
        {"one slash", "/", folder, server.root()},
        {"three slashes", "///", folder, server.root()},
        {"parent first", "../x.jpg", folder, server.root()},
        {"parent inside", "a/../../x.jpg", folder, server.root()},
        {"absolute without folder", folder + "x.jpg", "", server.root()},
        {"path beyond 255", longName, folder, server.root()},
        {"folders beyond 255", longFolder + "/x.jpg", deepFolder, server.root()},
        {"URL beyond 1023", "x.jpg", folder, server.root() + std::string(1020, 'u') + "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder and root are set in every case, so no case inherits the previous one's
        // settings.
        downloader->SetDownloadDir(c.downloadFolder);
        downloader->SetDownloadURL(c.root);
        EXPECT_EQ(downloader->AsyncDownloadEx(c.path, completion(c.name), 0), -1);
        EXPECT_TRUE(downloader->GetTaskRecords().empty());
    }
    // Stepping frames lets any queued completion of a refused request show up in calls.
    stepFramesFor(host, 200ms);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(folderEntries().empty());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpDownloaderTest, WithoutADownloadAddressOnlyFilesThatAreFoundAreServed) {
    downloader->SetDownloadURL("");
    for (bool fresh : {false, true}) {
        SCOPED_TRACE(fresh ? "fresh" : "as found");
        const auto start = [&](const std::string& path) {
            return fresh ? downloader->AsyncDownloadFresh(path, completion(path), 0)
                         : downloader->AsyncDownloadEx(path, completion(path), 0);
        };
        EXPECT_EQ(start("server/x.jpg"), -1);
        // Without an address, AsyncDownloadEx still serves the file it finds (1), while
        // AsyncDownloadFresh refuses it (-1); so only one completion is expected below.
        EXPECT_EQ(start("maps/found.jpg"), fresh ? -1 : 1);
        EXPECT_TRUE(downloader->GetTaskRecords().empty());
    }
    stepFramesFor(host, 100ms);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "maps/found.jpg");
    EXPECT_TRUE(calls[0].succeeded);
}

TEST_F(HttpDownloaderTest, OnlyTheFirst31FoldersOfALongPathAreMade) {
    std::string path;
    for (int i = 0; i < 40; ++i)
        path += "c/";
    path += "x.jpg";
    EXPECT_EQ(downloader->AsyncDownloadEx(path, completion("deep"), 0), 1);

    // made is 31 copies of "c/": 62 characters with a slash at every odd index.
    std::string made(31 * 2, 'c');
    for (size_t i = 1; i < made.size(); i += 2)
        made[i] = '/';
    EXPECT_TRUE(fs::is_directory(folder + made));
    // The 32nd component, the first one not made.
    EXPECT_FALSE(fs::exists(folder + made + "c"));
    // The file's own folder is missing, so the transfer cannot be stored.
    ASSERT_TRUE(stepUntilCalls(1));
    EXPECT_FALSE(calls[0].succeeded);
}

TEST_F(HttpDownloaderTest, ASecondRequestForAPathTakesOverTheFirst) {
    server.serve("/same.jpg", "same");
    EXPECT_EQ(downloader->AsyncDownloadEx("same.jpg", completion("first"), 0), 1);
    EXPECT_EQ(downloader->AsyncDownloadEx("same.jpg", completion("second"), 0), 1);

    ASSERT_TRUE(stepUntilCalls(1));
    // The server answers both requests, yet only the second completion runs after the extra
    // frames.
    ASSERT_TRUE(server.waitForAnswered(2, 10s));
    stepFramesFor(host, 300ms);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "second");
    EXPECT_TRUE(calls[0].succeeded);
}

TEST_F(HttpDownloaderTest, FailedTransferCompletesWithFalseAndKeepsTheLastCodes) {
    downloader->SetLastCurlCode(7);
    downloader->SetLastHttpCode(503);
    // Nothing is served at gone/x.jpg; the codes set beforehand stay, and only the folder remains.
    EXPECT_EQ(downloader->AsyncDownloadEx("gone/x.jpg", completion("gone"), 0), 1);

    ASSERT_TRUE(stepUntilCalls(1));
    EXPECT_FALSE(calls[0].succeeded);
    EXPECT_EQ(downloader->GetLastCurlCode(), 7);
    EXPECT_EQ(downloader->GetLastHttpCode(), 503);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"gone/"});
}

TEST_F(HttpDownloaderTest, ANewTimeOutTakesEffectAtReset) {
    server.serveAfter("/slow.jpg", "slow", 3000ms);
    downloader->SetTimeOut(10);
    // SetTimeOut only stores the value; reset applies it, so 10 s holds for the first transfer and
    // 1 s only after the second reset.
    downloader->reset();
    downloader->SetTimeOut(1);
    EXPECT_EQ(downloader->AsyncDownloadEx("slow.jpg", completion("before reset"), 0), 1);
    ASSERT_TRUE(stepUntilCalls(1));
    EXPECT_TRUE(calls[0].succeeded) << "the time-out of 10 s still applies";

    downloader->reset();
    // Removed so that the path is fetched again rather than found already in place.
    fs::remove(folder + "slow.jpg");
    EXPECT_EQ(downloader->AsyncDownloadEx("slow.jpg", completion("after reset"), 0), 1);
    ASSERT_TRUE(stepUntilCalls(2));
    EXPECT_FALSE(calls[1].succeeded);
    EXPECT_FALSE(fs::exists(folder + "slow.jpg"));
}

// Either bound ends a transfer long before the time-out would, and the completion hears of it.
TEST_F(HttpDownloaderTest, TheSizeBoundAndTheSpeedFloorEndTransfersEarly) {
    // The announced length is one byte above kMaxDownloadBytes.
    server.serveEndless("/huge.jpg", static_cast<int64_t>(httpDownloader::kMaxDownloadBytes) + 1, 0,
                        100ms);
    downloader->SetTimeOut(60);
    downloader->reset();
    EXPECT_EQ(downloader->AsyncDownloadEx("huge.jpg", completion("huge"), 0), 1);
    ASSERT_TRUE(stepUntilCalls(1)) << "an announced length above the bound is refused at once";
    EXPECT_FALSE(calls[0].succeeded);

    // 2 bytes every 100 ms is 20 bytes a second.
    server.serveEndless("/trickle.jpg", -1, 2, 100ms);
    downloader->SetTimeOut(1);
    downloader->reset();
    EXPECT_EQ(downloader->AsyncDownloadEx("trickle.jpg", completion("trickle"), 0), 1);
    ASSERT_TRUE(stepUntilCalls(2)) << "20 bytes a second stay below the floor";
    EXPECT_FALSE(calls[1].succeeded);
    // Covers both transfers: neither left a file nor a temporary file under the folder.
    EXPECT_TRUE(folderEntries().empty()) << "no file and no temporary file is left";
}

TEST_F(HttpDownloaderTest, ACompletionMayRequestTheSamePathAgain) {
    server.serve("/again.jpg", "again");
    // The raw pointer lets the completion start a new request on the same downloader from inside
    // the callback.
    httpDownloader* d = downloader.get();
    d->AsyncDownloadEx(
        "again.jpg",
        [&](bool succeeded) {
            calls.push_back({"first", succeeded});
            // Without removing the file, the second request would be served as a file already in
            // place and would make no request.
            fs::remove(folder + "again.jpg");
            d->AsyncDownloadEx("again.jpg", completion("second"), 0);
        },
        0);

    ASSERT_TRUE(stepUntilCalls(2));
    EXPECT_EQ(calls[1].name, "second");
    EXPECT_TRUE(calls[1].succeeded);
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(HttpDownloaderTest, DestroyDropsPendingCompletionsAndInstStartsAfresh) {
    EXPECT_FALSE(httpDownloader::Destroy(nullptr));

    server.serve("/shared.jpg", "shared");
    httpDownloader* shared = httpDownloader::Inst();
    EXPECT_EQ(httpDownloader::Inst(), shared);
    shared->SetDownloadURL(server.root());
    shared->SetDownloadDir(folder);
    EXPECT_EQ(shared->AsyncDownloadEx("shared.jpg", completion("dropped"), 0), 1);
    // Waiting for the request means the transfer is in flight when Destroy runs; the frames
    // stepped next show that its completion is dropped.
    ASSERT_TRUE(server.waitForRequests(1, 10s));
    EXPECT_TRUE(httpDownloader::Destroy(shared));
    stepFramesFor(host, 300ms);
    EXPECT_TRUE(calls.empty());

    // Inst() after Destroy returns a downloader without the earlier settings, so the URL and the
    // folder are set again.
    httpDownloader* fresh = httpDownloader::Inst();
    fresh->SetDownloadURL(server.root());
    fresh->SetDownloadDir(folder);
    fs::remove(folder + "shared.jpg");
    EXPECT_EQ(fresh->AsyncDownloadEx("shared.jpg", completion("fresh"), 0), 1);
    ASSERT_TRUE(stepUntilCalls(1));
    EXPECT_EQ(calls[0].name, "fresh");
    EXPECT_TRUE(calls[0].succeeded);
}

TEST_F(HttpDownloaderTest, ProgressHookSeesTheTransferFromTheTransferThread) {
    const std::string body(100 * 1024, 'p');
    server.serve("/p.bin", body);
    // The hook runs on the transfer thread while the test thread may read, so steps and
    // onMainThread are touched only under the lock.
    std::mutex mutex;
    std::vector<std::array<int64_t, 3>> steps;
    bool onMainThread = false;
    const std::thread::id mainThread = std::this_thread::get_id();
    downloader->SetDownloadProgress([&](int64_t bytes, int64_t total, int64_t expected) {
        std::lock_guard<std::mutex> lock(mutex);
        steps.push_back({bytes, total, expected});
        onMainThread = onMainThread || std::this_thread::get_id() == mainThread;
    });
    EXPECT_EQ(downloader->AsyncDownloadEx("p.bin", completion("p"), 0), 1);
    ASSERT_TRUE(stepUntilCalls(1));

    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_FALSE(steps.empty());
    EXPECT_FALSE(onMainThread);
    const int64_t size = static_cast<int64_t>(body.size());
    // The last report's total and expected size both equal the 100 KiB body.
    EXPECT_EQ(steps.back()[1], size);
    EXPECT_EQ(steps.back()[2], size);
}

} // namespace
