#pragma once

#include "ZipUnpacker.h"
#include "assets-manager/CCEventAssetsManagerEx.h"
#include "assets-manager/Manifest.h"

#include <atomic>
#include <string>
#include <vector>

namespace cocos2d {
namespace extension {

// The updater's work on its worker thread: checking each downloaded file and unpacking the
// archives into the temporary folder, then moving everything into storage at once.

// A file waiting in the temporary folder for its place in storage, or a folder to make there.
struct StagedFile {
    // The asset it comes from.
    std::string key;
    // Empty for a folder.
    std::string from;
    std::string relative;
};

struct Staging {
    bool ok = false;
    // Of a failure: ERROR_UPDATING (the file) or ERROR_DECOMPRESS (its archive).
    EventAssetsManagerEx::EventCode error = EventAssetsManagerEx::EventCode::ERROR_UPDATING;
    std::string message;
    std::vector<StagedFile> files;
};

// Checks a downloaded asset against its MD5 (and size, when given); an archive is unpacked
// beside the download within the limits and leaves its entries instead of itself. A file that
// fails is removed.
Staging stageAsset(const std::string& key, const std::string& downloaded,
                   const Manifest::Asset& asset, const ZipLimits& limits,
                   const std::atomic<bool>& cancelled);

struct Commit {
    std::string storage;
    // Of the temporary folder; removed at the end, whatever happened.
    std::string temporary;
    // In the order they are placed: a later file takes the place of an earlier one.
    std::vector<StagedFile> files;
    std::vector<std::string> deletions;
    // The new local manifest: written into the temporary folder, then placed under its name.
    std::string manifestStaged;
    std::string manifestName;
    std::string manifestText;
};

struct CommitOutcome {
    bool ok = false;
    std::string assetId;
    std::string message;
};

// Places the files, removes the deleted ones, then writes the manifest; when any of that fails,
// storage is put back as it was.
CommitOutcome commitUpdate(const Commit& commit, const std::string& manifestId);

// Puts storage back as it was installed when a process ended in the middle of commitUpdate;
// false when none did.
bool recoverUnfinishedCommit(const std::string& storage, const std::string& temporary);

} // namespace extension
} // namespace cocos2d
