// The loader's map files: map data and mini-map pictures loaded at once when present, and
// missing or bad files of any kind fetched from the file server, one at a time.
#include "CCFileUtils.h"
#include "CCSprite.h"
#include "aiManager.h"
#include "httpDownloader.h"
#include "mapData2DTile.h"
#include "tileSceneLoader.h"

#include <algorithm>
#include <filesystem>

namespace {
// Failed attempts after which a file is abandoned.
constexpr int32_t kMaxRetries = 3;
// While a download is in flight, the next starts only after its completion or once more than
// this many seconds have passed since it started.
constexpr uint32_t kDownloadPatience = 2;

// Whether a full path lies inside a folder, once both are resolved.
bool liesInside(const std::string& folder, const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    std::string base = fs::weakly_canonical(folder, error).string();
    if (error || base.empty())
        return false;
    const std::string resolved = fs::weakly_canonical(path, error).string();
    if (error)
        return false;
    if (base.back() != '/')
        base.push_back('/');
    return resolved.size() > base.size() && resolved.compare(0, base.size(), base) == 0;
}
} // namespace

void tileSceneLoader::LoadMapData(const std::string& path, const std::string& mapName) {
    if (cocos2d::FileUtils::getInstance()->isFileExist(path) && tryLoadMapData(path, mapName))
        return;
    queueDownload(path, mapName, DownloadDesc::kMapData);
}

void tileSceneLoader::LoadMiniTex(const std::string& path, const std::string& mapName) {
    if (cocos2d::FileUtils::getInstance()->isFileExist(path) && tryLoadMiniTex(path, mapName))
        return;
    queueDownload(path, mapName, DownloadDesc::kMiniTex);
}

bool tileSceneLoader::tryLoadMapData(const std::string& path, const std::string& mapName) {
    if (!_mapDataExpired || !_mapDataLoaded || _mapDataExpired(mapName))
        return false;
    mapData2DTile* data = mapData2DTile::Create();
    if (!data->LoadData(path.c_str())) {
        removeLocalFile(path);
        aiManager::Inst()->DestroyMapData(data);
        return false;
    }
    _mapDataLoaded(mapName, data);
    return true;
}

bool tileSceneLoader::tryLoadMiniTex(const std::string& path, const std::string& mapName) {
    if (!_miniTexExpired || !_miniTexLoaded || _miniTexExpired(mapName))
        return false;
    cocos2d::Sprite* sprite = cocos2d::Sprite::create();
    if (sprite == nullptr)
        return false;
    if (!sprite->initWithFile(path)) {
        removeLocalFile(path);
        return false;
    }
    _miniTexLoaded(mapName, sprite);
    return true;
}

void tileSceneLoader::queueDownload(const std::string& path, const std::string& name,
                                    int32_t kind) {
    auto same = [&](const DownloadDesc& record) {
        return record.kind == kind && record.path == path;
    };
    // A file already waiting or on its way is not asked for twice.
    for (const auto& queued : _downloadQueue) {
        if (same(*queued))
            return;
    }
    for (const auto& started : _startedDownloads) {
        if (std::shared_ptr<DownloadDesc> record = started.lock(); record && same(*record))
            return;
    }
    auto record = std::make_shared<DownloadDesc>();
    record->path = path;
    record->name = name;
    record->kind = kind;
    _downloadQueue.push_back(std::move(record));
}

void tileSceneLoader::downloadStep(int64_t t) {
    // Unsigned: a clock set back counts as time passed.
    if (_downloadInFlight != 0 &&
        static_cast<uint32_t>(t) - _lastDownloadStart <= kDownloadPatience)
        return;
    _lastDownloadStart = static_cast<uint32_t>(t);
    startNextDownload();
}

void tileSceneLoader::startNextDownload() {
    if (_downloadQueue.empty())
        return;
    std::shared_ptr<DownloadDesc> record = std::move(_downloadQueue.front());
    _downloadQueue.pop_front();
    if (record->path.empty())
        return;
    _downloadInFlight = 1;
    // The downloader drops a completion it replaces: its record then expires here.
    _startedDownloads.erase(std::remove_if(_startedDownloads.begin(), _startedDownloads.end(),
                                           [](const auto& started) { return started.expired(); }),
                            _startedDownloads.end());
    _startedDownloads.push_back(record);
    std::weak_ptr<tileSceneLoader*> self = _self;
    auto completion = [self, record](bool succeeded) {
        if (std::shared_ptr<tileSceneLoader*> loader = self.lock())
            (*loader)->DownloadCompleted(record, succeeded);
    };
    // A file that is already there completes inside the call; a refused one fails at once.
    if (httpDownloader::Inst()->AsyncDownloadEx(record->path, completion, 0) == -1)
        DownloadCompleted(record, false);
}

void tileSceneLoader::DownloadCompleted(const std::shared_ptr<DownloadDesc>& record,
                                        bool succeeded) {
    _downloadInFlight = 0;
    _startedDownloads.erase(
        std::remove_if(_startedDownloads.begin(), _startedDownloads.end(),
                       [&](const auto& started) { return started.lock() == record; }),
        _startedDownloads.end());
    if (!record)
        return;
    if (!succeeded) {
        if (++record->retries <= kMaxRetries)
            _downloadQueue.push_back(record);
        return;
    }
    switch (record->kind) {
    case DownloadDesc::kAtlasSheet:
    case DownloadDesc::kAtlasTexture:
        reloadAtlas(record->name);
        break;
    case DownloadDesc::kMiniTex:
        tryLoadMiniTex(record->path, record->name);
        break;
    case DownloadDesc::kMapData:
        tryLoadMapData(record->path, record->name);
        break;
    default:
        break;
    }
}

void tileSceneLoader::removeLocalFile(const std::string& path) {
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(path);
    // Only what the client downloaded may go: never a file of the game's own folders.
    if (!fullPath.empty() && liesInside(files->getWritablePath(), fullPath))
        files->removeFile(fullPath);
    files->purgeCachedEntries();
}
