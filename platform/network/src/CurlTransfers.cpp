#include "CurlTransfers.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace cocos2d {
namespace network {

namespace {

bool isSuccessStatus(long status) {
    return status >= 200 && status <= 299;
}

TransferOutcome fileFailure(int error, const std::string& what) {
    return {DownloadTask::ERROR_FILE_OP_FAILED, error, what + ": " + std::strerror(error)};
}

// The transfer sets alive in the process. A normal exit stops each of them, so that no transfer
// runs on while the process ends and no temporary file stays behind. Never freed: a set
// destroyed at exit after this one still finds it.
class LiveTransfers {
public:
    static LiveTransfers& get() {
        static LiveTransfers* const live = [] {
            std::atexit([] { get().stopAll(); });
            return new LiveTransfers();
        }();
        return *live;
    }

    void add(CurlTransfers* transfers) {
        std::lock_guard<std::mutex> lock(_mutex);
        _all.insert(transfers);
    }
    void remove(CurlTransfers* transfers) {
        std::lock_guard<std::mutex> lock(_mutex);
        _all.erase(transfers);
    }

private:
    void stopAll() {
        std::set<CurlTransfers*> all;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            all = _all;
        }
        for (CurlTransfers* transfers : all)
            transfers->stop();
    }

    std::mutex _mutex;
    std::set<CurlTransfers*> _all;
};

// The temporary paths that transfers of every downloader in the process write. Two transfers
// into one storage path at once (from two downloaders) write files of their own: in a shared one
// the second's truncation would leave a hole in what the first renames into place. Never freed,
// like LiveTransfers: a transfer aborted at exit still gives its path back.
class TemporaryPaths {
public:
    static TemporaryPaths& get() {
        static TemporaryPaths* const paths = new TemporaryPaths();
        return *paths;
    }

    // The storage path with the suffix, or, while another transfer holds that, with a number
    // before the suffix.
    std::string claim(const std::string& storagePath, const std::string& suffix) {
        std::lock_guard<std::mutex> lock(_mutex);
        std::string path = storagePath + suffix;
        for (unsigned n = 1; !_claimed.insert(path).second; ++n)
            path = storagePath + "." + std::to_string(n) + suffix;
        return path;
    }
    void release(const std::string& path) {
        std::lock_guard<std::mutex> lock(_mutex);
        _claimed.erase(path);
    }

private:
    std::mutex _mutex;
    std::set<std::string> _claimed;
};

} // namespace

struct CurlTransfers::Transfer {
    // The temporary file is removed or renamed before, so that no transfer claims its path
    // while it is still there.
    ~Transfer() {
        if (file != nullptr)
            std::fclose(file);
        if (easy != nullptr)
            curl_easy_cleanup(easy);
        if (!temporaryPath.empty())
            TemporaryPaths::get().release(temporaryPath);
    }

    CurlTransfers* owner = nullptr;
    std::shared_ptr<const DownloadTask> task;
    std::string temporaryPath;
    CURL* easy = nullptr;
    FILE* file = nullptr;
    // No bound when empty.
    std::optional<uint64_t> maxFileSize;
    int64_t received = 0;
    long rejectedStatus = 0;
    int fileError = 0;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};
};

CurlTransfers::CurlTransfers(const DownloaderHints& hints, Progress progress, Finished finished)
    : _hints(hints), _progress(std::move(progress)), _finished(std::move(finished)) {
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    _multi = curl_multi_init();
    LiveTransfers::get().add(this);
}

CurlTransfers::~CurlTransfers() {
    LiveTransfers::get().remove(this);
    stop();
    curl_multi_cleanup(_multi);
}

void CurlTransfers::stop() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
        _waiting.clear();
    }
    curl_multi_wakeup(_multi);
    if (_thread.joinable())
        _thread.join();
}

void CurlTransfers::add(std::shared_ptr<const DownloadTask> task) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_stopping)
            return;
        _waiting.push_back(std::move(task));
        if (!_thread.joinable())
            _thread = std::thread([this] { run(); });
    }
    curl_multi_wakeup(_multi);
}

void CurlTransfers::run() {
    const size_t limit = std::max<uint32_t>(_hints.countOfMaxProcessingTasks, 1);
    for (;;) {
        std::vector<std::shared_ptr<const DownloadTask>> starting;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_stopping)
                break;
            while (!_waiting.empty() && _running.size() + starting.size() < limit) {
                starting.push_back(std::move(_waiting.front()));
                _waiting.pop_front();
            }
        }
        // A slot freed at once, or by a finished transfer, is filled before waiting again.
        bool slotFreed = false;
        for (auto& task : starting)
            slotFreed = !start(std::move(task)) || slotFreed;

        int active = 0;
        curl_multi_perform(_multi, &active);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(_multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            finish(transfer, message->data.result);
            slotFreed = true;
        }
        if (!slotFreed)
            curl_multi_poll(_multi, nullptr, 0, 1000, nullptr);
    }
    abortAll();
}

bool CurlTransfers::start(std::shared_ptr<const DownloadTask> task) {
    auto transfer = std::make_unique<Transfer>();
    transfer->owner = this;
    transfer->task = task;
    transfer->temporaryPath =
        TemporaryPaths::get().claim(task->storagePath, _hints.tempFileNameSuffix);
    if (_hints.maxFileSize > 0)
        transfer->maxFileSize = _hints.maxFileSize;
    if (task->maxFileSize &&
        (!transfer->maxFileSize || *task->maxFileSize < *transfer->maxFileSize))
        transfer->maxFileSize = task->maxFileSize;
    auto fail = [&](const TransferOutcome& outcome) {
        std::remove(transfer->temporaryPath.c_str());
        transfer.reset();
        _finished(task, outcome);
        return false;
    };
    transfer->file = std::fopen(transfer->temporaryPath.c_str(), "wb");
    if (transfer->file == nullptr)
        return fail(fileFailure(errno, "cannot open " + transfer->temporaryPath));
    CURL* easy = curl_easy_init();
    transfer->easy = easy;
    if (easy == nullptr)
        return fail({DownloadTask::ERROR_IMPL_INTERNAL, CURLE_FAILED_INIT, "no transfer handle"});
    curl_easy_setopt(easy, CURLOPT_URL, task->requestURL.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransfers::write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 8L);
    // Only web addresses: a script-given URL must not read local files or other services.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (_hints.timeoutInSeconds > 0) {
        const long seconds = static_cast<long>(_hints.timeoutInSeconds);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, seconds);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT,
                         static_cast<long>(std::max<uint32_t>(_hints.lowSpeedLimit, 1)));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, seconds);
    }
    // An announced length above the bound is refused here (curl reads 0 as no bound); write()
    // bounds a body without one.
    if (transfer->maxFileSize && *transfer->maxFileSize > 0)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(*transfer->maxFileSize));
    const CURLMcode added = curl_multi_add_handle(_multi, easy);
    if (added != CURLM_OK)
        return fail({DownloadTask::ERROR_IMPL_INTERNAL, static_cast<int>(added),
                     curl_multi_strerror(added)});
    _running.push_back(std::move(transfer));
    return true;
}

size_t CurlTransfers::write(char* data, size_t size, size_t count, void* userData) {
    Transfer* transfer = static_cast<Transfer*>(userData);
    long status = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    if (!isSuccessStatus(status)) {
        // An error page is not the file.
        transfer->rejectedStatus = status;
        return 0;
    }
    const size_t bytes = size * count;
    const std::optional<uint64_t>& limit = transfer->maxFileSize;
    if (limit && static_cast<uint64_t>(transfer->received) + bytes > *limit) {
        transfer->tooLarge = true;
        return 0;
    }
    if (std::fwrite(data, 1, bytes, transfer->file) != bytes) {
        transfer->fileError = errno;
        return 0;
    }
    transfer->received += static_cast<int64_t>(bytes);
    curl_off_t expected = -1;
    curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
    CurlTransfers* owner = transfer->owner;
    if (!owner->_stopping)
        owner->_progress(*transfer->task, static_cast<int64_t>(bytes), transfer->received,
                         static_cast<int64_t>(expected));
    return bytes;
}

void CurlTransfers::finish(Transfer* transfer, CURLcode result) {
    curl_multi_remove_handle(_multi, transfer->easy);
    long status = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    const bool closed = std::fclose(transfer->file) == 0;
    const int closeError = errno;
    transfer->file = nullptr;

    const DownloadTask& task = *transfer->task;
    // A response that is not 2xx is reported by its status, even when its announced length was
    // beyond the bound.
    const bool rejected =
        transfer->rejectedStatus != 0 ||
        (!isSuccessStatus(status) &&
         (result == CURLE_OK || (status != 0 && result == CURLE_FILESIZE_EXCEEDED)));
    TransferOutcome outcome{DownloadTask::ERROR_NO_ERROR, 0, ""};
    if (transfer->fileError != 0) {
        outcome = fileFailure(transfer->fileError, "cannot write " + transfer->temporaryPath);
    } else if (rejected) {
        outcome = {DownloadTask::ERROR_IMPL_INTERNAL, static_cast<int>(status),
                   "HTTP status " + std::to_string(status)};
    } else if (transfer->tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        outcome = {DownloadTask::ERROR_IMPL_INTERNAL, CURLE_FILESIZE_EXCEEDED,
                   "file larger than " + std::to_string(*transfer->maxFileSize) + " bytes"};
    } else if (result == CURLE_OK) {
        if (!closed)
            outcome = fileFailure(closeError, "cannot write " + transfer->temporaryPath);
        else if (std::rename(transfer->temporaryPath.c_str(), task.storagePath.c_str()) != 0)
            outcome = fileFailure(errno, "cannot rename to " + task.storagePath);
    } else {
        outcome = {DownloadTask::ERROR_IMPL_INTERNAL, static_cast<int>(result),
                   transfer->errorText[0] != '\0' ? transfer->errorText
                                                  : curl_easy_strerror(result)};
    }
    if (outcome.errorCode != DownloadTask::ERROR_NO_ERROR)
        std::remove(transfer->temporaryPath.c_str());

    std::shared_ptr<const DownloadTask> ended = transfer->task;
    _running.erase(std::find_if(_running.begin(), _running.end(),
                                [transfer](const auto& entry) { return entry.get() == transfer; }));
    _finished(ended, outcome);
}

void CurlTransfers::abortAll() {
    for (const auto& transfer : _running) {
        curl_multi_remove_handle(_multi, transfer->easy);
        std::fclose(transfer->file);
        transfer->file = nullptr;
        std::remove(transfer->temporaryPath.c_str());
    }
    _running.clear();
}

} // namespace network
} // namespace cocos2d
