/*
 * Parses an asset manifest with a streaming JSON reader that keeps only the package, manifest and
 * version URLs, the version, the search paths and each asset's md5, size and compressed flag. The
 * reader tracks nesting with a stack of places and tracks the members already taken with one bit
 * set per object. parseJSONString moves the result into the Manifest only after a successful
 * parse, so a failed parse leaves the earlier values in place. parseFile feeds a file's bytes into
 * parseJSONString, and genDiff compares two parsed manifests' asset maps by md5.
 */
#include "assets-manager/Manifest.h"

#include "CCFileUtils.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <vector>

namespace cocos2d {
namespace extension {

namespace {

// What a manifest's text gives.
struct Reading {
    std::string packageUrl;
    std::string remoteManifestUrl;
    std::string remoteVersionUrl;
    std::string version;
    std::vector<std::string> searchPaths;
    // Set when the first top-level "assets" member is an object, even an empty one; an "assets"
    // member of any other type leaves it false.
    bool loaded = false;
    std::map<std::string, Manifest::Asset> assets;
};

// Reads a manifest as the parser meets it, keeping only the fields above, so that memory follows
// what is kept rather than the size of the document. A member named twice counts where it first
// appears, whatever its type; an asset named twice is the last of its objects. Stops past the
// asset bound.
class ManifestReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ManifestReader> {
public:
    explicit ManifestReader(size_t maxAssets) : _maxAssets(maxAssets) {}

    Reading& reading() { return _reading; }
    bool isObject() const { return _isObject; }
    bool tooManyAssets() const { return _tooManyAssets; }

    bool Null() {
        claim();
        return true;
    }
    bool Bool(bool value) {
        if (claim() == Member::Compressed)
            _asset.compressed = value;
        return true;
    }
    bool Int(int value) { return number(value); }
    bool Uint(unsigned value) { return number(value); }
    // Converting to double loses precision above 2^53, which is accepted for sizes.
    bool Int64(int64_t value) { return number(static_cast<double>(value)); }
    bool Uint64(uint64_t value) { return number(static_cast<double>(value)); }
    bool Double(double value) { return number(value); }

    bool String(const char* text, rapidjson::SizeType length, bool) {
        // Texts keep their exact length: a key with a NUL byte must not pass as a shorter one.
        std::string value(text, length);
        // Strings directly inside the claimed search paths array are appended in order without a
        // claim; values of any other type there fall to claim() and are dropped.
        if (place() == Place::SearchPaths) {
            _reading.searchPaths.push_back(std::move(value));
            return true;
        }
        switch (claim()) {
        case Member::PackageUrl:
            _reading.packageUrl = std::move(value);
            break;
        case Member::RemoteManifestUrl:
            _reading.remoteManifestUrl = std::move(value);
            break;
        case Member::RemoteVersionUrl:
            _reading.remoteVersionUrl = std::move(value);
            break;
        case Member::Version:
            _reading.version = std::move(value);
            break;
        case Member::Md5:
            _asset.md5 = std::move(value);
            break;
        default:
            break;
        }
        return true;
    }

    bool Key(const char* text, rapidjson::SizeType length, bool) {
        _key.assign(text, length);
        return true;
    }

    bool StartObject() {
        if (_places.empty()) {
            _isObject = true;
            _places.push_back(Place::TopLevel);
        } else if (place() == Place::Assets) {
            // Inside the assets object, every member whose value is an object becomes an asset
            // named by its key; members of any other type are ignored.
            _assetName = _key;
            // Resetting the fields and the claim bits keeps one asset's md5, size or flag from
            // leaking into the next asset.
            _asset = Manifest::Asset();
            _assetClaims = 0;
            _places.push_back(Place::Asset);
        } else if (claim() == Member::Assets) {
            _reading.loaded = true;
            _places.push_back(Place::Assets);
        } else {
            _places.push_back(Place::Skipped);
        }
        return true;
    }

    bool EndObject(rapidjson::SizeType) {
        const Place ended = place();
        _places.pop_back();
        if (ended != Place::Asset)
            return true;
        // A repeated asset name overwrites the earlier entry, so it does not grow the map toward
        // the bound.
        _reading.assets[_assetName] = _asset;
        // With a bound of N, the asset that brings the number of distinct names to N+1 makes this
        // return false, which stops the parser at once.
        _tooManyAssets = _reading.assets.size() > _maxAssets;
        return !_tooManyAssets;
    }

    bool StartArray() {
        // A root array is always skipped, which also means that objects nested in it never set
        // _isObject.
        _places.push_back(!_places.empty() && claim() == Member::SearchPaths ? Place::SearchPaths
                                                                             : Place::Skipped);
        return true;
    }

    bool EndArray(rapidjson::SizeType) {
        _places.pop_back();
        return true;
    }

private:
    enum class Place { TopLevel, SearchPaths, Assets, Asset, Skipped };
    // The members read, each at its first appearance in its object.
    enum class Member {
        None,
        PackageUrl,
        RemoteManifestUrl,
        RemoteVersionUrl,
        Version,
        SearchPaths,
        Assets,
        Md5,
        Size,
        Compressed,
    };

    // An empty stack means a scalar root, such as the text "5", whose value then matches no
    // member.
    Place place() const { return _places.empty() ? Place::Skipped : _places.back(); }

    bool number(double value) {
        if (claim() == Member::Size)
            _asset.size = value;
        return true;
    }

    // The member that the current value belongs to, when it is read and appears for the first
    // time in its object; a value of any type uses up its member's first appearance.
    Member claim() {
        Member member = Member::None;
        unsigned* claims = nullptr;
        if (place() == Place::TopLevel) {
            claims = &_topLevelClaims;
            member = _key == "packageUrl"          ? Member::PackageUrl
                     : _key == "remoteManifestUrl" ? Member::RemoteManifestUrl
                     : _key == "remoteVersionUrl"  ? Member::RemoteVersionUrl
                     : _key == "version"           ? Member::Version
                     : _key == "searchPaths"       ? Member::SearchPaths
                     : _key == "assets"            ? Member::Assets
                                                   : Member::None;
        } else if (place() == Place::Asset) {
            claims = &_assetClaims;
            member = _key == "md5"          ? Member::Md5
                     : _key == "size"       ? Member::Size
                     : _key == "compressed" ? Member::Compressed
                                            : Member::None;
        }
        // For example, `"version": 3` sets the Version bit through number(), so a later
        // `"version": "1.0"` in the same object yields None and the version stays empty. Member
        // values run up to 9, so each bit fits in an unsigned.
        const unsigned bit = 1u << static_cast<unsigned>(member);
        // The None test comes first, so claims, which is null outside the top level and asset
        // objects, is never dereferenced there.
        if (member == Member::None || (*claims & bit) != 0)
            return Member::None;
        *claims |= bit;
        return member;
    }

    const size_t _maxAssets;
    Reading _reading;
    bool _isObject = false;
    bool _tooManyAssets = false;
    std::vector<Place> _places;
    std::string _key;
    unsigned _topLevelClaims = 0;
    std::string _assetName;
    Manifest::Asset _asset;
    unsigned _assetClaims = 0;
};

} // namespace

Manifest* Manifest::create() {
    auto* manifest = new Manifest();
    manifest->autorelease();
    return manifest;
}

bool Manifest::parseFile(const std::string& path) {
    // A file that cannot be read gives null Data, which is reported separately from malformed
    // text.
    const Data data = FileUtils::getInstance()->getDataFromFileEx(path);
    if (data.isNull()) {
        _parseError = "cannot read " + path;
        return false;
    }
    return parseJSONString(
        std::string(reinterpret_cast<const char*>(data.getBytes()), data.getSize()));
}

bool Manifest::parseJSONString(const std::string& json) {
    ManifestReader handler(kMaxAssets);
    rapidjson::MemoryStream memory(json.data(), json.size());
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(memory);
    rapidjson::Reader reader;
    // Iterative parsing: a server's manifest nested however deeply must not exhaust the stack.
    const bool parsed = !reader.Parse<rapidjson::kParseIterativeFlag>(stream, handler).IsError();
    // This is checked before the parse result because stopping at the bound also makes the parse
    // report an error; checking here first gives the more specific message.
    if (handler.tooManyAssets()) {
        _parseError = "more than " + std::to_string(kMaxAssets) + " assets";
        return false;
    }
    if (!parsed || !handler.isObject()) {
        _parseError = "not a JSON object";
        return false;
    }
    Reading& reading = handler.reading();
    _packageUrl = std::move(reading.packageUrl);
    _remoteManifestUrl = std::move(reading.remoteManifestUrl);
    _remoteVersionUrl = std::move(reading.remoteVersionUrl);
    _version = std::move(reading.version);
    // The version counts as loaded even when the manifest had no version, in which case it is the
    // empty string.
    _versionLoaded = true;
    _searchPaths = std::move(reading.searchPaths);
    _loaded = reading.loaded;
    _assets = std::move(reading.assets);
    // The full input text is kept as given, including the members the reader dropped.
    _text = json;
    _parseError.clear();
    return true;
}

bool Manifest::versionEquals(const Manifest* other) const {
    // The comparison is an exact string match; a null other is never equal.
    return other != nullptr && _version == other->_version;
}

// newer is dereferenced without a check and must not be null. For example, old {a:md5 1, b}
// against newer {a:md5 2, c} gives a MODIFIED, c ADDED and b DELETED, and a DELETED entry carries
// the old asset. A change in size or compressed flag with the same md5 is not reported.
std::map<std::string, Manifest::AssetDiff> Manifest::genDiff(const Manifest* newer) const {
    std::map<std::string, AssetDiff> diff;
    for (const auto& [key, asset] : newer->_assets) {
        auto old = _assets.find(key);
        if (old == _assets.end())
            diff[key] = {asset, DiffType::ADDED};
        else if (old->second.md5 != asset.md5)
            diff[key] = {asset, DiffType::MODIFIED};
    }
    for (const auto& [key, asset] : _assets) {
        if (newer->_assets.count(key) == 0)
            diff[key] = {asset, DiffType::DELETED};
    }
    return diff;
}

} // namespace extension
} // namespace cocos2d
