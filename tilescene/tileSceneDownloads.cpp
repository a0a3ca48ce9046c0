// The loader's map files: map data and mini-map pictures loaded at once when present, and
// missing or bad files of any kind fetched from the file server, one at a time.
#include "CCFileUtils.h"
#include "CCSprite.h"
#include "DownloadedFiles.h"
#include "aiManager.h"
#include "httpDownloader.h"
#include "mapData2DTile.h"
#include "tileSceneLoader.h"

#include <algorithm>

namespace {
// Failed attempts after which a file is abandoned.
constexpr int32_t kMaxRetries = 3;
// While a download is in flight, the next starts only after its completion or once more than
// this many seconds have passed since it started.
constexpr uint32_t kDownloadPatience = 2;
} // namespace

void tileSceneLoader::LoadMapData(const std::string& path, const std::string& mapName) {
    const TryLoad tried = cocos2d::FileUtils::getInstance()->isFileExist(path)
                              ? tryLoadMapData(path, mapName)
                              : TryLoad::kNotLoaded;
    if (tried != TryLoad::kLoaded)
        queueDownload(path, mapName, DownloadDesc::kMapData, tried == TryLoad::kShippedBroken);
}

void tileSceneLoader::LoadMiniTex(const std::string& path, const std::string& mapName) {
    const TryLoad tried = cocos2d::FileUtils::getInstance()->isFileExist(path)
                              ? tryLoadMiniTex(path, mapName)
                              : TryLoad::kNotLoaded;
    if (tried != TryLoad::kLoaded)
        queueDownload(path, mapName, DownloadDesc::kMiniTex, tried == TryLoad::kShippedBroken);
}

tileSceneLoader::TryLoad tileSceneLoader::tryLoadMapData(const std::string& path,
                                                         const std::string& mapName) {
    if (!_mapDataExpired || !_mapDataLoaded || _mapDataExpired(mapName))
        return TryLoad::kNotLoaded;
    mapData2DTile* data = mapData2DTile::Create();
    if (!data->LoadData(path.c_str())) {
        aiManager::Inst()->DestroyMapData(data);
        return removeLocalFile(path);
    }
    _mapDataLoaded(mapName, data);
    return TryLoad::kLoaded;
}

tileSceneLoader::TryLoad tileSceneLoader::tryLoadMiniTex(const std::string& path,
                                                         const std::string& mapName) {
    if (!_miniTexExpired || !_miniTexLoaded || _miniTexExpired(mapName))
        return TryLoad::kNotLoaded;
    cocos2d::Sprite* sprite = cocos2d::Sprite::create();
    if (sprite == nullptr)
        return TryLoad::kNotLoaded;
    if (!sprite->initWithFile(path))
        return removeLocalFile(path);
    _miniTexLoaded(mapName, sprite);
    return TryLoad::kLoaded;
}

tileSceneLoader::TryLoad tileSceneLoader::tryLoadFor(const DownloadDesc& record) {
    const auto tryLoad = [&](const std::string& name) {
        return record.kind == DownloadDesc::kMapData ? tryLoadMapData(record.path, name)
                                                     : tryLoadMiniTex(record.path, name);
    };
    // Maps that have expired meanwhile are passed over; a broken file fails every name alike.
    TryLoad result = tryLoad(record.name);
    for (const std::string& name : record.moreNames) {
        if (result == TryLoad::kShippedBroken)
            break;
        const TryLoad tried = tryLoad(name);
        if (tried != TryLoad::kNotLoaded)
            result = tried;
    }
    return result;
}

void tileSceneLoader::queueDownload(const std::string& path, const std::string& name, int32_t kind,
                                    bool fresh) {
    // A file already waiting or on its way is not asked for twice: its record also serves the
    // maps that want it since.
    const auto join = [&](DownloadDesc& record) {
        if (record.kind != kind || record.path != path)
            return false;
        if (record.name != name && std::find(record.moreNames.begin(), record.moreNames.end(),
                                             name) == record.moreNames.end())
            record.moreNames.push_back(name);
        return true;
    };
    for (const auto& queued : _downloadQueue) {
        if (join(*queued)) {
            queued->fresh = queued->fresh || fresh;
            return;
        }
    }
    for (const auto& started : _startedDownloads) {
        if (std::shared_ptr<DownloadDesc> record = started.lock(); record && join(*record))
            return;
    }
    auto record = std::make_shared<DownloadDesc>();
    record->path = path;
    record->name = name;
    record->kind = kind;
    record->fresh = fresh;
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
    httpDownloader* downloader = httpDownloader::Inst();
    const int started = record->fresh ? downloader->AsyncDownloadFresh(record->path, completion, 0)
                                      : downloader->AsyncDownloadEx(record->path, completion, 0);
    if (started == -1)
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
    case DownloadDesc::kMapData:
        // The downloader found a broken shipped copy instead of fetching one: fetch it once.
        if (tryLoadFor(*record) == TryLoad::kShippedBroken && !record->fresh) {
            record->fresh = true;
            _downloadQueue.push_back(record);
        }
        break;
    default:
        break;
    }
}

tileSceneLoader::TryLoad tileSceneLoader::removeLocalFile(const std::string& path) {
    // Only what the client downloaded may go: never a file of the game's own folders.
    const FileRemoval removal = removeDownloadedFile(path);
    cocos2d::FileUtils::getInstance()->purgeCachedEntries();
    return removal == FileRemoval::kShipped ? TryLoad::kShippedBroken : TryLoad::kNotLoaded;
}
