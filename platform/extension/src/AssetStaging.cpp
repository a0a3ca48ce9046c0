/*
 * Runs the updater's file work off the main thread. stageAsset checks one download and turns it
 * into the files it will place in storage. commitUpdate then places all of them through a
 * StorageTransaction whose backups live in the temporary folder, and recoverUnfinishedCommit runs
 * that transaction's recovery for a storage folder that no commit of this process holds.
 */
#include "AssetStaging.h"

#include "StorageTransaction.h"
#include "UpdaterFiles.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace cocos2d {
namespace extension {

namespace files = updater_files;
using EventCode = EventAssetsManagerEx::EventCode;

Staging stageAsset(const std::string& key, const std::string& downloaded,
                   const Manifest::Asset& asset, const ZipLimits& limits,
                   const std::atomic<bool>& cancelled) {
    Staging staging;
    // When the cancel flag is set by the time the sum differs, the message is "cancelled" rather
    // than a mismatch; the size is checked only when the manifest gives one.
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
    // Entries unpack under the download's path with "-" appended; the archive itself is removed
    // whether or not unpacking succeeded.
    staging.ok =
        unpackZip(downloaded, downloaded + "-", limits, cancelled, entries, staging.message);
    std::remove(downloaded.c_str());
    if (!staging.ok) {
        staging.error = EventCode::ERROR_DECOMPRESS;
        return staging;
    }
    // Entries unpack beside the archive's key.
    const size_t slash = key.rfind('/');
    // For key "ui/pack.zip" the folder is "ui/", so entry "a.png" lands at "ui/a.png"; a key
    // without a slash unpacks at the storage root.
    const std::string folder = slash == std::string::npos ? "" : key.substr(0, slash + 1);
    for (ZipEntry& entry : entries)
        staging.files.push_back({key, std::move(entry.stagedPath), folder + entry.name});
    return staging;
}

namespace {
std::string backupFolder(const std::string& temporary) {
    return temporary + "backup/";
}

// The storage folders that a commit of this process is changing: their journals are in use.
std::mutex committingLock;
std::set<std::string> committing;

class Committing {
public:
    // Registers the storage folder for the object's lifetime, so the registration ends on every
    // return path of commitUpdate.
    explicit Committing(const std::string& storage) : _storage(storage) {
        std::lock_guard<std::mutex> lock(committingLock);
        committing.insert(_storage);
    }
    ~Committing() {
        std::lock_guard<std::mutex> lock(committingLock);
        committing.erase(_storage);
    }

private:
    std::string _storage;
};
} // namespace

CommitOutcome commitUpdate(const Commit& commit, const std::string& manifestId) {
    const Committing committingNow(commit.storage);
    CommitOutcome outcome;
    StorageTransaction transaction(commit.storage, backupFolder(commit.temporary));
    // Files are placed in order, and the first failure stops the loop, skipping the deletions and
    // the manifest.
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
        // Placed last, and taken back with the files if the process ends before the commit.
        if (!files::writeFile(commit.manifestStaged, commit.manifestText) ||
            !transaction.place(commit.manifestStaged, commit.manifestName)) {
            outcome.assetId = manifestId;
            outcome.message = "cannot write the local manifest";
        }
    }
    outcome.ok = outcome.message.empty();
    if (outcome.ok)
        transaction.commit();
    else
        transaction.rollBack();
    // The backup folder sits inside the temporary folder, so this also drops the backups once the
    // transaction has committed or rolled back.
    files::removeFolder(commit.temporary);
    return outcome;
}

// The lock is held through the whole recovery, so a commit of this process cannot register the
// same storage folder while it runs, and a folder already registered is not recovered at all.
bool recoverUnfinishedCommit(const std::string& storage, const std::string& temporary) {
    std::lock_guard<std::mutex> lock(committingLock);
    return committing.count(storage) == 0 &&
           StorageTransaction::recover(storage, backupFolder(temporary));
}

} // namespace extension
} // namespace cocos2d
