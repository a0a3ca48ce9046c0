/*
 * Drives the updater through a chain of callbacks on the main thread. A request passes canWork,
 * then startCheck clears the temporary folder on the worker and hands on to downloadVersion,
 * downloadManifest and onManifestDownloaded, which parses and diffs on the worker and ends in
 * foundNewVersion. startUpdate then feeds keys through pump, downloadAsset and stageDownload until
 * pump calls commit or failUpdate. Downloader results come back through onTaskSuccess and
 * onTaskError, routed by task identifier. Every worker hop goes through runOnWorker, whose
 * _generation and _lifetime checks drop results of interrupted or destroyed updaters, and every
 * report goes through raise.
 */
#include "assets-manager/AssetsManagerEx.h"

#include "AssetStaging.h"
#include "CCAsyncTaskPool.h"
#include "CCConsole.h"
#include "CCDirector.h"
#include "CCEventDispatcher.h"
#include "CCFileUtils.h"
#include "CCScheduler.h"
#include "UpdaterFiles.h"
#include "network/CCDownloader.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>

namespace cocos2d {
namespace extension {

using EventCode = EventAssetsManagerEx::EventCode;
namespace files = updater_files;

namespace {
// Bounds both the downloader's parallel transfers and the number of keys pump keeps in _inFlight.
constexpr uint32_t kMaxTransfers = 4;
constexpr uint32_t kTimeoutSeconds = 30;
// Its own worker: a long unpack must not hold up texture loads (IO) or path searches (OTHER).
constexpr auto kWorker = AsyncTaskPool::TaskType::TASK_NETWORK;

// Tolerates null, since either manifest may not exist yet.
void releaseManifest(Manifest* manifest) {
    if (manifest != nullptr)
        manifest->release();
}
} // namespace

// Absolute paths: no file key can take these identifiers.
const std::string AssetsManagerEx::VERSION_ID = "/@version";
// Also the asset id of a failed commit, so listeners see it in ERROR_UPDATING.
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
    // Autoreleased: the caller must retain the updater to keep it past the current frame.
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
      _remoteVersionUrl(remoteVersionUrl), _lifetime(std::make_shared<Lifetime>()) {
    FileUtils* fileUtils = FileUtils::getInstance();
    _storagePath = files::normalizedFolder(fileUtils->isAbsolutePath(storagePath)
                                               ? storagePath
                                               : fileUtils->getWritablePath() + storagePath);
    // Drops the storage path's last character, the separator of the normalized folder, and appends
    // the suffix: storage "/data/pkg/" with "_temp" gives "/data/pkg_temp" before normalizing.
    _tempPath =
        files::normalizedFolder(_storagePath.substr(0, _storagePath.size() - 1) + tempSuffix);
    _tempManifestPath = _tempPath + tempManifestName;
    // A refused updater is still built and loads its manifest, but canWork turns every request
    // into UPDATE_FAILED with this reason.
    if (_storagePath == "/")
        _refusal = "the storage folder is the root folder";
    else if (files::isSameOrInside(_storagePath, _tempPath))
        _refusal =
            "the temporary folder " + _tempPath + " is or holds the storage folder " + _storagePath;
    else if (!files::isSafeRelativePath(tempManifestName))
        _refusal = "the temporary manifest name leaves the temporary folder";
    if (!_refusal.empty())
        log("AssetsManagerEx: %s", _refusal.c_str());
    else if (recoverUnfinishedCommit(_storagePath, _tempPath))
        log("AssetsManagerEx: an update cut short while moving into %s was taken back",
            _storagePath.c_str());

    resetDownloader();
    loadLocalManifest(manifestUrl);
}

// Marks the lifetime dead first, so queued deliveries and worker completions become no-ops, and
// sets the cancel flag so staging work on the worker sees it.
AssetsManagerEx::~AssetsManagerEx() {
    _lifetime->alive = false;
    if (_cancelled)
        *_cancelled = true;
    _downloader.reset();
    // Work still on the worker may read the manifests: the last of it to come back releases them.
    if (_lifetime->onWorker == 0) {
        releaseManifest(_localManifest);
        releaseManifest(_remoteManifest);
    } else {
        _lifetime->leftManifests = {_localManifest, _remoteManifest};
    }
    // The removal is queued on the updater's worker, behind any of its work still there, and only
    // when a check or update used the folder.
    if (_usedTemporary) {
        const std::string temporary = _tempPath;
        AsyncTaskPool::getInstance()->enqueue(
            kWorker, [](void*) {}, nullptr, [temporary] { files::removeFolder(temporary); });
    }
}

// Replacing the downloader drops the old one with its transfers, which is how interrupts cancel
// them; the callbacks capture this and live only as long as the downloader the updater owns.
void AssetsManagerEx::resetDownloader() {
    // The client's bounds on size and speed hold for every transfer.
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

// The count rises before queuing and falls when the completion runs on the main thread. work
// always runs; done runs only while the updater lives and no interrupt has raised _generation
// since queuing. After destruction, the completion that brings the count to zero releases the
// manifests the destructor left.
void AssetsManagerEx::runOnWorker(std::function<void()> work, std::function<void()> done) {
    std::shared_ptr<Lifetime> lifetime = _lifetime;
    ++lifetime->onWorker;
    const unsigned generation = _generation;
    AsyncTaskPool::getInstance()->enqueue(
        kWorker,
        [this, lifetime, generation, done = std::move(done)](void*) {
            --lifetime->onWorker;
            if (lifetime->alive) {
                if (generation == _generation)
                    done();
            } else if (lifetime->onWorker == 0) {
                for (Manifest* manifest : lifetime->leftManifests)
                    releaseManifest(manifest);
                lifetime->leftManifests.clear();
            }
        },
        nullptr, std::move(work));
}

// Prefers the project.manifest an earlier update wrote into storage and falls back to the bundled
// one; when neither loads, the unloaded manifest stays so that canWork reports
// ERROR_NO_LOCAL_MANIFEST.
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

// Builds the new order: the manifest's search paths under storage, then storage itself, then the
// file layer's existing paths not already listed. With storage "/s/" and search path "res", the
// list starts "/s/res/", "/s/". Entries failing isSafeRelativePath are skipped.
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

// Checks in a fixed order: a refused folder pair, then a missing local manifest, then the
// interrupt flag; each raises one event.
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
    // A check already under way is left alone; a finished one reports its result again without
    // fetching anything.
    switch (_state) {
    case State::UNCHECKED:
        startCheck();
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
    // During a check the request is only remembered, and foundNewVersion acts on it; an update
    // already running is not restarted.
    switch (_state) {
    case State::UNCHECKED:
        _updateRequested = true;
        startCheck();
        break;
    case State::PREDOWNLOAD_VERSION:
    case State::DOWNLOADING_VERSION:
    case State::DOWNLOADING_MANIFEST:
    case State::MANIFEST_LOADED:
        _updateRequested = true;
        break;
    case State::NEED_UPDATE:
        // update() in manual mode stops here in NEED_UPDATE until startUpdateManually.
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

// Re-runs the whole update over the same diff, so every non-deleted file is downloaded again, not
// only the failed ones.
void AssetsManagerEx::downloadFailedAssets() {
    if (_state == State::FAIL_TO_UPDATE && canWork())
        startUpdate();
}

// Clearing the flag only lets later requests pass canWork; nothing that was stopped resumes.
void AssetsManagerEx::setInterruptFlag(bool interrupted) {
    _interrupted = interrupted;
    if (!interrupted)
        return;
    switch (_state) {
    case State::PREDOWNLOAD_VERSION:
    case State::DOWNLOADING_VERSION:
    case State::DOWNLOADING_MANIFEST:
    case State::MANIFEST_LOADED:
        // A new downloader cancels the version or manifest transfer, and the raised generation
        // drops a parse still on the worker; the check returns to UNCHECKED.
        resetDownloader();
        ++_generation;
        endCheck(State::UNCHECKED);
        raise(EventCode::UPDATE_FAILED, "", "interrupted");
        break;
    case State::UPDATING:
        // Commit and failure cleanup run to their end once begun.
        if (_ending)
            break;
        resetDownloader();
        *_cancelled = true;
        ++_generation;
        for (const auto& [key, downloaded] : _inFlight)
            _failed.insert(key);
        // Unfinished keys count as failed; _staging is zeroed because the dropped completions
        // would never decrement it.
        _failed.insert(_waiting.begin(), _waiting.end());
        _inFlight.clear();
        _waiting.clear();
        _staging = 0;
        failUpdate();
        break;
    default:
        break;
    }
}

// Plain concatenation: "a.png" with resource version "?v=3" becomes "a.png?v=3".
std::string AssetsManagerEx::downloadAddress(const std::string& url) const {
    return url + _resourceVer;
}

void AssetsManagerEx::startCheck() {
    // The state changes at once, so requests made while the folder is being cleared see a check
    // under way.
    _state = State::PREDOWNLOAD_VERSION;
    _usedTemporary = true;
    // The check begins once the worker is past what an earlier updater of this folder left.
    const std::string temporary = _tempPath;
    runOnWorker([temporary] { files::removeFolder(temporary); }, [this] { downloadVersion(); });
}

void AssetsManagerEx::downloadVersion() {
    const std::string& url =
        _remoteVersionUrl.empty() ? _localManifest->getVersionFileUrl() : _remoteVersionUrl;
    // Without a version file address the check goes straight to the remote manifest.
    if (url.empty()) {
        downloadManifest();
        return;
    }
    _state = State::DOWNLOADING_VERSION;
    const std::string path = _tempPath + VERSION_FILENAME;
    files::createParentFolders(path);
    // Identified by VERSION_ID, so onTaskSuccess and onTaskError route it back here; its body may
    // not exceed kMaxManifestBytes.
    _downloader->createDownloadFileTask(downloadAddress(url), path, VERSION_ID, kMaxManifestBytes);
}

void AssetsManagerEx::onVersionDownloaded(bool ok) {
    if (!ok) {
        // Without a usable version file the remote manifest decides.
        downloadManifest();
        return;
    }
    // Only the version string is compared, and an equal version ends the check as up to date
    // without fetching the manifest. The flag is shared so that the worker's answer reaches the
    // completion.
    auto sameVersion = std::make_shared<bool>(false);
    const std::string path = _tempPath + VERSION_FILENAME;
    const std::string installed = _localManifest->getVersion();
    runOnWorker(
        [sameVersion, path, installed] {
            std::string text;
            Manifest version;
            *sameVersion = files::readFile(path, text) && version.parseJSONString(text) &&
                           version.getVersion() == installed;
        },
        [this, sameVersion] {
            if (!*sameVersion) {
                downloadManifest();
                return;
            }
            endCheck(State::UP_TO_DATE);
            raise(EventCode::ALREADY_UP_TO_DATE);
        });
}

void AssetsManagerEx::downloadManifest() {
    const std::string& url =
        _remoteManifestUrl.empty() ? _localManifest->getManifestFileUrl() : _remoteManifestUrl;
    if (url.empty()) {
        endCheck(State::UNCHECKED);
        raise(EventCode::ERROR_DOWNLOAD_MANIFEST, MANIFEST_ID, "no remote manifest address");
        return;
    }
    _state = State::DOWNLOADING_MANIFEST;
    files::createParentFolders(_tempManifestPath);
    _downloader->createDownloadFileTask(downloadAddress(url), _tempManifestPath, MANIFEST_ID,
                                        kMaxManifestBytes);
}

void AssetsManagerEx::onManifestDownloaded(bool ok, int curleCode, const std::string& message) {
    if (!ok) {
        endCheck(State::UNCHECKED);
        raise(EventCode::ERROR_DOWNLOAD_MANIFEST, MANIFEST_ID, message, curleCode);
        return;
    }
    _state = State::MANIFEST_LOADED;
    struct Reading {
        std::unique_ptr<Manifest> remote = std::make_unique<Manifest>();
        bool parsed = false;
        std::map<std::string, Manifest::AssetDiff> diff;
    };
    auto reading = std::make_shared<Reading>();
    const std::string path = _tempManifestPath;
    // Only the main thread releases the local manifest, and not before the worker is done.
    const Manifest* local = _localManifest;
    runOnWorker(
        [reading, path, local] {
            std::string text;
            // Parsing and diffing happen on the worker; a diff is computed only when the versions
            // differ.
            reading->parsed = files::readFile(path, text) &&
                              reading->remote->parseJSONString(text) && reading->remote->isLoaded();
            if (reading->parsed && !reading->remote->versionEquals(local))
                reading->diff = local->genDiff(reading->remote.get());
        },
        [this, reading] {
            if (!reading->parsed) {
                const std::string& why = reading->remote->getParseError();
                endCheck(State::UNCHECKED);
                raise(EventCode::ERROR_PARSE_MANIFEST, MANIFEST_ID,
                      "the remote manifest does not parse" + (why.empty() ? "" : ": " + why));
                return;
            }
            // The new manifest replaces any earlier remote one, which is released.
            releaseManifest(_remoteManifest);
            _remoteManifest = reading->remote.release();
            if (_remoteManifest->versionEquals(_localManifest)) {
                endCheck(State::UP_TO_DATE);
                raise(EventCode::ALREADY_UP_TO_DATE);
                return;
            }
            foundNewVersion(std::move(reading->diff));
        });
}

void AssetsManagerEx::endCheck(State state) {
    _state = state;
    // An update that follows keeps the remote manifest beside its files.
    if (state == State::NEED_UPDATE)
        return;
    _updateRequested = false;
    // The check's two files are all the temporary folder holds now.
    std::remove((_tempPath + VERSION_FILENAME).c_str());
    std::remove(_tempManifestPath.c_str());
    std::error_code ignored;
    // std::filesystem::remove deletes only an empty folder, so anything else left in the temporary
    // folder keeps it; the error is ignored.
    std::filesystem::remove(_tempPath, ignored);
}

void AssetsManagerEx::foundNewVersion(std::map<std::string, Manifest::AssetDiff> changes) {
    _diff = std::move(changes);
    _staged.clear();
    _failed.clear();
    _totalDiffFileSize = 0;
    _verifiedBytes = 0;
    _totalFiles = 0;
    // Deletions download nothing and a file of unknown size adds no bytes: sizes 100 and unknown
    // give 2 files and 100 bytes.
    for (const auto& [key, diff] : _diff) {
        if (diff.type == Manifest::DiffType::DELETED)
            continue;
        ++_totalFiles;
        _totalDiffFileSize += std::max(diff.asset.size, 0.0);
    }
    endCheck(State::NEED_UPDATE);
    raise(EventCode::NEW_VERSION_FOUND);
    // Starts at once only if an update was asked for during the check, and not by update() in
    // manual mode.
    if (_updateRequested && !(_waitInManualMode && _manualUpdate))
        startUpdate();
}

// An address given at construction wins, then the remote manifest's, then the local one's.
std::string AssetsManagerEx::packageUrl() const {
    if (!_packageUrl.empty())
        return _packageUrl;
    if (_remoteManifest != nullptr && !_remoteManifest->getPackageUrl().empty())
        return _remoteManifest->getPackageUrl();
    return _localManifest->getPackageUrl();
}

std::string AssetsManagerEx::stagingFolder() const {
    return _tempPath + "staged/";
}

void AssetsManagerEx::startUpdate() {
    _state = State::UPDATING;
    _updateRequested = false;
    _ending = false;
    _usedTemporary = true;
    _staged.clear();
    _failed.clear();
    _verifiedBytes = 0;
    // Each update gets a fresh cancel flag, so an earlier update's cancellation does not carry
    // over.
    _cancelled = std::make_shared<std::atomic<bool>>(false);
    _waiting.clear();
    for (const auto& [key, diff] : _diff) {
        if (diff.type != Manifest::DiffType::DELETED)
            _waiting.push_back(key);
    }
    pump();
}

void AssetsManagerEx::pump() {
    // Keeps at most kMaxTransfers transfers running. The update ends only when nothing is waiting,
    // in transfer or on the worker, and _ending makes it end once; an update with only deletions
    // commits at once.
    while (_inFlight.size() < kMaxTransfers && !_waiting.empty()) {
        const std::string key = _waiting.front();
        _waiting.pop_front();
        downloadAsset(key);
    }
    if (_state != State::UPDATING || _ending || !_inFlight.empty() || _staging > 0)
        return;
    _ending = true;
    if (_failed.empty())
        commit();
    else
        failUpdate();
}

void AssetsManagerEx::downloadAsset(const std::string& key) {
    if (!files::isSafeRelativePath(key)) {
        onAssetFailed(key, "the file key leaves the storage folder", 0);
        return;
    }
    // Downloads take numbered names in one folder: no folder is made for a file's key before
    // the file reaches storage.
    const std::string path = stagingFolder() + std::to_string(_nextDownload++);
    if (!files::createParentFolders(path)) {
        onAssetFailed(key, "cannot create the folder of " + path, 0);
        return;
    }
    _inFlight[key] = path;
    // A body larger than the manifest says is cut off; a file without a size takes the
    // client's bound.
    const double size = _diff[key].asset.size;
    std::optional<uint64_t> bound;
    // A manifest size of 2048 cuts the body at 2048 bytes; a size at or above the client's bound
    // leaves the bound unset.
    if (size >= 0 && size < static_cast<double>(network::kClientMaxFileSize))
        bound = static_cast<uint64_t>(size);
    _downloader->createDownloadFileTask(downloadAddress(packageUrl() + key), path, key, bound);
}

void AssetsManagerEx::onTaskSuccess(const network::DownloadTask& task) {
    if (task.identifier == VERSION_ID) {
        onVersionDownloaded(true);
    } else if (task.identifier == MANIFEST_ID) {
        onManifestDownloaded(true, 0, "");
    } else if (auto found = _inFlight.find(task.identifier); found != _inFlight.end()) {
        const std::string downloaded = found->second;
        // Erased before staging; stageDownload raises _staging before pump runs, so pump cannot
        // end the update between the two.
        _inFlight.erase(found);
        stageDownload(task.identifier, downloaded);
        pump();
    }
}

void AssetsManagerEx::onTaskError(const network::DownloadTask& task, int errorCode,
                                  int errorCodeInternal, const std::string& message) {
    (void)errorCode;
    if (task.identifier == VERSION_ID) {
        onVersionDownloaded(false);
    } else if (task.identifier == MANIFEST_ID) {
        // The internal error code is what listeners see as the transport code.
        onManifestDownloaded(false, errorCodeInternal, message);
    } else if (_inFlight.erase(task.identifier) != 0) {
        onAssetFailed(task.identifier, message, errorCodeInternal);
        pump();
    }
}

void AssetsManagerEx::stageDownload(const std::string& key, const std::string& downloaded) {
    ++_staging;
    auto staging = std::make_shared<Staging>();
    // Copied so the worker never reads _diff, which the main thread may change.
    const Manifest::Asset asset = _diff[key].asset;
    const ZipLimits limits{Manifest::kMaxAssets, network::kClientMaxFileSize, kMaxUnpackRatio,
                           kUnpackGraceBytes};
    // The worker holds this update's flag itself, so a later update's new flag does not reach it.
    std::shared_ptr<std::atomic<bool>> cancelled = _cancelled;
    runOnWorker([staging, key, downloaded, asset, limits,
                 cancelled] { *staging = stageAsset(key, downloaded, asset, limits, *cancelled); },
                [this, key, staging, asset] {
                    --_staging;
                    if (staging->ok) {
                        _staged[key] = std::move(staging->files);
                        // Only staged files count toward the bytes shown by percent().
                        _verifiedBytes += std::max(asset.size, 0.0);
                        raise(EventCode::UPDATE_PROGRESSION, key);
                        raise(EventCode::ASSET_UPDATED, key);
                    } else {
                        _failed.insert(key);
                        raise(staging->error, key, staging->message);
                    }
                    pump();
                });
}

void AssetsManagerEx::onAssetFailed(const std::string& key, const std::string& message,
                                    int curleCode) {
    _failed.insert(key);
    raise(EventCode::ERROR_UPDATING, key, message, curleCode);
}

void AssetsManagerEx::commit() {
    auto plan = std::make_shared<Commit>();
    plan->storage = _storagePath;
    plan->temporary = _tempPath;
    // The keys stay for the progress of the last events.
    for (auto& [key, staged] : _staged) {
        // std::map orders the keys, so files are placed in key order, and of two files staged to
        // one path, the later key's wins.
        std::move(staged.begin(), staged.end(), std::back_inserter(plan->files));
        staged.clear();
    }
    for (const auto& [key, diff] : _diff) {
        // Deletions whose key fails isSafeRelativePath are skipped without a report.
        if (diff.type == Manifest::DiffType::DELETED && files::isSafeRelativePath(key))
            plan->deletions.push_back(key);
    }
    plan->manifestStaged = stagingFolder() + "manifest";
    plan->manifestName = LOCAL_MANIFEST_FILENAME;
    plan->manifestText = _remoteManifest->getText();
    auto outcome = std::make_shared<CommitOutcome>();
    runOnWorker([plan, outcome] { *outcome = commitUpdate(*plan, MANIFEST_ID); },
                [this, outcome] {
                    _ending = false;
                    // Files came, went or came back in storage while the file layer may have
                    // remembered where it found them.
                    FileUtils::getInstance()->purgeCachedEntries();
                    if (!outcome->ok) {
                        _failed.insert(outcome->assetId);
                        _state = State::FAIL_TO_UPDATE;
                        raise(EventCode::ERROR_UPDATING, outcome->assetId, outcome->message);
                        raise(EventCode::UPDATE_FAILED);
                        return;
                    }
                    // After the swap the old local manifest sits in _remoteManifest until the next
                    // check replaces it or the updater goes.
                    std::swap(_localManifest, _remoteManifest);
                    applySearchPaths();
                    _state = State::UP_TO_DATE;
                    _diff.clear();
                    raise(EventCode::UPDATE_FINISHED);
                });
}

void AssetsManagerEx::failUpdate() {
    // _ending keeps interrupts away while the folder goes. The whole temporary folder is removed,
    // staged files and remote manifest file included; a retry downloads again from the diff and
    // manifest held in memory.
    _ending = true;
    _staged.clear();
    const std::string temporary = _tempPath;
    runOnWorker([temporary] { files::removeFolder(temporary); },
                [this] {
                    _ending = false;
                    _state = State::FAIL_TO_UPDATE;
                    raise(EventCode::UPDATE_FAILED);
                });
}

float AssetsManagerEx::percentByFile() const {
    // By files staged: 3 of 4 gives 75; with no file to download it is 100.
    return _totalFiles == 0 ? 100.0f
                            : static_cast<float>(100.0 * static_cast<double>(_staged.size()) /
                                                 static_cast<double>(_totalFiles));
}

float AssetsManagerEx::percent() const {
    // By bytes when any size is known: 50 of 200 verified bytes gives 25; otherwise by files.
    return _totalDiffFileSize > 0 ? static_cast<float>(100.0 * _verifiedBytes / _totalDiffFileSize)
                                  : percentByFile();
}

void AssetsManagerEx::raise(EventCode code, const std::string& assetId, const std::string& message,
                            int curleCode) {
    _events.push_back(std::make_unique<EventAssetsManagerEx>(
        _eventName, this, code, percent(), percentByFile(), assetId, message, curleCode));
    // Only the first event of a batch schedules a delivery; later ones join the same queue.
    if (_events.size() > 1)
        return;
    std::shared_ptr<Lifetime> lifetime = _lifetime;
    Director::getInstance()->getScheduler()->performFunctionInCocosThread([this, lifetime] {
        if (lifetime->alive)
            deliverEvents();
    });
}

void AssetsManagerEx::deliverEvents() {
    std::vector<std::unique_ptr<EventAssetsManagerEx>> events;
    // Swapped out first, so an event a listener raises starts a new batch with its own scheduled
    // delivery instead of growing this one.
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
