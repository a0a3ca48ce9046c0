#include "assets-manager/Manifest.h"

#include "CCFileUtils.h"

#include <rapidjson/document.h>

namespace cocos2d {
namespace extension {

namespace {

// Texts keep their exact length: a key with a NUL byte must not pass as a shorter one.
std::string text(const rapidjson::Value& value) {
    return std::string(value.GetString(), value.GetStringLength());
}

std::string member(const rapidjson::Value& object, const char* name) {
    auto found = object.FindMember(name);
    return found != object.MemberEnd() && found->value.IsString() ? text(found->value) : "";
}

} // namespace

Manifest* Manifest::create() {
    auto* manifest = new Manifest();
    manifest->autorelease();
    return manifest;
}

bool Manifest::parseFile(const std::string& path) {
    const Data data = FileUtils::getInstance()->getDataFromFileEx(path);
    if (data.isNull())
        return false;
    return parseJSONString(
        std::string(reinterpret_cast<const char*>(data.getBytes()), data.getSize()));
}

bool Manifest::parseJSONString(const std::string& json) {
    // Iterative parsing: a server's manifest nested however deeply must not exhaust the stack.
    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
    if (document.HasParseError() || !document.IsObject())
        return false;

    _packageUrl = member(document, "packageUrl");
    _remoteManifestUrl = member(document, "remoteManifestUrl");
    _remoteVersionUrl = member(document, "remoteVersionUrl");
    _version = member(document, "version");
    _versionLoaded = true;

    _searchPaths.clear();
    auto paths = document.FindMember("searchPaths");
    if (paths != document.MemberEnd() && paths->value.IsArray()) {
        for (const auto& path : paths->value.GetArray()) {
            if (path.IsString())
                _searchPaths.push_back(text(path));
        }
    }

    _assets.clear();
    auto assets = document.FindMember("assets");
    _loaded = assets != document.MemberEnd() && assets->value.IsObject();
    if (_loaded) {
        for (const auto& entry : assets->value.GetObject()) {
            if (!entry.value.IsObject())
                continue;
            Asset asset;
            asset.md5 = member(entry.value, "md5");
            auto size = entry.value.FindMember("size");
            if (size != entry.value.MemberEnd() && size->value.IsNumber())
                asset.size = size->value.GetDouble();
            auto compressed = entry.value.FindMember("compressed");
            asset.compressed = compressed != entry.value.MemberEnd() &&
                               compressed->value.IsBool() && compressed->value.GetBool();
            _assets[text(entry.name)] = asset;
        }
    }
    _text = json;
    return true;
}

bool Manifest::versionEquals(const Manifest* other) const {
    return other != nullptr && _version == other->_version;
}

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
