/*
 * Resolves resource names to full paths by trying each search path with each resolution folder,
 * and caches hits under a mutex. The cache is purged whenever the root, search paths, resolution
 * order or files change. Whole files are read, and any data that begins with a configured sign is
 * decrypted with XXTEA. Writes go to a temporary file that is then renamed over the target. One
 * instance is made lazily by getInstance and deleted by destroyInstance.
 */
#include "CCFileUtils.h"

#include "CCConsole.h"
#include "xxtea.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace cocos2d {

namespace {
FileUtils* s_instance = nullptr;

// An empty path stays empty, so an empty resolution folder adds nothing to a candidate path.
std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// Only regular files count; a directory of the same name is not a match.
bool isRegularFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Appends to bytes in 64 KiB chunks until fread returns 0; a read error returns false, with
// whatever was read still in bytes.
bool readWholeFile(const std::string& path, std::vector<unsigned char>& bytes) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    bool ok = true;
    unsigned char chunk[64 * 1024];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    if (std::ferror(file))
        ok = false;
    std::fclose(file);
    return ok;
}

// Written beside the file and renamed over it: a write that fails (a full disk, say) leaves the
// earlier file as it was and no half file. The process id keeps two processes' writes apart.
bool writeWholeFile(const std::string& path, const void* bytes, size_t size) {
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return false;
    // A size of 0 skips fwrite, so an empty string or Data writes an empty file.
    bool ok = size == 0 || std::fwrite(bytes, 1, size, file) == size;
    // fclose is checked because buffered bytes are flushed there; it runs first, so the file is
    // closed even when the write failed.
    ok = std::fclose(file) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    std::remove(temporary.c_str());
    return false;
}
} // namespace

FileUtils* FileUtils::getInstance() {
    if (s_instance == nullptr)
        s_instance = new FileUtils();
    return s_instance;
}

// The next getInstance then builds a new instance with default paths and an empty cache.
void FileUtils::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

FileUtils::FileUtils() {
    char cwd[4096];
    // If the working directory cannot be read, the root becomes "./".
    _defaultResRootPath = withSlash(::getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".");
}

void FileUtils::setDefaultResourceRootPath(const std::string& path) {
    _defaultResRootPath = withSlash(path);
    purgeCachedEntries();
}

std::string FileUtils::getWritablePath() const {
    // An empty writable path falls back to the resource root.
    return _writablePath.empty() ? _defaultResRootPath : _writablePath;
}

void FileUtils::setWritablePath(const std::string& writablePath) {
    _writablePath = writablePath;
    // The writable directory must exist before anything is saved in it.
    if (!_writablePath.empty() && !isDirectoryExist(_writablePath))
        createDirectory(_writablePath);
}

void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths) {
    _searchPaths = searchPaths;
    purgeCachedEntries();
}

// Search paths are tried in order, so a path added at the front wins over every earlier one.
void FileUtils::addSearchPath(const std::string& path, bool front) {
    if (front)
        _searchPaths.insert(_searchPaths.begin(), path);
    else
        _searchPaths.push_back(path);
    purgeCachedEntries();
}

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& order) {
    _resolutions = order;
    _resolutionFolders.clear();
    for (const std::string& resolution : order)
        _resolutionFolders.push_back(withSlash(resolution));
    // The plain folder is added last unless the order already lists it. For example, {"hd"} gives
    // folders {"hd/", ""}.
    if (std::find(order.begin(), order.end(), "") == order.end())
        _resolutionFolders.emplace_back();
    purgeCachedEntries();
}

std::string FileUtils::resolveSearchPath(const std::string& searchPath) const {
    // Relative search paths are taken from the resource root.
    return withSlash(isAbsolutePath(searchPath) ? searchPath : _defaultResRootPath + searchPath);
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    std::string path = findFullPath(filename);
    // A client started in the wrong folder says so instead of waiting silently.
    if (path.empty() && !filename.empty())
        log("fullPathForFilename: No file found at %s. Possible missing file.", filename.c_str());
    return path;
}

std::string FileUtils::findFullPath(const std::string& filename) const {
    if (filename.empty())
        return "";
    if (isAbsolutePath(filename))
        return isRegularFile(filename) ? filename : "";
    {
        std::lock_guard<std::mutex> lock(_cacheMutex);
        auto cached = _fullPathCache.find(filename);
        // Only hits are cached, so a missing file is searched for again on every call.
        if (cached != _fullPathCache.end())
            return cached->second;
    }
    // The resolution folder goes between the name's own folder and its last component.
    const size_t slash = filename.find_last_of('/');
    // For example, "ui/button.png" with search path "res" and folder "hd/" gives the candidate
    // root + "res/ui/hd/button.png".
    const std::string folder = slash == std::string::npos ? "" : filename.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? filename : filename.substr(slash + 1);
    for (const std::string& searchPath : _searchPaths) {
        const std::string base = resolveSearchPath(searchPath) + folder;
        for (const std::string& resolution : _resolutionFolders) {
            std::string candidate = base + resolution + file;
            if (isRegularFile(candidate)) {
                std::lock_guard<std::mutex> lock(_cacheMutex);
                // emplace keeps an entry another thread stored meanwhile for the same name.
                _fullPathCache.emplace(filename, candidate);
                return candidate;
            }
        }
    }
    return "";
}

bool FileUtils::isFileExist(const std::string& filename) const {
    // Uses findFullPath directly, so a missing file is not logged.
    return !findFullPath(filename).empty();
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const {
    // Relative directories are taken from the resource root, never from the search paths.
    const std::string path = isAbsolutePath(dirPath) ? dirPath : _defaultResRootPath + dirPath;
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileUtils::createDirectory(const std::string& dirPath) const {
    const std::string path = isAbsolutePath(dirPath) ? dirPath : _defaultResRootPath + dirPath;
    // Every missing folder along the path, in order.
    for (size_t pos = 1; pos != std::string::npos;) {
        pos = path.find('/', pos + 1);
        const std::string part = path.substr(0, pos);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    // A path that already exists but is not a directory fails here.
    return isDirectoryExist(path);
}

long FileUtils::getFileSize(const std::string& filename) const {
    const std::string path = fullPathForFilename(filename);
    struct stat info;
    // -1 means the file was not found or its size could not be read.
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return -1;
    return static_cast<long>(info.st_size);
}

// Data that begins with a sign is decrypted with that sign's key. When it does not decrypt to a
// valid length it is no encrypted file but plain data that happens to begin so (a settings file
// whose first key starts with a sign), and it is returned as it is.
void FileUtils::decryptIfSigned(std::vector<unsigned char>& bytes) const {
    // The key set with setXXTEAKeyAndSign is tried before the default one.
    for (const KeyAndSign* pair : {&_keyAndSign, &_defaultKeyAndSign}) {
        const std::string& sign = pair->sign;
        if (sign.empty() || bytes.size() < sign.size() ||
            std::memcmp(bytes.data(), sign.data(), sign.size()) != 0)
            continue;
        std::vector<unsigned char> plain;
        if (xxtea::decrypt(bytes.data() + sign.size(), bytes.size() - sign.size(), pair->key,
                           plain)) {
            bytes.swap(plain);
            return;
        }
    }
}

Data FileUtils::getDataFromFile(const std::string& filename, int flag) const {
    Data data;
    const std::string path = fullPathForFilename(filename);
    std::vector<unsigned char> bytes;
    if (path.empty() || !readWholeFile(path, bytes)) {
        // Only flag 0 logs this; getDataFromFileEx and getStringFromFile pass 1.
        // fullPathForFilename still logs a name it cannot find.
        if (flag == 0)
            log("Get data from file(%s) failed!", filename.c_str());
        return data;
    }
    decryptIfSigned(bytes);
    data.fastSet(std::move(bytes));
    return data;
}

Data FileUtils::getDataFromFileEx(const std::string& filename) const {
    return getDataFromFile(filename, 1);
}

std::string FileUtils::getStringFromFile(const std::string& filename) const {
    Data data = getDataFromFile(filename, 1);
    if (data.isNull())
        return "";
    return std::string(reinterpret_cast<const char*>(data.getBytes()),
                       static_cast<size_t>(data.getSize()));
}

bool FileUtils::writeStringToFile(const std::string& data, const std::string& fullPath) const {
    return writeWholeFile(fullPath, data.data(), data.size());
}

bool FileUtils::writeDataToFile(const Data& data, const std::string& fullPath) const {
    return writeWholeFile(fullPath, data.getBytes(), static_cast<size_t>(data.getSize()));
}

bool FileUtils::removeFile(const std::string& filepath) {
    // The cache is purged even when the removal fails.
    const bool removed = std::remove(filepath.c_str()) == 0;
    purgeCachedEntries();
    return removed;
}

bool FileUtils::renameFile(const std::string& oldFullPath, const std::string& newFullPath) {
    const bool renamed = std::rename(oldFullPath.c_str(), newFullPath.c_str()) == 0;
    purgeCachedEntries();
    return renamed;
}

void FileUtils::purgeCachedEntries() {
    std::lock_guard<std::mutex> lock(_cacheMutex);
    _fullPathCache.clear();
}

void FileUtils::setXXTEAKeyAndSign(const char* key, int keyLen, const char* sign, int signLen) {
    // The lengths are taken as given, so the key and sign may contain zero bytes.
    _keyAndSign = {std::string(key, static_cast<size_t>(keyLen)),
                   std::string(sign, static_cast<size_t>(signLen))};
}

void FileUtils::setXXTEAKeyAndSignDefault(const char* key, int keyLen, const char* sign,
                                          int signLen) {
    _defaultKeyAndSign = {std::string(key, static_cast<size_t>(keyLen)),
                          std::string(sign, static_cast<size_t>(signLen))};
}

} // namespace cocos2d
