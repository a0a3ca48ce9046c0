#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class LoopbackHttpServer;

std::string md5Hex(const std::string& bytes);

// A zip archive of the entries, in order, as bytes.
std::string zipArchive(const std::vector<std::pair<std::string, std::string>>& entries);
// The same, but the entry at index damaged is stored as it is and one of its bytes then changed,
// so that unpacking it fails its CRC check.
std::string
zipArchiveWithDamagedEntry(const std::vector<std::pair<std::string, std::string>>& entries,
                           size_t damaged);
// One entry of zeros: a zip bomb in small (deflate packs zeros about a thousand to one).
std::string zipOfZeros(const std::string& name, size_t bytes);
// One entry whose records declare that many bytes unpacked while it holds one byte: the headers
// of a huge bomb without its cost.
std::string zipDeclaring(const std::string& name, uint64_t declaredBytes);

// A package of the asset updater: files with their bytes and the manifests that describe them.
class UpdatePackage {
public:
    struct Listing {
        std::string md5;
        double size;
        bool compressed;
    };

    explicit UpdatePackage(std::string version) : _version(std::move(version)) {}

    // Listed with the MD5 and size of its bytes, and served under its key.
    UpdatePackage& file(const std::string& key, const std::string& bytes);
    UpdatePackage& zip(const std::string& key,
                       const std::vector<std::pair<std::string, std::string>>& entries);
    // A zip archive given as bytes, listed and served as zip() does.
    UpdatePackage& archive(const std::string& key, const std::string& bytes);
    // Listed as given; nothing served.
    UpdatePackage& listing(const std::string& key, const Listing& listing);
    // Addresses; empty ones are left out of the manifests.
    UpdatePackage& urls(const std::string& packageUrl, const std::string& manifestUrl,
                        const std::string& versionUrl);
    UpdatePackage& searchPath(const std::string& path);

    std::string manifest() const;
    std::string versionManifest() const;
    const std::map<std::string, std::string>& files() const { return _files; }

    // Serves the files under prefix, "version.manifest" and "project.manifest" at the root, and
    // returns this package's addresses for them.
    UpdatePackage& serveOn(LoopbackHttpServer& server, const std::string& prefix = "pkg/");

private:
    std::string header() const;

    std::string _version;
    std::string _packageUrl;
    std::string _manifestUrl;
    std::string _versionUrl;
    std::vector<std::string> _searchPaths;
    std::map<std::string, Listing> _listings;
    std::map<std::string, std::string> _files;
};

} // namespace testsupport
