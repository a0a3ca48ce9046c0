// A zip archive from the server, unpacked as the updater unpacks one, within small limits: it
// unpacks or is refused, and a refused archive leaves nothing staged. The staged files hold at
// most the bytes the limits allow.
#include "HostHarness.h"
#include "ZipUnpacker.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

using cocos2d::extension::unpackZip;
using cocos2d::extension::ZipEntry;
using cocos2d::extension::ZipLimits;

namespace {

constexpr ZipLimits kLimits{64, 1 << 20, 100, 64 << 10};

bool isEmpty(const std::string& folder) {
    return std::filesystem::is_empty(folder);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static testsupport::TempDir folder;
    const std::string archive =
        folder.write("archive.zip", std::string(reinterpret_cast<const char*>(data), size));
    const std::string staging = folder.path() + "staged/";
    std::filesystem::create_directories(staging);
    static const std::atomic<bool> cancelled{false};

    std::vector<ZipEntry> entries;
    std::string error;
    if (!unpackZip(archive, staging, kLimits, cancelled, entries, error)) {
        if (error.empty() || !entries.empty() || !isEmpty(staging))
            std::abort();
        return 0;
    }
    if (entries.size() > kLimits.maxEntries)
        std::abort();
    uint64_t unpacked = 0;
    for (const ZipEntry& entry : entries) {
        if (entry.stagedPath.empty() != (entry.name.back() == '/'))
            std::abort();
        if (!entry.stagedPath.empty())
            unpacked += std::filesystem::file_size(entry.stagedPath);
    }
    if (unpacked > kLimits.maxBytes || (unpacked > kLimits.graceBytes &&
                                        unpacked > kLimits.maxRatio * static_cast<uint64_t>(size)))
        std::abort();
    std::filesystem::remove_all(staging);
    return 0;
}
