// Settings files through the file layer: whatever a file holds, the typed getters convert its
// values, and once its pairs are written back, reading and writing again changes nothing.
#include "CCFileUtils.h"
#include "FuzzHost.h"
#include "UserData.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const char kName[] = "fuzz-settings";

std::string rewritten() {
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    const std::string path = files->getWritablePath() + kName;
    UserData::Cleanup();
    UserData settings(kName);
    settings.readFileDataToMap();
    settings.writeMapDataToFile();
    return files->getStringFromFile(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::host();
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    const std::string content(reinterpret_cast<const char*>(data), size);
    files->writeStringToFile(content, files->getWritablePath() + kName);

    UserData::Cleanup();
    {
        UserData settings(kName);
        // The first line as a key, and the keys of the typed getters' usual values.
        const std::string firstLine = content.substr(0, content.find('\n'));
        for (const std::string& key : {firstLine, std::string("true"), std::string("1")}) {
            volatile double sum = settings.getIntegerForKey(key, 7) +
                                  settings.getFloatForKey(key, 7) +
                                  settings.getDoubleForKey(key, 7) + settings.getBoolForKey(key);
            (void)sum;
            (void)settings.getStringForKey(key, "default");
        }
    }

    const std::string once = rewritten();
    if (rewritten() != once)
        std::abort();
    return 0;
}
