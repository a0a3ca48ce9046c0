#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace cocos2d {
namespace extension {

// What an archive may unpack to. The unpacked bytes are bounded by maxBytes, and beyond
// graceBytes also by maxRatio times the archive's own size.
struct ZipLimits {
    uint64_t maxEntries;
    uint64_t maxBytes;
    uint64_t maxRatio;
    uint64_t graceBytes;
};

// An entry as unpacked: a file, staged at a path of its own, or a folder (no staged path).
struct ZipEntry {
    std::string name;
    std::string stagedPath;
};

// Unpacks every entry of a zip archive, in archive order, each file to stagingPrefix followed by
// its index. An archive beyond the limits, or with an entry whose name would leave the folder it
// is unpacked in (absolute, "..", backslash, NUL), fails before anything is written; so does a
// cancellation seen between reads. False, with the reason in error and nothing left staged, when
// the archive cannot be read or a file cannot be written.
bool unpackZip(const std::string& archive, const std::string& stagingPrefix,
               const ZipLimits& limits, const std::atomic<bool>& cancelled,
               std::vector<ZipEntry>& entries, std::string& error);

} // namespace extension
} // namespace cocos2d
