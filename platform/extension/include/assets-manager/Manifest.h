#pragma once

#include "CCRef.h"

#include <map>
#include <string>
#include <vector>

namespace cocos2d {
namespace extension {

// A package description in JSON: where the package lives, its version and, for a full manifest,
// its files ("assets", keyed by their path relative to the storage folder) with their MD5 sums.
// A version file holds the same fields without the files.
class Manifest : public Ref {
public:
    // The most files a manifest may list.
    static constexpr size_t kMaxAssets = 65536;

    struct Asset {
        std::string md5;
        // Bytes; negative when the manifest does not say.
        double size = -1;
        // A zip archive whose entries are unpacked beside it.
        bool compressed = false;
    };
    enum class DiffType { ADDED, DELETED, MODIFIED };
    struct AssetDiff {
        Asset asset;
        DiffType type;
    };

    Manifest() = default;
    static Manifest* create();

    // False (and nothing kept) when the text is not a JSON object or lists more than kMaxAssets
    // files; getParseError says which.
    bool parseJSONString(const std::string& json);
    // Reads the file through the file layer.
    bool parseFile(const std::string& path);
    const std::string& getParseError() const { return _parseError; }

    bool isVersionLoaded() const { return _versionLoaded; }
    bool isLoaded() const { return _loaded; }
    const std::string& getPackageUrl() const { return _packageUrl; }
    const std::string& getManifestFileUrl() const { return _remoteManifestUrl; }
    const std::string& getVersionFileUrl() const { return _remoteVersionUrl; }
    const std::string& getVersion() const { return _version; }
    const std::vector<std::string>& getSearchPaths() const { return _searchPaths; }
    const std::map<std::string, Asset>& getAssets() const { return _assets; }
    // The JSON text it was parsed from.
    const std::string& getText() const { return _text; }

    bool versionEquals(const Manifest* other) const;
    // What changes from this manifest to the newer one: files added, modified (other MD5) and
    // deleted, by key.
    std::map<std::string, AssetDiff> genDiff(const Manifest* newer) const;

private:
    bool _versionLoaded = false;
    bool _loaded = false;
    std::string _packageUrl;
    std::string _remoteManifestUrl;
    std::string _remoteVersionUrl;
    std::string _version;
    std::vector<std::string> _searchPaths;
    std::map<std::string, Asset> _assets;
    std::string _text;
    std::string _parseError;
};

} // namespace extension
} // namespace cocos2d
