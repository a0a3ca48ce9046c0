#pragma once

#include "network/CCDownloader.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <curl/curl.h>

namespace cocos2d {
namespace network {

// How a transfer ended: errorCode is DownloadTask::ERROR_NO_ERROR on success.
struct TransferOutcome {
    int errorCode;
    int errorCodeInternal;
    std::string message;
};

// The transfers of one downloader on one thread of its own (libcurl's multi interface): at most
// the hinted number at once, started in request order. A file goes to its storage path plus the
// temporary suffix and is renamed into place only when the whole body of a 2xx response arrived.
class CurlTransfers {
public:
    using Progress = std::function<void(const DownloadTask& task, int64_t bytesReceived,
                                        int64_t totalBytesReceived, int64_t totalBytesExpected)>;
    using Finished =
        std::function<void(std::shared_ptr<const DownloadTask> task, const TransferOutcome&)>;

    // Both callbacks run on the transfer thread.
    CurlTransfers(const DownloaderHints& hints, Progress progress, Finished finished);
    // Aborts the running transfers (their temporary files are removed) and drops the waiting
    // ones; neither is reported.
    ~CurlTransfers();
    // The same, leaving the object to be destroyed later; nothing is transferred afterwards.
    void stop();
    CurlTransfers(const CurlTransfers&) = delete;
    CurlTransfers& operator=(const CurlTransfers&) = delete;

    void add(std::shared_ptr<const DownloadTask> task);

private:
    struct Transfer;

    void run();
    // False when the task ended at once (reported as failed).
    bool start(std::shared_ptr<const DownloadTask> task);
    void finish(Transfer* transfer, CURLcode result);
    void abortAll();
    static size_t write(char* data, size_t size, size_t count, void* transfer);

    const DownloaderHints _hints;
    const Progress _progress;
    const Finished _finished;
    CURLM* _multi;

    std::mutex _mutex;
    std::deque<std::shared_ptr<const DownloadTask>> _waiting;
    std::thread _thread;
    std::atomic<bool> _stopping{false};

    // Transfer thread only.
    std::vector<std::unique_ptr<Transfer>> _running;
};

} // namespace network
} // namespace cocos2d
