/*
 * Reads an update manifest into a LiteralManifest using rapidjson's whole-document parser. Each
 * top-level string member is looked up with FindMember, and a missing or non-string value becomes
 * empty. searchPaths keeps only its string entries, and each asset that is an object yields its
 * md5, numeric size and compressed flag.
 */
#include "LiteralManifest.h"

#include <rapidjson/document.h>

namespace testsupport {

namespace {

std::string text(const rapidjson::Value& value) {
    // Uses the stored length, so strings containing zero bytes stay whole.
    return std::string(value.GetString(), value.GetStringLength());
}

std::string member(const rapidjson::Value& object, const char* name) {
    // FindMember returns the first member with that name, so a repeated key gives its first value.
    auto found = object.FindMember(name);
    return found != object.MemberEnd() && found->value.IsString() ? text(found->value) : "";
}

} // namespace

LiteralManifest literalManifest(const std::string& json) {
    LiteralManifest manifest;
    rapidjson::Document document;
    // Iterative parsing avoids recursion, so deeply nested input cannot exhaust the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
    if (document.HasParseError() || !document.IsObject())
        return manifest;
    manifest.parsed = true;
    manifest.packageUrl = member(document, "packageUrl");
    manifest.remoteManifestUrl = member(document, "remoteManifestUrl");
    manifest.remoteVersionUrl = member(document, "remoteVersionUrl");
    manifest.version = member(document, "version");
    auto paths = document.FindMember("searchPaths");
    if (paths != document.MemberEnd() && paths->value.IsArray()) {
        for (const auto& path : paths->value.GetArray()) {
            if (path.IsString())
                manifest.searchPaths.push_back(text(path));
        }
    }
    auto assets = document.FindMember("assets");
    manifest.loaded = assets != document.MemberEnd() && assets->value.IsObject();
    // Without an assets object, the URLs, version and search paths read so far are still returned.
    if (!manifest.loaded)
        return manifest;
    for (const auto& entry : assets->value.GetObject()) {
        if (!entry.value.IsObject())
            continue;
        auto size = entry.value.FindMember("size");
        auto compressed = entry.value.FindMember("compressed");
        // Assignment by name overwrites, so the last asset with a repeated name wins; size is -1
        // unless it is numeric, and compressed is true only for a JSON true.
        manifest.assets[text(entry.name)] = {
            member(entry.value, "md5"),
            size != entry.value.MemberEnd() && size->value.IsNumber() ? size->value.GetDouble()
                                                                      : -1,
            compressed != entry.value.MemberEnd() && compressed->value.IsBool() &&
                compressed->value.GetBool()};
    }
    return manifest;
}

} // namespace testsupport
