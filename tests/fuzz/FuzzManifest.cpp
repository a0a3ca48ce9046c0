// A manifest from the server: parsed, and compared with an installed one both ways as the
// updater does to find what to fetch and what to delete.
#include "UpdatePackage.h"
#include "assets-manager/Manifest.h"

#include <cstdint>
#include <string>

using cocos2d::extension::Manifest;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Manifest* installed = [] {
        auto* manifest = new Manifest();
        manifest->parseJSONString(
            testsupport::UpdatePackage("1.0").file("a.txt", "a").file("d/e.txt", "e").manifest());
        return manifest;
    }();
    Manifest remote;
    if (!remote.parseJSONString(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    volatile size_t sum = remote.getSearchPaths().size() + remote.getText().size();
    sum = sum + installed->genDiff(&remote).size() + remote.genDiff(installed).size() +
          remote.versionEquals(installed);
    return 0;
}
