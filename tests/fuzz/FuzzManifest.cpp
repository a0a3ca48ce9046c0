// A manifest from the server: parsed, compared with an installed one both ways as the updater
// does to find what to fetch and what to delete, and checked against a whole-document reading.
#include "LiteralManifest.h"
#include "UpdatePackage.h"
#include "assets-manager/Manifest.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>

using cocos2d::extension::Manifest;

namespace {

// Fails on any field the parser reads differently from the whole-document reading; the asset
// counts are compared before the key loop, so checking each parsed key against the literal reading
// is enough to catch assets that were dropped or added.
bool sameAsLiteral(const Manifest& manifest, const testsupport::LiteralManifest& literal) {
    if (manifest.getPackageUrl() != literal.packageUrl ||
        manifest.getManifestFileUrl() != literal.remoteManifestUrl ||
        manifest.getVersionFileUrl() != literal.remoteVersionUrl ||
        manifest.getVersion() != literal.version ||
        manifest.getSearchPaths() != literal.searchPaths || manifest.isLoaded() != literal.loaded ||
        manifest.getAssets().size() != literal.assets.size())
        return false;
    for (const auto& [key, asset] : manifest.getAssets()) {
        auto found = literal.assets.find(key);
        if (found == literal.assets.end() ||
            found->second != std::make_tuple(asset.md5, asset.size, asset.compressed))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once per process and never freed: a version 1.0 package with two files, which every
    // input is diffed against.
    static Manifest* installed = [] {
        auto* manifest = new Manifest();
        manifest->parseJSONString(
            testsupport::UpdatePackage("1.0").file("a.txt", "a").file("d/e.txt", "e").manifest());
        return manifest;
    }();
    const std::string json(reinterpret_cast<const char*>(data), size);
    const testsupport::LiteralManifest literal = testsupport::literalManifest(json);
    Manifest remote;
    const bool parsed = remote.parseJSONString(json);
    // The parser must refuse a document with more than kMaxAssets assets even when the literal
    // reading accepts it, so the expected result is literal.parsed && !tooMany; a parsed manifest
    // must also match the literal reading field by field.
    const bool tooMany = literal.assets.size() > Manifest::kMaxAssets;
    if (parsed != (literal.parsed && !tooMany) || (parsed && !sameAsLiteral(remote, literal)))
        std::abort();
    if (!parsed)
        return 0;
    // The sizes are summed into a volatile so every result is used; genDiff runs both ways, as the
    // updater does to find what to fetch and what to delete.
    volatile size_t sum = remote.getSearchPaths().size() + remote.getText().size();
    sum = sum + installed->genDiff(&remote).size() + remote.genDiff(installed).size() +
          remote.versionEquals(installed);
    return 0;
}
