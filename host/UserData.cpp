/*
 * Stores small settings as alternating key and value lines in a file under the writable path,
 * optionally inside a version folder. All UserData objects share one map per file name in
 * userDataCache. loadedPairs reads the file into that map when the map is empty. Getters look up
 * keys cut at their first NUL, while setters change the shared map and mark the object dirty. A
 * dirty object's destructor writes the whole map back, and Cleanup forgets every map and the
 * version folder.
 */
#include "UserData.h"

#include "CCFileUtils.h"

#include <cstdio>
#include <cstdlib>

namespace {
// Formed numbers: every integer and float fits, and doubles below 1e41 in magnitude.
constexpr size_t kNumberBufferSize = 50;

std::map<std::string, UserData::Pairs> userDataCache;
std::string userDataVersionPath;

// Keys end at their first NUL byte.
std::string keyText(const std::string& key) {
    // Example: the key "a\0b" is stored and looked up as "a".
    return key.substr(0, key.find('\0'));
}

UserData::Pairs& cachedPairs(const std::string& fileName) {
    // operator[] creates an empty map for a file name seen for the first time.
    return userDataCache[fileName];
}

// Alternating key and value lines; a last line without a line feed counts, an unpaired last
// line does not, and a later pair replaces an earlier one with the same key.
void parsePairs(const std::string& content, UserData::Pairs& pairs) {
    std::string key;
    bool haveKey = false;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        // Lines alternate, starting with a key. Example: "a\n1\nb" stores a=1 and drops the
        // unpaired "b".
        if (haveKey)
            pairs[key] = std::move(line);
        else
            key = std::move(line);
        haveKey = !haveKey;
        start = end + 1;
    }
}
} // namespace

UserData::UserData(const std::string& fileName) : fileName(fileName) {}

UserData::~UserData() {
    if (dirty)
        writeMapDataToFile();
}

std::string UserData::filePath() const {
    std::string path = cocos2d::FileUtils::getInstance()->getWritablePath();
    // Example: version "v2" with file "cfg.txt" gives the writable path followed by "v2/cfg.txt".
    if (!userDataVersionPath.empty())
        path += userDataVersionPath + "/";
    return path + fileName;
}

void UserData::readFileDataToMap() {
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    const std::string path = filePath();
    // When the file is missing, the cached map is left as it is.
    if (!files->isFileExist(path))
        return;
    Pairs& pairs = cachedPairs(fileName);
    pairs.clear();
    parsePairs(files->getStringFromFile(path), pairs);
}

void UserData::writeMapDataToFile() {
    const Pairs pairs = cachedPairs(fileName);
    std::string text;
    for (const auto& [key, value] : pairs) {
        text += key;
        text += '\n';
        text += value;
        text += '\n';
    }
    // With no pairs nothing is written, and the object stays dirty.
    if (text.empty())
        return;
    // The file layer replaces the file whole: a failed write leaves the old one.
    if (!cocos2d::FileUtils::getInstance()->writeStringToFile(text, filePath()))
        return;
    dirty = false;
}

UserData::Pairs& UserData::loadedPairs() {
    // A map that was never filled or was emptied by Cleanup is read again. A file holding no pairs
    // is therefore read on every access.
    if (cachedPairs(fileName).empty())
        readFileDataToMap();
    return cachedPairs(fileName);
}

const std::string* UserData::storedValue(const std::string& key) {
    const Pairs& pairs = loadedPairs();
    auto found = pairs.find(keyText(key));
    return found != pairs.end() ? &found->second : nullptr;
}

std::string UserData::getStringForKey(const std::string& key, const std::string& defaultValue) {
    const std::string* value = storedValue(key);
    return value != nullptr ? *value : defaultValue;
}

bool UserData::getBoolForKey(const std::string& key, bool defaultValue) {
    const std::string* value = storedValue(key);
    if (value != nullptr && *value == "true")
        return true;
    if (value != nullptr && *value == "false")
        return false;
    return defaultValue;
}

int32_t UserData::getIntegerForKey(const std::string& key, int32_t defaultValue) {
    const std::string text = getStringForKey(key);
    // atoi's result without its undefined overflow: strtol's, cut to 32 bits.
    return text.empty() ? defaultValue
                        : static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

float UserData::getFloatForKey(const std::string& key, float defaultValue) {
    const std::string text = getStringForKey(key);
    // atof gives 0 for text that is no number; that 0 is returned, not the default.
    return text.empty() ? defaultValue : static_cast<float>(std::atof(text.c_str()));
}

double UserData::getDoubleForKey(const std::string& key, double defaultValue) {
    const std::string text = getStringForKey(key);
    return text.empty() ? defaultValue : std::atof(text.c_str());
}

void UserData::setStringForKey(const std::string& key, const std::string& value) {
    // loadedPairs runs first, so the file's other pairs are in the map before this one is added
    // and the whole map is written later.
    loadedPairs()[keyText(key)] = value;
    dirty = true;
}

void UserData::setBoolForKey(const std::string& key, bool value) {
    setStringForKey(key, value ? "true" : "false");
}

void UserData::setIntegerForKey(const std::string& key, int32_t value) {
    char text[kNumberBufferSize];
    // A 32-bit integer in "%d" needs at most 12 bytes, counting the sign and the NUL.
    std::snprintf(text, sizeof text, "%d", value);
    setStringForKey(key, text);
}

void UserData::setFloatForKey(const std::string& key, float value) {
    // Floats are stored in the same six-decimal "%f" text as doubles.
    setDoubleForKey(key, static_cast<double>(value));
}

void UserData::setDoubleForKey(const std::string& key, double value) {
    char text[kNumberBufferSize];
    // Example: 1.5 gives "1.500000". 1e42 needs 50 characters and is refused.
    const int length = std::snprintf(text, sizeof text, "%f", value);
    if (length < 0 || static_cast<size_t>(length) >= sizeof text)
        return;
    setStringForKey(key, text);
}

void UserData::setVersionPath(const std::string& path) {
    // This affects the next filePath call. Maps already cached keep the pairs read from the old
    // folder.
    userDataVersionPath = path;
}

void UserData::Cleanup() {
    // A dirty object destroyed after this finds an empty map and writes nothing.
    userDataCache.clear();
    userDataVersionPath.clear();
}
