#pragma once

#include "network/CCDownloader.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// Fetches single files over HTTP: root address + relative path into download folder + the same
// path, one transfer at a time, reporting each request's end through its completion. A file that
// the file layer already finds is not fetched: its completion is told of success at once.
class httpDownloader {
public:
    using Completion = std::function<void(bool succeeded)>;
    // Bytes received in this step, in total, and expected in total.
    using ProgressHook =
        std::function<void(int64_t bytesReceived, int64_t totalReceived, int64_t totalExpected)>;

    // Longest relative path, and longest download folder with the folders of a path.
    static constexpr size_t kMaxWorkingPath = 255;
    // Longest URL and local path of a request.
    static constexpr size_t kMaxRecordPath = 1023;
    // Components of a relative path taken for its folders.
    static constexpr size_t kMaxComponents = 32;
    // A file larger than this (a build setting) is refused, and a transfer slower than
    // kLowSpeedLimit bytes a second for the whole time-out is aborted; both fail as usual.
    static constexpr uint64_t kMaxDownloadBytes = cocos2d::network::kClientMaxFileSize;
    static constexpr uint32_t kLowSpeedLimit = cocos2d::network::kClientLowSpeedLimit;

    struct TaskRecord {
        std::string url;
        std::string localPath;
        uint16_t tag;
        Completion completion;
    };

    // The shared instance, made on first use.
    static httpDownloader* Inst();
    // False for null; otherwise destroys the engine downloader, then the object (pending
    // completions are dropped uncalled). The shared instance is made afresh by the next Inst.
    static bool Destroy(httpDownloader* downloader);

    httpDownloader();
    ~httpDownloader();
    // Downloaders alive in the process, the shared one included.
    static int LiveCount() { return s_live; }
    httpDownloader(const httpDownloader&) = delete;
    httpDownloader& operator=(const httpDownloader&) = delete;

    // A new engine downloader with the current time-out; requests in flight keep their records
    // and none of their completions is called.
    void reset();

    // 1: the file exists (completion already called with true) or its download started;
    // -1: refused (no component, a path that leaves the download folder, or beyond the limits).
    int AsyncDownloadEx(const std::string& relativePath, const Completion& completion,
                        uint16_t tag);
    // The same, but fetched even when the file layer finds a file of that path: for a copy in
    // the download folder that shadows a broken one found elsewhere (1 started, -1 refused).
    int AsyncDownloadFresh(const std::string& relativePath, const Completion& completion,
                           uint16_t tag);
    // A full URL into a local path of the caller's, even when the file exists: 1 started,
    // -2 empty URL or local path, -1 refused.
    int AsyncDownloadEasy(const std::string& url, const std::string& localPath,
                          const Completion& completion, uint16_t tag);
    // 1: the file layer finds the path; 2: not found, its folders now exist under the download
    // folder; -1: no component, or beyond the limits.
    int PrepareDownloadPath(const std::string& relativePath);
    // Records the request (replacing one for the same local path) and hands it to the engine;
    // 1, or -1 for a URL or local path beyond the limits.
    int StartDownloadTask(const std::string& url, const std::string& localPath,
                          const Completion& completion, uint16_t tag);

    // Called from the transfer thread; an empty hook turns progress reports off.
    void SetDownloadProgress(ProgressHook hook);

    void EnableDownload(bool enabled);
    bool IsEnableDownaload() const { return _enabled; }
    // Wakes a waiter of the downloader's lock; cancels nothing.
    void CleanupAllDownload();

    void SetDownloadURL(const std::string& url) { _rootUrl = url; }
    const std::string& GetDownloadURL() const { return _rootUrl; }
    void SetDownloadDir(const std::string& folder) { _downloadDir = folder; }
    const std::string& GetDownloadDir() const { return _downloadDir; }
    void SetResourceVer(const std::string& suffix) { _resourceVer = suffix; }
    const std::string& GetResourceVer() const { return _resourceVer; }
    // Takes effect at the next reset.
    void SetTimeOut(int32_t seconds) { _timeoutSeconds = seconds; }
    int32_t GetTimeOut() const { return _timeoutSeconds; }
    void SetSpeedLimit(int32_t limit) { _speedLimit = limit; }
    int32_t GetSpeedLimit() const { return _speedLimit; }
    void SetLastCurlCode(int32_t code) { _lastCurlCode = code; }
    int32_t GetLastCurlCode() const { return _lastCurlCode; }
    void SetLastHttpCode(int32_t status) { _lastHttpCode = status; }
    int32_t GetLastHttpCode() const { return _lastHttpCode; }
    bool IsLastDownloadOK() const;

    // Requests in flight, by local path.
    const std::map<std::string, TaskRecord>& GetTaskRecords() const { return _records; }

private:
    int startRelative(const std::string& relativePath, const Completion& completion, uint16_t tag,
                      bool evenIfFound);
    // 2: the path's folders now exist under the download folder; -1: no component, or beyond
    // the limits.
    int makeDownloadFolders(const std::string& relativePath);
    void onProgress(int64_t bytesReceived, int64_t totalReceived, int64_t totalExpected);
    void onTaskEnded(const std::string& identifier, bool succeeded);

    static httpDownloader* s_instance;
    static int s_live;

    std::mutex _lock;
    std::condition_variable _condition;
    std::string _rootUrl;
    std::string _downloadDir;
    int32_t _lastCurlCode = 0;
    int32_t _lastHttpCode = 200;
    bool _enabled = true;
    // Set on the main thread, called from the transfer thread.
    std::mutex _progressLock;
    ProgressHook _progress;
    int32_t _timeoutSeconds = 3;
    int32_t _speedLimit = 0;
    std::unique_ptr<cocos2d::network::Downloader> _downloader;
    std::map<std::string, TaskRecord> _records;
    std::string _resourceVer;
};
