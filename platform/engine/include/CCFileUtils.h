#pragma once

#include "CCData.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace cocos2d {

// The engine's file layer: search paths, resolution order, whole-file reads with
// XXTEA-decryption of signed files, and the writable directory.
class FileUtils {
public:
    static FileUtils* getInstance();
    // Back to a fresh file layer: the working directory as root, no paths, no keys.
    static void destroyInstance();

    // Ends in "/"; the current working directory by default.
    const std::string& getDefaultResourceRootPath() const { return _defaultResRootPath; }
    void setDefaultResourceRootPath(const std::string& path);

    std::string getWritablePath() const;
    // Creates the folder when it is missing.
    void setWritablePath(const std::string& writablePath);

    // Kept exactly as given; relative entries are taken under the default resource root.
    void setSearchPaths(const std::vector<std::string>& searchPaths);
    const std::vector<std::string>& getSearchPaths() const { return _searchPaths; }
    void addSearchPath(const std::string& path, bool front = false);
    // The folder a search path stands for, ending in "/".
    std::string resolveSearchPath(const std::string& searchPath) const;
    // Kept exactly as given; the plain folder is always tried after the listed ones.
    void setSearchResolutionsOrder(const std::vector<std::string>& order);
    const std::vector<std::string>& getSearchResolutionsOrder() const { return _resolutions; }

    // The full path of the first match, or "" and a log line (misses are not remembered).
    std::string fullPathForFilename(const std::string& filename) const;
    bool isFileExist(const std::string& filename) const;
    bool isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }
    bool isDirectoryExist(const std::string& dirPath) const;
    bool createDirectory(const std::string& dirPath) const;
    long getFileSize(const std::string& filename) const;

    // The file's bytes, decrypted when they begin with a registered sign; null when the file
    // cannot be read. A non-zero flag reads quietly (no log line for a file it cannot read).
    Data getDataFromFile(const std::string& filename, int flag = 0) const;
    // The same bytes, read quietly.
    Data getDataFromFileEx(const std::string& filename) const;
    std::string getStringFromFile(const std::string& filename) const;

    // Each replaces the file whole (written beside it, then renamed over it): false, with the
    // earlier file as it was, when the write fails.
    bool writeStringToFile(const std::string& data, const std::string& fullPath) const;
    bool writeDataToFile(const Data& data, const std::string& fullPath) const;
    bool removeFile(const std::string& filepath);
    bool renameFile(const std::string& oldFullPath, const std::string& newFullPath);

    void purgeCachedEntries();

    void setXXTEAKeyAndSign(const char* key, int keyLen, const char* sign, int signLen);
    void setXXTEAKeyAndSignDefault(const char* key, int keyLen, const char* sign, int signLen);

private:
    struct KeyAndSign {
        std::string key;
        std::string sign;
    };

    FileUtils();
    // fullPathForFilename without the log of a miss.
    std::string findFullPath(const std::string& filename) const;
    void decryptIfSigned(std::vector<unsigned char>& bytes) const;

    std::string _defaultResRootPath;
    std::string _writablePath;
    std::vector<std::string> _searchPaths;
    std::vector<std::string> _resolutions;
    // The folders tried in a lookup: the order with "/" added, then the plain folder.
    std::vector<std::string> _resolutionFolders{""};
    KeyAndSign _keyAndSign;
    KeyAndSign _defaultKeyAndSign;

    mutable std::mutex _cacheMutex;
    mutable std::unordered_map<std::string, std::string> _fullPathCache;
};

} // namespace cocos2d
