#pragma once

#include "CCRef.h"
#include "assets-manager/CCEventAssetsManagerEx.h"
#include "assets-manager/Manifest.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace cocos2d {
namespace network {
class Downloader;
class DownloadTask;
} // namespace network

namespace extension {

struct StagedFile;

// Brings a package of files up to the version that a remote manifest describes.
//
// The local manifest is the storage folder's "project.manifest" when an earlier update left
// one, else the bundled manifest named at construction. checkUpdate empties the temporary folder
// (PREDOWNLOAD_VERSION), fetches the version file and then the remote manifest into it, reads the
// manifest (MANIFEST_LOADED) and works out the difference; update does the same and then stages
// the update in the temporary folder: it downloads every added or modified file, a few at a time,
// checks each against the manifest's MD5 (and size, when given) and unpacks the zip archives
// there. Only when every file passed does it move them into storage, remove the deleted files and
// write the new local manifest last; if any of that fails, storage is put back as it was, and a
// move that the end of the process cut short is put back by the next updater of the storage when
// it is made. Whatever the outcome, the temporary folder is removed before the update's last
// event. Nothing is written outside the
// storage and temporary folders: a file key or zip entry that is absolute, holds "..", a
// backslash or NUL fails the update.
//
// Bounds: the client's download bounds (the largest file, the slowest speed) hold for every
// transfer; a file's body may not exceed the size its manifest gives; a manifest or version file
// takes at most kMaxManifestBytes and lists at most Manifest::kMaxAssets files; an archive
// unpacks to at most the client's largest file, to at most kMaxUnpackRatio times its own size
// beyond kUnpackGraceBytes, and to at most Manifest::kMaxAssets entries.
//
// Reading manifests, hashing, unpacking and moving into storage run on a worker of the engine's
// task pool, so that no frame waits for them. Events go to the listeners of getEventName() from
// the frame loop, never from inside the call that caused them; a destroyed updater cancels its
// transfers and reports nothing more.
class AssetsManagerEx : public Ref {
public:
    enum class State {
        UNCHECKED,
        PREDOWNLOAD_VERSION,
        DOWNLOADING_VERSION,
        VERSION_LOADED,
        PREDOWNLOAD_MANIFEST,
        DOWNLOADING_MANIFEST,
        MANIFEST_LOADED,
        NEED_UPDATE,
        UPDATING,
        UP_TO_DATE,
        FAIL_TO_UPDATE,
    };

    static const std::string VERSION_ID;
    static const std::string MANIFEST_ID;
    static const char* const LOCAL_MANIFEST_FILENAME;
    static const char* const VERSION_FILENAME;

    // 1 KiB for each file a manifest may list.
    static constexpr uint64_t kMaxManifestBytes = 64 << 20;
    static constexpr uint64_t kMaxUnpackRatio = 100;
    static constexpr uint64_t kUnpackGraceBytes = 1 << 20;

    // manifestUrl: the bundled manifest, found through the file layer. storagePath: the folder
    // the package lives in (relative: under the writable path). setSearchPaths: the storage
    // folder and the manifest's search paths under it go in front of the file layer's search
    // paths once the local manifest is loaded, and again after an update. tempManifestName: the
    // remote manifest's name in the temporary folder, which is the storage folder's path with
    // tempSuffix appended and must neither be nor contain the storage folder. packageUrl,
    // remoteManifestUrl, remoteVersionUrl: when not empty, they replace the local manifest's.
    AssetsManagerEx(const std::string& manifestUrl, const std::string& storagePath,
                    bool setSearchPaths,
                    const std::string& tempManifestName = "project.manifest.temp",
                    const std::string& tempSuffix = "_temp", const std::string& packageUrl = "",
                    const std::string& remoteManifestUrl = "",
                    const std::string& remoteVersionUrl = "");
    ~AssetsManagerEx() override;

    static AssetsManagerEx*
    create(const std::string& manifestUrl, const std::string& storagePath, bool setSearchPaths,
           const std::string& tempManifestName = "project.manifest.temp",
           const std::string& tempSuffix = "_temp", const std::string& packageUrl = "",
           const std::string& remoteManifestUrl = "", const std::string& remoteVersionUrl = "");

    void checkUpdate();
    // Checks first when needed; in manual mode it then waits for startUpdateManually.
    void update();
    // Starts the update now, whatever the manual mode, checking first when needed.
    void startUpdateManually();
    // Downloads again the files that failed in the last update.
    void downloadFailedAssets();

    State getState() const { return _state; }
    const std::string& getStoragePath() const { return _storagePath; }
    const std::string& getTempPath() const { return _tempPath; }
    const Manifest* getLocalManifest() const { return _localManifest; }
    const Manifest* getRemoteManifest() const { return _remoteManifest; }
    const std::string& getEventName() const { return _eventName; }

    void setManualUpdate(bool manual) { _manualUpdate = manual; }
    bool isManualUpdate() const { return _manualUpdate; }
    // Bytes of the files that the update downloads, as the remote manifest gives them.
    double getTotalDiffFileSize() const { return _totalDiffFileSize; }
    // Appended unchanged to every download address.
    void setResourceVer(const char* version) { _resourceVer = version != nullptr ? version : ""; }
    const std::string& getResourceVer() const { return _resourceVer; }
    bool isInterrupted() const { return _interrupted; }
    // While set, no update runs: a running one cancels its transfers and its work and fails;
    // storage stays as it was. An update already moving its files into storage finishes.
    void setInterruptFlag(bool interrupted);

private:
    // Raises why not, when the updater cannot work now.
    bool canWork();
    void loadLocalManifest(const std::string& manifestUrl);
    void applySearchPaths();
    void requestUpdate(bool waitInManualMode);
    void startCheck();
    void downloadVersion();
    void downloadManifest();
    void onVersionDownloaded(bool ok);
    void onManifestDownloaded(bool ok, int curleCode, const std::string& message);
    // Unless an update follows, the check's files go.
    void endCheck(State state);
    void foundNewVersion(std::map<std::string, Manifest::AssetDiff> changes);
    void startUpdate();
    // Starts downloads while there is room, and ends the update once nothing is left to do.
    void pump();
    void downloadAsset(const std::string& key);
    // Checks and unpacks a downloaded file on the worker.
    void stageDownload(const std::string& key, const std::string& downloaded);
    void onAssetFailed(const std::string& key, const std::string& message, int curleCode);
    void commit();
    void failUpdate();
    void resetDownloader();
    void onTaskSuccess(const network::DownloadTask& task);
    void onTaskError(const network::DownloadTask& task, int errorCode, int errorCodeInternal,
                     const std::string& message);
    // work runs on the updater's worker, then done on the main thread, unless the updater is
    // gone or was interrupted meanwhile.
    void runOnWorker(std::function<void()> work, std::function<void()> done);

    std::string downloadAddress(const std::string& url) const;
    std::string packageUrl() const;
    std::string stagingFolder() const;
    float percent() const;
    float percentByFile() const;
    // Queued, and dispatched from the frame loop in the order raised.
    void raise(EventAssetsManagerEx::EventCode code, const std::string& assetId = "",
               const std::string& message = "", int curleCode = 0);
    void deliverEvents();

    std::string _eventName;
    std::string _storagePath;
    std::string _tempPath;
    std::string _tempManifestPath;
    std::string _refusal;
    bool _setSearchPaths;
    std::string _packageUrl;
    std::string _remoteManifestUrl;
    std::string _remoteVersionUrl;

    State _state = State::UNCHECKED;
    Manifest* _localManifest = nullptr;
    Manifest* _remoteManifest = nullptr;
    bool _updateRequested = false;
    bool _waitInManualMode = true;
    bool _manualUpdate = false;
    bool _interrupted = false;
    std::string _resourceVer;
    // Once set, the worker may hold work of this updater and the temporary folder its files.
    bool _usedTemporary = false;
    // Raised by an interrupt: results of earlier work are dropped.
    unsigned _generation = 0;

    // The update: files waiting for a transfer, in transfer (to their download paths), on the
    // worker, staged and failed; and whether it is ending (moving into storage, or cleaning up
    // after a failure).
    std::map<std::string, Manifest::AssetDiff> _diff;
    std::deque<std::string> _waiting;
    std::map<std::string, std::string> _inFlight;
    size_t _staging = 0;
    std::map<std::string, std::vector<StagedFile>> _staged;
    std::set<std::string> _failed;
    bool _ending = false;
    size_t _nextDownload = 0;
    double _totalDiffFileSize = 0;
    double _verifiedBytes = 0;
    size_t _totalFiles = 0;
    // Seen by the worker's work of the current update.
    std::shared_ptr<std::atomic<bool>> _cancelled;

    std::unique_ptr<network::Downloader> _downloader;
    std::vector<std::unique_ptr<EventAssetsManagerEx>> _events;
    // Shared with the queued deliveries and the work on the worker, main thread only: once the
    // updater is gone they do nothing, but the last work back releases the manifests it left.
    struct Lifetime {
        bool alive = true;
        size_t onWorker = 0;
        std::vector<Manifest*> leftManifests;
    };
    std::shared_ptr<Lifetime> _lifetime;
};

} // namespace extension
} // namespace cocos2d
