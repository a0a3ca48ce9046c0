#include "assets-manager/AssetsManagerEx.h"

#include "CCConsole.h"
#include "CCDirector.h"
#include "CCEventDispatcher.h"
#include "CCFileUtils.h"
#include "CCScheduler.h"
#include "UpdaterFiles.h"
#include "ZipUnpacker.h"
#include "network/CCDownloader.h"

#include <algorithm>
#include <cstdio>

namespace cocos2d {
namespace extension {

using EventCode = EventAssetsManagerEx::EventCode;
namespace files = updater_files;

namespace {
constexpr uint32_t kMaxTransfers = 4;
constexpr uint32_t kTimeoutSeconds = 30;
} // namespace

// Absolute paths: no file key can take these identifiers.
const std::string AssetsManagerEx::VERSION_ID = "/@version";
const std::string AssetsManagerEx::MANIFEST_ID = "/@manifest";
const char* const AssetsManagerEx::LOCAL_MANIFEST_FILENAME = "project.manifest";
const char* const AssetsManagerEx::VERSION_FILENAME = "version.manifest";

AssetsManagerEx*
AssetsManagerEx::create(const std::string& manifestUrl, const std::string& storagePath,
                        bool setSearchPaths, const std::string& tempManifestName,
                        const std::string& tempSuffix, const std::string& packageUrl,
                        const std::string& remoteManifestUrl, const std::string& remoteVersionUrl) {
    auto* manager =
        new AssetsManagerEx(manifestUrl, storagePath, setSearchPaths, tempManifestName, tempSuffix,
                            packageUrl, remoteManifestUrl, remoteVersionUrl);
    manager->autorelease();
    return manager;
}

AssetsManagerEx::AssetsManagerEx(const std::string& manifestUrl, const std::string& storagePath,
                                 bool setSearchPaths, const std::string& tempManifestName,
                                 const std::string& tempSuffix, const std::string& packageUrl,
                                 const std::string& remoteManifestUrl,
                                 const std::string& remoteVersionUrl)
    : _eventName("__cc_assets_manager_" + std::to_string(_ID)), _setSearchPaths(setSearchPaths),
      _packageUrl(packageUrl), _remoteManifestUrl(remoteManifestUrl),
      _remoteVersionUrl(remoteVersionUrl), _alive(std::make_shared<bool>(true)) {
    FileUtils* fileUtils = FileUtils::getInstance();
    _storagePath = files::normalizedFolder(fileUtils->isAbsolutePath(storagePath)
                                               ? storagePath
                                               : fileUtils->getWritablePath() + storagePath);
    _tempPath =
        files::normalizedFolder(_storagePath.substr(0, _storagePath.size() - 1) + tempSuffix);
    _tempManifestPath = _tempPath + tempManifestName;
    if (_storagePath == "/")
        _refusal = "the storage folder is the root folder";
    else if (files::isSameOrInside(_storagePath, _tempPath))
        _refusal =
            "the temporary folder " + _tempPath + " is or holds the storage folder " + _storagePath;
    else if (!files::isSafeRelativePath(tempManifestName))
        _refusal = "the temporary manifest name leaves the temporary folder";
    if (!_refusal.empty())
        log("AssetsManagerEx: %s", _refusal.c_str());

    resetDownloader();
    loadLocalManifest(manifestUrl);
}

AssetsManagerEx::~AssetsManagerEx() {
    *_alive = false;
    _downloader.reset();
    if (_localManifest != nullptr)
        _localManifest->release();
    if (_remoteManifest != nullptr)
        _remoteManifest->release();
}

void AssetsManagerEx::resetDownloader() {
    _downloader = std::make_unique<network::Downloader>(
        network::DownloaderHints{kMaxTransfers, kTimeoutSeconds, ".tmp"});
    _downloader->onFileTaskSuccess = [this](const network::DownloadTask& task) {
        onTaskSuccess(task);
    };
    _downloader->onTaskError = [this](const network::DownloadTask& task, int errorCode,
                                      int errorCodeInternal, const std::string& message) {
        onTaskError(task, errorCode, errorCodeInternal, message);
    };
}

void AssetsManagerEx::loadLocalManifest(const std::string& manifestUrl) {
    _localManifest = new Manifest();
    if (!_localManifest->parseFile(_storagePath + LOCAL_MANIFEST_FILENAME) ||
        !_localManifest->isLoaded()) {
        _localManifest->release();
        _localManifest = new Manifest();
        _localManifest->parseFile(manifestUrl);
    }
    if (_localManifest->isLoaded())
        applySearchPaths();
    else
        log("AssetsManagerEx: no local manifest at %s", manifestUrl.c_str());
}

void AssetsManagerEx::applySearchPaths() {
    if (!_setSearchPaths || !_refusal.empty())
        return;
    std::vector<std::string> paths;
    for (std::string path : _localManifest->getSearchPaths()) {
        if (!files::isSafeRelativePath(path))
            continue;
        if (path.back() != '/')
            path += '/';
        paths.push_back(_storagePath + path);
    }
    paths.push_back(_storagePath);
    FileUtils* fileUtils = FileUtils::getInstance();
    for (const std::string& path : fileUtils->getSearchPaths()) {
        if (std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(path);
    }
    fileUtils->setSearchPaths(paths);
}

bool AssetsManagerEx::canWork() {
    if (!_refusal.empty()) {
        raise(EventCode::UPDATE_FAILED, "", _refusal);
        return false;
    }
    if (!_localManifest->isLoaded()) {
        raise(EventCode::ERROR_NO_LOCAL_MANIFEST);
        return false;
    }
    if (_interrupted) {
        raise(EventCode::UPDATE_FAILED, "", "interrupted");
        return false;
    }
    return true;
}

void AssetsManagerEx::checkUpdate() {
    if (!canWork())
        return;
    switch (_state) {
    case State::UNCHECKED:
    case State::PREDOWNLOAD_VERSION:
        downloadVersion();
        break;
    case State::UP_TO_DATE:
        raise(EventCode::ALREADY_UP_TO_DATE);
        break;
    case State::NEED_UPDATE:
    case State::FAIL_TO_UPDATE:
        raise(EventCode::NEW_VERSION_FOUND);
        break;
    default:
        break;
    }
}

void AssetsManagerEx::update() {
    requestUpdate(true);
}

void AssetsManagerEx::startUpdateManually() {
    requestUpdate(false);
}

void AssetsManagerEx::requestUpdate(bool waitInManualMode) {
    if (!canWork())
        return;
    _waitInManualMode = waitInManualMode;
    switch (_state) {
    case State::UNCHECKED:
    case State::PREDOWNLOAD_VERSION:
        _updateRequested = true;
        downloadVersion();
        break;
    case State::DOWNLOADING_VERSION:
    case State::DOWNLOADING_MANIFEST:
        _updateRequested = true;
        break;
    case State::NEED_UPDATE:
        if (!(waitInManualMode && _manualUpdate))
            startUpdate();
        break;
    case State::FAIL_TO_UPDATE:
        startUpdate();
        break;
    case State::UP_TO_DATE:
        raise(EventCode::ALREADY_UP_TO_DATE);
        break;
    default:
        break;
    }
}

void AssetsManagerEx::downloadFailedAssets() {
    if (_state == State::FAIL_TO_UPDATE && canWork())
        startUpdate();
}

void AssetsManagerEx::setInterruptFlag(bool interrupted) {
    _interrupted = interrupted;
    if (!interrupted)
        return;
    switch (_state) {
    case State::DOWNLOADING_VERSION:
    case State::DOWNLOADING_MANIFEST:
        resetDownloader();
        _state = State::UNCHECKED;
        _updateRequested = false;
        raise(EventCode::UPDATE_FAILED, "", "interrupted");
        break;
    case State::UPDATING:
        resetDownloader();
        _failed.insert(_inFlight.begin(), _inFlight.end());
        _inFlight.clear();
        endUpdate(false);
        break;
    default:
        break;
    }
}

std::string AssetsManagerEx::downloadAddress(const std::string& url) const {
    return url + _resourceVer;
}

void AssetsManagerEx::downloadVersion() {
    const std::string& url =
        _remoteVersionUrl.empty() ? _localManifest->getVersionFileUrl() : _remoteVersionUrl;
    if (url.empty()) {
        downloadManifest();
        return;
    }
    _state = State::DOWNLOADING_VERSION;
    const std::string path = _tempPath + VERSION_FILENAME;
    files::createParentFolders(path);
    _downloader->createDownloadFileTask(downloadAddress(url), path, VERSION_ID);
}

void AssetsManagerEx::onVersionDownloaded(bool ok) {
    if (ok) {
        Manifest* version = Manifest::create();
        if (version->parseFile(_tempPath + VERSION_FILENAME) &&
            version->versionEquals(_localManifest)) {
            _state = State::UP_TO_DATE;
            _updateRequested = false;
            raise(EventCode::ALREADY_UP_TO_DATE);
            return;
        }
    }
    // Without a usable version file the remote manifest decides.
    downloadManifest();
}

void AssetsManagerEx::downloadManifest() {
    const std::string& url =
        _remoteManifestUrl.empty() ? _localManifest->getManifestFileUrl() : _remoteManifestUrl;
    if (url.empty()) {
        _state = State::UNCHECKED;
        _updateRequested = false;
        raise(EventCode::ERROR_DOWNLOAD_MANIFEST, MANIFEST_ID, "no remote manifest address");
        return;
    }
    _state = State::DOWNLOADING_MANIFEST;
    files::createParentFolders(_tempManifestPath);
    _downloader->createDownloadFileTask(downloadAddress(url), _tempManifestPath, MANIFEST_ID);
}

void AssetsManagerEx::onManifestDownloaded(bool ok, int curleCode, const std::string& message) {
    if (!ok) {
        _state = State::UNCHECKED;
        _updateRequested = false;
        raise(EventCode::ERROR_DOWNLOAD_MANIFEST, MANIFEST_ID, message, curleCode);
        return;
    }
    auto* remote = new Manifest();
    if (!remote->parseFile(_tempManifestPath) || !remote->isLoaded()) {
        remote->release();
        _state = State::UNCHECKED;
        _updateRequested = false;
        raise(EventCode::ERROR_PARSE_MANIFEST, MANIFEST_ID, "the remote manifest does not parse");
        return;
    }
    if (_remoteManifest != nullptr)
        _remoteManifest->release();
    _remoteManifest = remote;
    if (_remoteManifest->versionEquals(_localManifest)) {
        _state = State::UP_TO_DATE;
        _updateRequested = false;
        raise(EventCode::ALREADY_UP_TO_DATE);
        return;
    }
    foundNewVersion();
}

void AssetsManagerEx::foundNewVersion() {
    _diff = _localManifest->genDiff(_remoteManifest);
    _verified.clear();
    _failed.clear();
    _totalDiffFileSize = 0;
    _verifiedBytes = 0;
    _totalFiles = 0;
    for (const auto& [key, diff] : _diff) {
        if (diff.type == Manifest::DiffType::DELETED)
            continue;
        ++_totalFiles;
        _totalDiffFileSize += std::max(diff.asset.size, 0.0);
    }
    _state = State::NEED_UPDATE;
    raise(EventCode::NEW_VERSION_FOUND);
    if (_updateRequested && !(_waitInManualMode && _manualUpdate))
        startUpdate();
}

std::string AssetsManagerEx::packageUrl() const {
    if (!_packageUrl.empty())
        return _packageUrl;
    if (_remoteManifest != nullptr && !_remoteManifest->getPackageUrl().empty())
        return _remoteManifest->getPackageUrl();
    return _localManifest->getPackageUrl();
}

void AssetsManagerEx::startUpdate() {
    _state = State::UPDATING;
    _updateRequested = false;
    _failed.clear();
    for (const auto& [key, diff] : _diff) {
        if (diff.type != Manifest::DiffType::DELETED && _verified.count(key) == 0 &&
            _inFlight.count(key) == 0)
            downloadAsset(key);
    }
    finishIfDone();
}

void AssetsManagerEx::downloadAsset(const std::string& key) {
    const std::string path = _tempPath + key;
    if (!files::isSafeRelativePath(key)) {
        onAssetFailed(key, "the file key leaves the storage folder", 0);
        return;
    }
    if (!files::createParentFolders(path)) {
        onAssetFailed(key, "cannot create the folder of " + path, 0);
        return;
    }
    _inFlight.insert(key);
    _downloader->createDownloadFileTask(downloadAddress(packageUrl() + key), path, key);
}

void AssetsManagerEx::onTaskSuccess(const network::DownloadTask& task) {
    if (task.identifier == VERSION_ID) {
        onVersionDownloaded(true);
    } else if (task.identifier == MANIFEST_ID) {
        onManifestDownloaded(true, 0, "");
    } else if (_inFlight.erase(task.identifier) != 0) {
        onAssetDownloaded(task.identifier);
        finishIfDone();
    }
}

void AssetsManagerEx::onTaskError(const network::DownloadTask& task, int errorCode,
                                  int errorCodeInternal, const std::string& message) {
    (void)errorCode;
    if (task.identifier == VERSION_ID) {
        onVersionDownloaded(false);
    } else if (task.identifier == MANIFEST_ID) {
        onManifestDownloaded(false, errorCodeInternal, message);
    } else if (_inFlight.count(task.identifier) != 0) {
        onAssetFailed(task.identifier, message, errorCodeInternal);
        finishIfDone();
    }
}

void AssetsManagerEx::onAssetDownloaded(const std::string& key) {
    const Manifest::Asset& asset = _diff[key].asset;
    const std::string path = _tempPath + key;
    const char* problem = nullptr;
    if (!files::md5Equals(files::md5OfFile(path), asset.md5))
        problem = "MD5 mismatch";
    else if (asset.size >= 0 && files::fileSize(path) != asset.size)
        problem = "size mismatch";
    if (problem != nullptr) {
        std::remove(path.c_str());
        onAssetFailed(key, problem, 0);
        return;
    }
    _verified.insert(key);
    _verifiedBytes += std::max(asset.size, 0.0);
    raise(EventCode::UPDATE_PROGRESSION, key);
    raise(EventCode::ASSET_UPDATED, key);
}

void AssetsManagerEx::onAssetFailed(const std::string& key, const std::string& message,
                                    int curleCode) {
    _inFlight.erase(key);
    _failed.insert(key);
    raise(EventCode::ERROR_UPDATING, key, message, curleCode);
}

void AssetsManagerEx::finishIfDone() {
    if (_state != State::UPDATING || !_inFlight.empty())
        return;
    endUpdate(_failed.empty() && applyUpdate());
}

bool AssetsManagerEx::applyUpdate() {
    for (const auto& [key, diff] : _diff) {
        if (diff.type == Manifest::DiffType::DELETED)
            continue;
        const std::string from = _tempPath + key;
        _verified.erase(key);
        std::string error;
        if (diff.asset.compressed) {
            const size_t slash = key.rfind('/');
            const std::string folder =
                _storagePath + (slash == std::string::npos ? "" : key.substr(0, slash + 1));
            const bool unpacked = unpackZip(from, folder, error);
            std::remove(from.c_str());
            if (!unpacked) {
                _failed.insert(key);
                raise(EventCode::ERROR_DECOMPRESS, key, error);
                return false;
            }
        } else if (!files::moveFile(from, _storagePath + key)) {
            _failed.insert(key);
            raise(EventCode::ERROR_UPDATING, key, "cannot move the file into storage");
            return false;
        }
    }
    for (const auto& [key, diff] : _diff) {
        if (diff.type == Manifest::DiffType::DELETED && files::isSafeRelativePath(key))
            std::remove((_storagePath + key).c_str());
    }
    if (!files::writeFileAtomically(_storagePath + LOCAL_MANIFEST_FILENAME,
                                    _remoteManifest->getText())) {
        raise(EventCode::ERROR_UPDATING, MANIFEST_ID, "cannot write the local manifest");
        return false;
    }
    std::swap(_localManifest, _remoteManifest);
    files::removeFolder(_tempPath);
    applySearchPaths();
    return true;
}

void AssetsManagerEx::endUpdate(bool succeeded) {
    if (succeeded) {
        _state = State::UP_TO_DATE;
        _diff.clear();
        raise(EventCode::UPDATE_FINISHED);
    } else {
        _state = State::FAIL_TO_UPDATE;
        raise(EventCode::UPDATE_FAILED);
    }
}

float AssetsManagerEx::percentByFile() const {
    return _totalFiles == 0 ? 100.0f
                            : static_cast<float>(100.0 * static_cast<double>(_verified.size()) /
                                                 static_cast<double>(_totalFiles));
}

float AssetsManagerEx::percent() const {
    return _totalDiffFileSize > 0 ? static_cast<float>(100.0 * _verifiedBytes / _totalDiffFileSize)
                                  : percentByFile();
}

void AssetsManagerEx::raise(EventCode code, const std::string& assetId, const std::string& message,
                            int curleCode) {
    _events.push_back(std::make_unique<EventAssetsManagerEx>(
        _eventName, this, code, percent(), percentByFile(), assetId, message, curleCode));
    if (_events.size() > 1)
        return;
    std::shared_ptr<bool> alive = _alive;
    Director::getInstance()->getScheduler()->performFunctionInCocosThread([this, alive] {
        if (*alive)
            deliverEvents();
    });
}

void AssetsManagerEx::deliverEvents() {
    std::vector<std::unique_ptr<EventAssetsManagerEx>> events;
    events.swap(_events);
    // A listener may release the updater; it stays until this delivery ends.
    retain();
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    for (const auto& event : events)
        dispatcher->dispatchEvent(event.get());
    events.clear();
    release();
}

} // namespace extension
} // namespace cocos2d
