/*
 * Carries a request through the downloader. A relative request is checked against the download
 * folder and the length limits, then prepared. Preparing either finds the file already present and
 * reports success at once, or creates the file's folders. Then a TaskRecord keyed by local path is
 * stored, and an engine task is created with that same path as its identifier. The engine
 * callbacks installed by reset look the record up by identifier, remove it and call its
 * completion, while progress goes to a hook guarded by its own mutex.
 */
#include "httpDownloader.h"

#include "CCConsole.h"
#include "CCFileUtils.h"

#include <direct.h>
#include <io.h>

#include <vector>

using cocos2d::network::Downloader;
using cocos2d::network::DownloaderHints;
using cocos2d::network::DownloadTask;

namespace {

// The suffix the engine gives to partial files while a transfer runs.
const char kTemporarySuffix[] = ".tmp";

// True when the folder followed by the path could name a place outside the folder: a ".."
// component, or an absolute path with no folder in front of it.
bool leavesFolder(const std::string& folder, const std::string& path) {
    if (folder.empty() && !path.empty() && (path[0] == '/' || path[0] == '\\'))
        return true;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        // Only a whole component equal to ".." counts: "a/../b" and "x/.." leave the folder, while
        // "..a/b" does not. The loop runs until start passes the size, so a trailing empty
        // component is checked too.
        if (path.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Both the URL and the local path must fit within kMaxRecordPath, that is 1023 characters.
bool fitsRecord(const std::string& url, const std::string& localPath) {
    return url.size() <= httpDownloader::kMaxRecordPath &&
           localPath.size() <= httpDownloader::kMaxRecordPath;
}

// The non-empty components between "/" characters, at most kMaxComponents of them.
std::vector<std::string> pathComponents(const std::string& path) {
    std::vector<std::string> components;
    size_t start = 0;
    while (start < path.size() && components.size() < httpDownloader::kMaxComponents) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        // Empty components from doubled or leading slashes are skipped, so "/a//b/c.png" gives a,
        // b and c.png. Only "/" separates components here.
        if (end > start)
            components.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

} // namespace

httpDownloader* httpDownloader::s_instance = nullptr;
int httpDownloader::s_live = 0;

httpDownloader* httpDownloader::Inst() {
    // Made on first use, and it counts toward LiveCount like any other instance.
    if (s_instance == nullptr)
        s_instance = new httpDownloader();
    return s_instance;
}

bool httpDownloader::Destroy(httpDownloader* downloader) {
    if (downloader == nullptr)
        return false;
    // Clearing the shared pointer lets the next Inst make a fresh object instead of returning the
    // deleted one.
    if (downloader == s_instance)
        s_instance = nullptr;
    delete downloader;
    return true;
}

httpDownloader::httpDownloader()
    : _downloadDir(cocos2d::FileUtils::getInstance()->getWritablePath()) {
    ++s_live;
    reset();
}

httpDownloader::~httpDownloader() {
    --s_live;
    // No transfer may report into a half-destroyed object.
    _downloader.reset();
}

void httpDownloader::reset() {
    // The old engine downloader is destroyed before the new one is made.
    _downloader.reset();
    // A negative time-out is clamped to 0 before the unsigned cast, so -5 gives 0 rather than
    // 4294967291. The leading 1 is the engine's count of tasks processed at once.
    const DownloaderHints hints{1, static_cast<uint32_t>(_timeoutSeconds > 0 ? _timeoutSeconds : 0),
                                kTemporarySuffix, kMaxDownloadBytes, kLowSpeedLimit};
    _downloader = std::make_unique<Downloader>(hints);
    // The error codes handed to this callback are discarded. Only the identifier and the failure
    // reach onTaskEnded, so the last curl and HTTP codes stay as they were.
    _downloader->onTaskError = [this](const DownloadTask& task, int, int, const std::string&) {
        onTaskEnded(task.identifier, false);
    };
    _downloader->onTaskProgress = [this](const DownloadTask&, int64_t bytesReceived,
                                         int64_t totalReceived, int64_t totalExpected) {
        onProgress(bytesReceived, totalReceived, totalExpected);
    };
    _downloader->onFileTaskSuccess = [this](const DownloadTask& task) {
        onTaskEnded(task.identifier, true);
    };
}

int httpDownloader::AsyncDownloadEx(const std::string& relativePath, const Completion& completion,
                                    uint16_t tag) {
    return startRelative(relativePath, completion, tag, false);
}

int httpDownloader::AsyncDownloadFresh(const std::string& relativePath,
                                       const Completion& completion, uint16_t tag) {
    return startRelative(relativePath, completion, tag, true);
}

int httpDownloader::startRelative(const std::string& relativePath, const Completion& completion,
                                  uint16_t tag, bool evenIfFound) {
    // The traversal check runs on the relative path before any URL or local path is built.
    if (leavesFolder(_downloadDir, relativePath))
        return -1;
    const std::string url = _rootUrl + relativePath;
    const std::string localPath = _downloadDir + relativePath;
    if (!fitsRecord(url, localPath))
        return -1;
    // Fresh requests skip the file-layer lookup, and makeDownloadFolders never returns 1, so they
    // always reach the download step.
    const int prepared =
        evenIfFound ? makeDownloadFolders(relativePath) : PrepareDownloadPath(relativePath);
    switch (prepared) {
    case -1:
        return -1;
    case 1:
        // A file that is found counts as a successful transfer for IsLastDownloadOK.
        _lastCurlCode = 0;
        _lastHttpCode = 200;
        // The completion may destroy this object: nothing is touched after it.
        if (completion)
            completion(true);
        return 1;
    default:
        // Without an address the path alone would be the URL, and the transfer would take its
        // first folder for a host name.
        if (_rootUrl.empty()) {
            cocos2d::log("httpDownloader: no download address for %s", relativePath.c_str());
            return -1;
        }
        // The URL and the local path are the root address and the download folder, each followed
        // by the relative path: root R with "img/a.png" gives R + "img/a.png".
        return StartDownloadTask(url, localPath, completion, tag);
    }
}

int httpDownloader::AsyncDownloadEasy(const std::string& url, const std::string& localPath,
                                      const Completion& completion, uint16_t tag) {
    if (url.empty() || localPath.empty())
        return -2;
    // Only -1 stops the request. A local path the file layer already finds, which gives 1, is
    // still downloaded.
    if (PrepareDownloadPath(localPath) == -1)
        return -1;
    return StartDownloadTask(url, localPath, completion, tag);
}

int httpDownloader::PrepareDownloadPath(const std::string& relativePath) {
    if (relativePath.size() > kMaxWorkingPath)
        return -1;
    // The lookup belongs to the file layer, so a file found outside the download folder also
    // counts.
    if (cocos2d::FileUtils::getInstance()->isFileExist(relativePath))
        return 1;
    return makeDownloadFolders(relativePath);
}

int httpDownloader::makeDownloadFolders(const std::string& relativePath) {
    if (relativePath.size() > kMaxWorkingPath)
        return -1;
    const std::vector<std::string> components = pathComponents(relativePath);
    if (components.empty())
        return -1;
    size_t length = _downloadDir.size();
    // The length of the deepest folder is the download folder plus each folder component and its
    // slash; the last component is the file name. A 10-character folder with "a/bb/c.png" gives 10
    // + 2 + 3 = 15.
    for (size_t i = 0; i + 1 < components.size(); ++i)
        length += components[i].size() + 1;
    if (length > kMaxWorkingPath)
        return -1;
    // A folder that cannot be made shows up as the transfer's failure.
    std::string folder = _downloadDir;
    for (size_t i = 0; i + 1 < components.size(); ++i) {
        folder += components[i] + "/";
        // _mkdir makes one level at a time, so folders are made from the outermost inward, and
        // existing ones are skipped.
        if (_access(folder.c_str(), 0) != 0)
            _mkdir(folder.c_str());
    }
    return 2;
}

int httpDownloader::StartDownloadTask(const std::string& url, const std::string& localPath,
                                      const Completion& completion, uint16_t tag) {
    if (!fitsRecord(url, localPath))
        return -1;
    // The record goes in before the task starts, so a callback finds it. An earlier record for the
    // same local path is replaced, and its completion is never called.
    _records.insert_or_assign(localPath, TaskRecord{url, localPath, tag, completion});
    // The version suffix is appended only to the address sent. The record keeps the plain URL.
    const std::string address = _resourceVer.empty() ? url : url + _resourceVer;
    // The local path serves as both the storage path and the task identifier that onTaskEnded
    // looks up.
    _downloader->createDownloadFileTask(address, localPath, localPath);
    return 1;
}

void httpDownloader::SetDownloadProgress(ProgressHook hook) {
    std::lock_guard<std::mutex> lock(_progressLock);
    // The replaced hook goes with the argument, after the lock is released.
    _progress.swap(hook);
}

void httpDownloader::EnableDownload(bool enabled) {
    std::lock_guard<std::mutex> lock(_lock);
    _enabled = enabled;
    _condition.notify_one();
}

void httpDownloader::CleanupAllDownload() {
    std::lock_guard<std::mutex> lock(_lock);
    _condition.notify_one();
}

bool httpDownloader::IsLastDownloadOK() const {
    // Curl code 0 with HTTP 204 is OK. HTTP 304, or any non-zero curl code, is not.
    return _lastCurlCode == 0 && _lastHttpCode >= 200 && _lastHttpCode <= 299;
}

void httpDownloader::onProgress(int64_t bytesReceived, int64_t totalReceived,
                                int64_t totalExpected) {
    ProgressHook hook;
    {
        std::lock_guard<std::mutex> lock(_progressLock);
        // The hook is copied under the lock and called outside it, so a hook that calls
        // SetDownloadProgress does not block on this non-recursive mutex.
        hook = _progress;
    }
    if (hook)
        hook(bytesReceived, totalReceived, totalExpected);
}

void httpDownloader::onTaskEnded(const std::string& identifier, bool succeeded) {
    auto found = _records.find(identifier);
    // Identifiers with no record are ignored.
    if (found == _records.end())
        return;
    // Removed first, so that a request made by the completion for the same path keeps its own.
    Completion completion = std::move(found->second.completion);
    _records.erase(found);
    // A file just written may shadow one that the file layer has already resolved elsewhere.
    if (succeeded)
        cocos2d::FileUtils::getInstance()->purgeCachedEntries();
    // The completion may destroy this object: nothing is touched after it.
    if (completion)
        completion(succeeded);
}
