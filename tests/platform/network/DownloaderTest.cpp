/*
 * Tests the network Downloader against a loopback HTTP server while the host harness steps frames.
 * The fixture builds downloaders whose success and error callbacks append to `reports`, and whose
 * progress callback appends to `progress` under a mutex. Progress arrives off the main thread,
 * while ends arrive only through the main-thread queue as frames are stepped, so every test drives
 * frames until the expected reports appear. The tests cover writing a file and its progress
 * totals, failures that leave no file, size and speed bounds, the limit on concurrent transfers
 * and their order, two downloaders writing one path, and destroying a downloader with work
 * pending.
 */
#include "FrameWait.h"
#include "HostHarness.h"
#include "LoopbackHttpServer.h"
#include "network/CCDownloader.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

using cocos2d::network::Downloader;
using cocos2d::network::DownloaderHints;
using cocos2d::network::DownloadTask;
using namespace std::chrono_literals;
using namespace testsupport;

namespace {

// There is one Report per ended task. errorCodeInternal holds a curl code or an HTTP status, such
// as 404 in the bounds cases.
struct Report {
    std::string identifier;
    bool succeeded;
    int errorCode;
    int errorCodeInternal;
    std::thread::id thread;
};

// bytesReceived is the size of this one step, totalReceived is the running total so far, and
// totalExpected is the announced size.
struct ProgressStep {
    std::string identifier;
    int64_t bytesReceived;
    int64_t totalReceived;
    int64_t totalExpected;
    std::thread::id thread;
};

class DownloaderTest : public ::testing::Test {
protected:
    // The ".tmp" suffix given here is the one that leftNothing and the tests look for beside the
    // storage path.
    std::unique_ptr<Downloader> makeDownloader(uint32_t maxTasks, uint32_t timeoutSeconds) {
        return makeDownloader(DownloaderHints{maxTasks, timeoutSeconds, ".tmp"});
    }
    std::unique_ptr<Downloader> makeDownloader(const DownloaderHints& hints) {
        auto downloader = std::make_unique<Downloader>(hints);
        downloader->onFileTaskSuccess = [this](const DownloadTask& task) {
            // `reports` has no lock, because the tests expect these callbacks to run only on the
            // main thread, which is the thread that reads the vector.
            reports.push_back({task.identifier, true, 0, 0, std::this_thread::get_id()});
        };
        downloader->onTaskError = [this](const DownloadTask& task, int errorCode,
                                         int errorCodeInternal, const std::string&) {
            reports.push_back(
                {task.identifier, false, errorCode, errorCodeInternal, std::this_thread::get_id()});
        };
        downloader->onTaskProgress = [this](const DownloadTask& task, int64_t bytes, int64_t total,
                                            int64_t expected) {
            // The lock is needed because progress is written from the transfer thread while the
            // test thread reads the vector.
            std::lock_guard<std::mutex> lock(progressMutex);
            progress.push_back(
                {task.identifier, bytes, total, expected, std::this_thread::get_id()});
        };
        return downloader;
    }

    std::string storage(const std::string& name) const { return host.root().path() + name; }
    bool leftNothing(const std::string& name) const {
        // Returns true only when neither the storage file nor its ".tmp" companion exists.
        return !host.root().exists(name) && !host.root().exists(name + ".tmp");
    }
    bool stepUntilReports(size_t count) {
        return stepFramesUntil(host, [&] { return reports.size() >= count; });
    }

    HostHarness host;
    LoopbackHttpServer server;
    std::vector<Report> reports;
    std::mutex progressMutex;
    std::vector<ProgressStep> progress;
    // This id is captured when the fixture is built on the test thread, which is the thread that
    // steps frames and should receive the ends.
    const std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(DownloaderTest, WritesTheFileAndReportsItsEndOnceOnTheMainThread) {
    // A 300 KiB body, so that progress is reported in several steps.
    const std::string body(300 * 1024, 'x');
    server.serve("/big.bin", body);
    auto downloader = makeDownloader(1, 5);
    auto task =
        downloader->createDownloadFileTask(server.root() + "big.bin", storage("big.bin"), "the id");
    EXPECT_EQ(task->identifier, "the id");

    // The server has answered, but no frame has been stepped during the 200 ms wait, so any report
    // seen here would have bypassed the main-thread queue.
    ASSERT_TRUE(server.waitForAnswered(1, 10s));
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(reports.empty()) << "an end is reported only through the main-thread queue";

    ASSERT_TRUE(stepUntilReports(1));
    // Stepping frames for longer after the first report would reveal a second report for the same
    // task.
    stepFramesFor(host, 100ms);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].identifier, "the id");
    EXPECT_TRUE(reports[0].succeeded);
    EXPECT_EQ(reports[0].thread, mainThread);
    EXPECT_EQ(host.root().read("big.bin"), body);
    EXPECT_FALSE(host.root().exists("big.bin.tmp"));

    std::lock_guard<std::mutex> lock(progressMutex);
    ASSERT_FALSE(progress.empty());
    // Each step's totalReceived must equal the running sum of bytesReceived. For example, steps of
    // 16384 and 8192 must report totals of 16384 and 24576, and the final sum must be the whole
    // 307200 bytes.
    int64_t sum = 0;
    for (const ProgressStep& step : progress) {
        sum += step.bytesReceived;
        EXPECT_EQ(step.totalReceived, sum);
        EXPECT_EQ(step.totalExpected, static_cast<int64_t>(body.size()));
        EXPECT_NE(step.thread, mainThread);
    }
    EXPECT_EQ(sum, static_cast<int64_t>(body.size()));
}

TEST_F(DownloaderTest, FailedTransfersReportAnErrorAndLeaveNoFile) {
    server.serveCutShort("/cut.bin", std::string(4000, 'c'), 1000);
    // The stalled answer comes after 20 s, well past the 1-second timeout that this downloader is
    // given.
    server.serveAfter("/stalled.bin", "late", 20s);
    struct Case {
        std::string name;
        std::string url;
    };
    // These cases are a 404, a cut transfer, a stall, a refused connection on port 1, a file: URL
    // and an empty URL. Each must end in an error.
    const std::vector<Case> cases = {
        {"missing", server.root() + "missing.bin"}, {"cut", server.root() + "cut.bin"},
        {"stalled", server.root() + "stalled.bin"}, {"refused", "http://127.0.0.1:1/refused.bin"},
        {"local", "file:///etc/hostname"},          {"empty", ""},
    };
    // One slot per case lets all transfers run at once, so the stall cannot hold back the others'
    // ends.
    auto downloader = makeDownloader(static_cast<uint32_t>(cases.size()), 1);
    for (const Case& c : cases)
        downloader->createDownloadFileTask(c.url, storage(c.name), c.name);

    ASSERT_TRUE(stepUntilReports(cases.size()));
    stepFramesFor(host, 100ms);
    ASSERT_EQ(reports.size(), cases.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto report = std::find_if(reports.begin(), reports.end(),
                                   [&](const Report& r) { return r.identifier == c.name; });
        ASSERT_NE(report, reports.end());
        EXPECT_FALSE(report->succeeded);
        EXPECT_EQ(report->thread, mainThread);
        EXPECT_TRUE(leftNothing(c.name));
    }
    std::lock_guard<std::mutex> lock(progressMutex);
    // The 404 body must never be passed through as progress.
    for (const ProgressStep& step : progress)
        EXPECT_NE(step.identifier, "missing") << "an error page is not the file";
}

// The bounds and the floor end a transfer by their own causes, well before its time-out would. A
// task's own bound tightens the downloader's, never loosens it.
TEST_F(DownloaderTest, BoundsTheFileSizeAndTheSlowestSpeed) {
    // at-bound is exactly kBound bytes and succeeds, so the bound is inclusive. "ten in ten"
    // succeeding while "ten in nine" fails shows the same for a task's bound. "task bound above"
    // still fails at kBound + 1, so a larger task bound does not raise the downloader's. The
    // missing file reports its 404 status rather than a size error.
    constexpr uint64_t kBound = 64 * 1024;
    server.serve("/at-bound.bin", std::string(kBound, 'b'));
    server.serve("/ten.bin", std::string(10, 't'));
    server.serveEndless("/announced.bin", kBound + 1, 0, 100ms);
    server.serveEndless("/endless.bin", -1, 16 * 1024, 1ms);
    server.serveEndless("/trickle.bin", -1, 2, 100ms);
    struct Case {
        std::string name;
        std::string path;
        std::optional<uint64_t> taskBound;
        bool succeeds;
        int cause;
    };
    const std::vector<Case> cases = {
        {"at-bound", "at-bound.bin", std::nullopt, true, 0},
        {"announced", "announced.bin", std::nullopt, false, CURLE_FILESIZE_EXCEEDED},
        {"endless", "endless.bin", std::nullopt, false, CURLE_FILESIZE_EXCEEDED},
        {"trickle", "trickle.bin", std::nullopt, false, CURLE_OPERATION_TIMEDOUT},
        {"ten in ten", "ten.bin", 10, true, 0},
        {"ten in nine", "ten.bin", 9, false, CURLE_FILESIZE_EXCEEDED},
        {"endless in ten", "endless.bin", 10, false, CURLE_FILESIZE_EXCEEDED},
        {"task bound above", "announced.bin", kBound * 2, false, CURLE_FILESIZE_EXCEEDED},
        {"missing, announced beyond", "missing.bin", 4, false, 404},
    };
    // The time-out is 2 seconds. The trickle case must fail on the 1024 bytes-per-second floor,
    // which curl reports as CURLE_OPERATION_TIMEDOUT.
    DownloaderHints hints{static_cast<uint32_t>(cases.size()), 2, ".tmp"};
    hints.maxFileSize = kBound;
    hints.lowSpeedLimit = 1024;
    auto downloader = makeDownloader(hints);
    for (const Case& c : cases)
        downloader->createDownloadFileTask(server.root() + c.path, storage(c.name), c.name,
                                           c.taskBound);

    ASSERT_TRUE(stepUntilReports(cases.size()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto report = std::find_if(reports.begin(), reports.end(),
                                   [&](const Report& r) { return r.identifier == c.name; });
        ASSERT_NE(report, reports.end());
        EXPECT_EQ(report->succeeded, c.succeeds);
        EXPECT_EQ(report->errorCodeInternal, c.cause);
        EXPECT_FALSE(host.root().exists(c.name + ".tmp"));
        EXPECT_EQ(host.root().exists(c.name), c.succeeds);
    }
}

// Hints that name no bounds take the client's.
TEST_F(DownloaderTest, TheClientsBoundsHoldUnlessHintedOtherwise) {
    // The downloader below is made without maxFileSize, so this announced size of one byte past
    // kClientMaxFileSize is refused by the client's own bound.
    server.serveEndless("/beyond.bin",
                        static_cast<int64_t>(cocos2d::network::kClientMaxFileSize) + 1, 0, 100ms);
    auto downloader = makeDownloader(1, 30);
    downloader->createDownloadFileTask(server.root() + "beyond.bin", storage("beyond.bin"), "b");
    ASSERT_TRUE(stepUntilReports(1));
    EXPECT_FALSE(reports[0].succeeded);
    EXPECT_EQ(reports[0].errorCodeInternal, CURLE_FILESIZE_EXCEEDED);
    EXPECT_TRUE(leftNothing("beyond.bin"));
}

TEST_F(DownloaderTest, RunsAtMostTheHintedTransfersAtOnceInRequestOrder) {
    // A new server is made in each round, so that maxConcurrent and requests count only that
    // round. The downloader is scoped to the loop body and destroyed before the next round.
    for (uint32_t hint : {1u, 2u}) {
        SCOPED_TRACE(hint);
        LoopbackHttpServer slow;
        const std::vector<std::string> names = {"/a", "/b", "/c", "/d"};
        for (const std::string& name : names)
            slow.serveAfter(name, "body" + name, 300ms);
        // Reports from the previous round are cleared, so the count and the success checks cover
        // only this round.
        reports.clear();
        auto downloader = makeDownloader(hint, 5);
        for (const std::string& name : names)
            downloader->createDownloadFileTask(
                slow.root() + name.substr(1), storage(std::to_string(hint) + name.substr(1)), name);
        ASSERT_TRUE(stepUntilReports(names.size()));
        EXPECT_EQ(slow.maxConcurrent(), static_cast<int>(hint));
        // Only with a single slot is the request order fixed, and then it must match the order in
        // which the tasks were created.
        if (hint == 1) {
            EXPECT_EQ(slow.requests(), names);
        }
        for (const Report& report : reports)
            EXPECT_TRUE(report.succeeded) << report.identifier;
    }
}

// Two downloaders fetching into one storage path at once (the shared downloader and one that the
// scripts made, say): the second starts when the first is well under way, and each reported
// success finds the whole file, not the first transfer's bytes over the second one's truncation.
TEST_F(DownloaderTest, TransfersIntoOneStoragePathAtOnceEachLeaveTheWholeFile) {
    constexpr size_t kPiece = 4096;
    constexpr size_t kPieces = 40;
    const std::string body(kPiece * kPieces, 'e');
    // 40 pieces of 4096 bytes, one every 20 ms, make the 163840-byte body last about 0.8 s, which
    // leaves time to start the second transfer mid-way.
    server.serveEndless("/shared.bin", static_cast<int64_t>(body.size()), kPiece, 20ms);
    auto first = makeDownloader(1, 10);
    auto second = makeDownloader(1, 10);
    first->createDownloadFileTask(server.root() + "shared.bin", storage("shared.bin"), "first");
    // This waits until the first transfer has received at least three quarters of the body, that
    // is 122880 of 163840 bytes, before starting the second.
    ASSERT_TRUE(stepFramesUntil(host, [&] {
        std::lock_guard<std::mutex> lock(progressMutex);
        return !progress.empty() &&
               progress.back().totalReceived >= progress.back().totalExpected * 3 / 4;
    }));
    second->createDownloadFileTask(server.root() + "shared.bin", storage("shared.bin"), "second");

    ASSERT_TRUE(stepUntilReports(1));
    EXPECT_EQ(reports[0].identifier, "first");
    EXPECT_TRUE(reports[0].succeeded);
    // The file is read at the moment the first success is reported, so a truncation by the second
    // transfer would show up here.
    EXPECT_TRUE(host.root().read("shared.bin") == body) << "the first success finds the whole file";
    ASSERT_TRUE(stepUntilReports(2));
    EXPECT_TRUE(reports[1].succeeded);
    EXPECT_TRUE(host.root().read("shared.bin") == body);
    std::vector<std::string> left;
    // Every directory entry whose name starts with "shared.bin" is collected; only the final file
    // may be among them.
    for (const auto& entry : std::filesystem::directory_iterator(host.root().path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("shared.bin", 0) == 0)
            left.push_back(name);
    }
    EXPECT_EQ(left, std::vector<std::string>{"shared.bin"}) << "no temporary file stays";
}

TEST_F(DownloaderTest, DestroyedDownloaderReportsNothingAndLeavesNoTemporaryFile) {
    server.serve("/done.bin", "done");
    server.serveAfter("/stalled.bin", "late", 20s);
    auto downloader = makeDownloader(1, 30);
    // With one slot, "done" finishes, "stalled" then holds the slot, and "waiting" stays queued
    // behind it.
    downloader->createDownloadFileTask(server.root() + "done.bin", storage("done.bin"), "done");
    downloader->createDownloadFileTask(server.root() + "stalled.bin", storage("stalled.bin"),
                                       "stalled");
    downloader->createDownloadFileTask(server.root() + "done.bin", storage("waiting.bin"),
                                       "waiting");
    // These waits ensure "done" has been answered and "stalled" requested before the downloader is
    // destroyed.
    ASSERT_TRUE(server.waitForAnswered(1, 10s));
    ASSERT_TRUE(server.waitForRequests(2, 10s));
    // The first end is waiting in the main-thread queue, the second transfer hangs.
    std::this_thread::sleep_for(200ms);

    // The downloader is destroyed before any frame is stepped, so the end of "done" waiting in the
    // queue must never reach a callback.
    downloader.reset();
    stepFramesFor(host, 300ms);

    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(leftNothing("stalled.bin"));
    EXPECT_TRUE(leftNothing("waiting.bin"));
    // Only "done" and "stalled" reached the server; "waiting" was never requested.
    EXPECT_EQ(server.requests().size(), 2u) << "a waiting task is dropped, not started";
}

} // namespace
