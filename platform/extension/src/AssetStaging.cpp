#include "AssetStaging.h"

#include "StorageTransaction.h"
#include "UpdaterFiles.h"

#include <cstdio>

namespace cocos2d {
namespace extension {

namespace files = updater_files;
using EventCode = EventAssetsManagerEx::EventCode;

Staging stageAsset(const std::string& key, const std::string& downloaded,
                   const Manifest::Asset& asset, const ZipLimits& limits,
                   const std::atomic<bool>& cancelled) {
    Staging staging;
    if (!files::md5Equals(files::md5OfFile(downloaded, cancelled), asset.md5))
        staging.message = cancelled ? "cancelled" : "MD5 mismatch";
    else if (asset.size >= 0 && files::fileSize(downloaded) != asset.size)
        staging.message = "size mismatch";
    if (!staging.message.empty()) {
        std::remove(downloaded.c_str());
        return staging;
    }
    if (!asset.compressed) {
        staging.ok = true;
        staging.files.push_back({key, downloaded, key});
        return staging;
    }
    std::vector<ZipEntry> entries;
    staging.ok =
        unpackZip(downloaded, downloaded + "-", limits, cancelled, entries, staging.message);
    std::remove(downloaded.c_str());
    if (!staging.ok) {
        staging.error = EventCode::ERROR_DECOMPRESS;
        return staging;
    }
    // Entries unpack beside the archive's key.
    const size_t slash = key.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : key.substr(0, slash + 1);
    for (ZipEntry& entry : entries)
        staging.files.push_back({key, std::move(entry.stagedPath), folder + entry.name});
    return staging;
}

CommitOutcome commitUpdate(const Commit& commit, const std::string& manifestId) {
    CommitOutcome outcome;
    StorageTransaction transaction(commit.storage, commit.temporary + "backup/");
    for (const StagedFile& file : commit.files) {
        const bool placed = file.from.empty() ? transaction.makeFolder(file.relative)
                                              : transaction.place(file.from, file.relative);
        if (!placed) {
            outcome.assetId = file.key;
            outcome.message = "cannot move the file into storage";
            break;
        }
    }
    // A file that cannot be removed stays; it harms nothing.
    if (outcome.message.empty()) {
        for (const std::string& deleted : commit.deletions)
            transaction.remove(deleted);
        if (!files::writeFileAtomically(commit.manifestPath, commit.manifestText)) {
            outcome.assetId = manifestId;
            outcome.message = "cannot write the local manifest";
        }
    }
    outcome.ok = outcome.message.empty();
    if (!outcome.ok)
        transaction.rollBack();
    files::removeFolder(commit.temporary);
    return outcome;
}

} // namespace extension
} // namespace cocos2d
