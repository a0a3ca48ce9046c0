#pragma once

#include "CCRef.h"

#include <cstdint>
#include <map>
#include <string>

// Small persistent settings: a text file of key and value lines in the writable directory,
// optionally under a version folder. Every object of one file name shares one cached map of the
// file's pairs; the file is read when an access finds that map empty, and written when a dirty
// object is destroyed or asked to write.
class UserData : public cocos2d::Ref {
public:
    using Pairs = std::map<std::string, std::string>;

    explicit UserData(const std::string& fileName);
    // Writes the file when this object changed it.
    ~UserData() override;

    // Replaces the shared map with the file's pairs when the file exists.
    void readFileDataToMap();
    // Writes the shared map when it holds any pair. A failed write keeps the object dirty and
    // leaves any earlier file whole.
    void writeMapDataToFile();

    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "");
    // True for exactly "true", false for exactly "false", else the default.
    bool getBoolForKey(const std::string& key, bool defaultValue = false);
    // The default only for a missing or empty value; other text converts as atoi/atof do.
    int32_t getIntegerForKey(const std::string& key, int32_t defaultValue = 0);
    float getFloatForKey(const std::string& key, float defaultValue = 0);
    double getDoubleForKey(const std::string& key, double defaultValue = 0);

    void setStringForKey(const std::string& key, const std::string& value);
    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int32_t value);
    void setFloatForKey(const std::string& key, float value);
    // A value whose "%f" text does not fit the number buffer is refused: nothing is stored.
    void setDoubleForKey(const std::string& key, double value);

    // The folder under the writable directory for files of every name; "" for none.
    static void setVersionPath(const std::string& path);
    // Forgets every cached map and the version path; writes nothing.
    static void Cleanup();

private:
    // The shared map, read from the file first when it is empty.
    Pairs& loadedPairs();
    const std::string* storedValue(const std::string& key);
    std::string filePath() const;

    std::string fileName;
    bool dirty = false;
};
