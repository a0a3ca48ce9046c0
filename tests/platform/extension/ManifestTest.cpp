/*
 * Checks that Manifest::parseJSONString keeps the same fields that testsupport::literalManifest
 * reads from the same JSON text, that it refuses any input that is not one JSON object while
 * keeping its earlier reading, and that it caps the asset listing at Manifest::kMaxAssets. The
 * kept helper copies the Manifest's getters into a LiteralManifest, so the local operator== can
 * compare the two readings field by field. Most cases parse into a fresh Manifest. The refusal
 * test reuses one loaded instance to show that failed parses leave it untouched.
 */
#include "assets-manager/Manifest.h"
#include "LiteralManifest.h"
#include "UpdatePackage.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

using cocos2d::extension::Manifest;

namespace {

// What the manifest kept, in the literal reading's terms.
testsupport::LiteralManifest kept(const Manifest& manifest) {
    // parsed is set to true because kept is only called after parseJSONString has accepted the
    // text.
    testsupport::LiteralManifest reading;
    reading.parsed = true;
    reading.packageUrl = manifest.getPackageUrl();
    reading.remoteManifestUrl = manifest.getManifestFileUrl();
    reading.remoteVersionUrl = manifest.getVersionFileUrl();
    reading.version = manifest.getVersion();
    reading.searchPaths = manifest.getSearchPaths();
    reading.loaded = manifest.isLoaded();
    // Each asset is reduced to md5, size and compressed, so any other field an asset holds is not
    // compared.
    for (const auto& [key, asset] : manifest.getAssets())
        reading.assets[key] = {asset.md5, asset.size, asset.compressed};
    return reading;
}

// std::tie compares the listed members in order, and a field left out of this list can never make
// two readings differ.
bool operator==(const testsupport::LiteralManifest& a, const testsupport::LiteralManifest& b) {
    return std::tie(a.parsed, a.packageUrl, a.remoteManifestUrl, a.remoteVersionUrl, a.version,
                    a.searchPaths, a.loaded, a.assets) ==
           std::tie(b.parsed, b.packageUrl, b.remoteManifestUrl, b.remoteVersionUrl, b.version,
                    b.searchPaths, b.loaded, b.assets);
}

// The manifest is read as a stream; it keeps what a reading of the whole document gives.
TEST(ManifestTest, ReadsWhatTheWholeDocumentSays) {
    // The cases repeat keys, give values of the wrong type, hide lookalike keys deeper in the
    // tree, use numbers beyond any integer range and put escaped NULs in both values and keys. In
    // every case the Manifest must agree with the literal reading.
    for (const std::string& json : {
             testsupport::UpdatePackage("2.0")
                 .file("a.txt", "a")
                 .zip("p.zip", {{"x", "x"}})
                 .urls("http://h/pkg/", "http://h/project.manifest", "http://h/version.manifest")
                 .searchPath("res")
                 .searchPath("src")
                 .manifest(),
             std::string(R"({"version": "1", "version": "2", "packageUrl": 7, "packageUrl": "u"})"),
             std::string(R"({"assets": [], "assets": {"a": {"md5": "m"}}})"),
             std::string(
                 R"({"searchPaths": ["a", 1, ["b"], {"c": "d"}, "e"], "searchPaths": ["f"]})"),
             std::string(R"({"assets": {"a": {"md5": 1, "md5": "m", "size": "9", "size": 3}}})"),
             std::string(
                 R"({"assets": {"a": {"md5": "first"}, "b": 2, "a": {"md5": "last"}, "b": {}}})"),
             std::string(R"({"assets": {"a": {"size": 18446744073709551615, "compressed": 1},
                             "b": {"size": -2.5e300, "compressed": true, "compressed": false},
                             "c": {"md5": "x\u0000y", "nested": {"md5": "no"}}}})"),
             std::string(R"({"deep": [[[{"assets": {"a": {}}}]]], "version": {"v": "no"}})"),
             std::string("{\"assets\": {\"a\\u0000.png\": {\"md5\": \"m\"}}}"),
         }) {
        SCOPED_TRACE(json);
        Manifest manifest;
        ASSERT_TRUE(manifest.parseJSONString(json));
        EXPECT_TRUE(kept(manifest) == testsupport::literalManifest(json));
        // The text must come back exactly as given, duplicates and all.
        EXPECT_EQ(manifest.getText(), json);
    }
}

// The inputs are an array, a bare string, empty text, an object followed by more text, a cut-off
// object and 100000 open brackets. Each must fail with the same message and leave version "1" and
// the loaded flag from the first parse.
TEST(ManifestTest, RefusesWhatIsNotAnObjectAndKeepsTheLastGoodReading) {
    Manifest manifest;
    ASSERT_TRUE(manifest.parseJSONString(R"({"version": "1", "assets": {}})"));
    for (const std::string& json :
         {std::string("[]"), std::string("\"text\""), std::string(""),
          std::string(R"({"version": "2"} {})"), std::string(R"({"version": "2", "assets": {)"),
          std::string(100000, '[')}) {
        // Only the first 40 characters go into the trace, so the 100000-bracket case stays
        // readable.
        SCOPED_TRACE(json.substr(0, 40));
        EXPECT_FALSE(manifest.parseJSONString(json));
        EXPECT_EQ(manifest.getParseError(), "not a JSON object");
        EXPECT_EQ(manifest.getVersion(), "1");
        EXPECT_TRUE(manifest.isLoaded());
    }
}

// Exactly kMaxAssets listings are accepted, and one more makes the whole parse fail.
TEST(ManifestTest, ListsAtMostTheAssetBound) {
    testsupport::UpdatePackage package("2.0");
    for (size_t i = 0; i < Manifest::kMaxAssets; ++i)
        package.listing(std::to_string(i), {"m", 1, false});
    Manifest manifest;
    ASSERT_TRUE(manifest.parseJSONString(package.manifest()));
    EXPECT_EQ(manifest.getAssets().size(), Manifest::kMaxAssets);

    package.listing("one more", {"m", 1, false});
    // A fresh Manifest is used, so a false isLoaded shows that the over-bound text loaded nothing,
    // rather than reflecting leftover state.
    Manifest crowded;
    EXPECT_FALSE(crowded.parseJSONString(package.manifest()));
    EXPECT_EQ(crowded.getParseError(),
              "more than " + std::to_string(Manifest::kMaxAssets) + " assets");
    EXPECT_FALSE(crowded.isLoaded());
}

} // namespace
