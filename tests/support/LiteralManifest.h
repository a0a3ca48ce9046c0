#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace testsupport {

// An update manifest as a whole-document JSON reading gives it: the members named by the
// updater, each where it first appears; assets that are objects, the last of a name winning.
// The reference that the updater's streaming reader must agree with.
struct LiteralManifest {
    // The text is a JSON object.
    bool parsed = false;
    std::string packageUrl;
    std::string remoteManifestUrl;
    std::string remoteVersionUrl;
    std::string version;
    std::vector<std::string> searchPaths;
    // An "assets" object is there.
    bool loaded = false;
    // md5, size (-1 when not a number), compressed.
    std::map<std::string, std::tuple<std::string, double, bool>> assets;
};

LiteralManifest literalManifest(const std::string& json);

} // namespace testsupport
