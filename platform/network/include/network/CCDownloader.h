#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace cocos2d {
namespace network {

class CurlTransfers;
struct TransferOutcome;

// One requested download. The downloader reports its end exactly once.
class DownloadTask final {
public:
    static const int ERROR_NO_ERROR = 0;
    static const int ERROR_INVALID_PARAMS = -1;
    static const int ERROR_FILE_OP_FAILED = -2;
    static const int ERROR_IMPL_INTERNAL = -3;

    std::string identifier;
    std::string requestURL;
    std::string storagePath;
    // A bound tighter than the downloader's for this file, when given.
    std::optional<uint64_t> maxFileSize;
};

// The client's bounds on every transfer unless hinted otherwise: the largest file (a build
// setting) and the slowest speed kept up for a whole time-out.
constexpr uint64_t kClientMaxFileSize = CLIENT_DOWNLOAD_MAX_BYTES;
constexpr uint32_t kClientLowSpeedLimit = 1024;

struct DownloaderHints {
    // Transfers running at once; later ones wait, in request order.
    uint32_t countOfMaxProcessingTasks;
    // Seconds allowed to connect, and for a transfer that receives nothing; 0 leaves both open.
    uint32_t timeoutInSeconds;
    // A file is written beside its storage path under this suffix and renamed on success.
    std::string tempFileNameSuffix;
    // The largest file taken, in bytes: a larger announced length is refused before any of the
    // body is written, and a body that grows past it is cut off. 0 sets no bound.
    uint64_t maxFileSize = kClientMaxFileSize;
    // Bytes per second: a transfer slower than this for the whole time-out is aborted.
    uint32_t lowSpeedLimit = kClientLowSpeedLimit;
};

// Downloads files over HTTP(S) off the main thread. Ends of tasks are reported on the main thread
// through the scheduler's queue; progress is reported from the transfer thread. A destroyed
// downloader reports nothing more. Set the callbacks before creating tasks. When the process
// exits normally, the transfers of every downloader still alive are aborted unreported and their
// temporary files removed.
class Downloader final {
public:
    explicit Downloader(const DownloaderHints& hints);
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // Transfer thread: bytes received in this step, in total, and expected (-1 when unknown).
    std::function<void(const DownloadTask& task, int64_t bytesReceived, int64_t totalBytesReceived,
                       int64_t totalBytesExpected)>
        onTaskProgress;
    // Main thread: the file lies at its storage path.
    std::function<void(const DownloadTask& task)> onFileTaskSuccess;
    // Main thread: nothing was written to the storage path. errorCodeInternal holds the libcurl
    // code of a transport failure, the HTTP status of a rejected response or the errno of a file
    // operation.
    std::function<void(const DownloadTask& task, int errorCode, int errorCodeInternal,
                       const std::string& errorStr)>
        onTaskError;

    // maxFileSize: a tighter bound for this file (a body past it fails as a larger file does).
    std::shared_ptr<const DownloadTask>
    createDownloadFileTask(const std::string& srcUrl, const std::string& storagePath,
                           const std::string& identifier = "",
                           std::optional<uint64_t> maxFileSize = std::nullopt);

private:
    struct Delivery;

    // Posts the end of a task to the main thread; called from the transfer thread.
    void deliver(std::shared_ptr<const DownloadTask> task, const TransferOutcome& outcome);

    std::shared_ptr<Delivery> _delivery;
    std::unique_ptr<CurlTransfers> _transfers;
};

} // namespace network
} // namespace cocos2d
