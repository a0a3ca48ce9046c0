#include "StorageTransaction.h"

#include "CCConsole.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace cocos2d {
namespace extension {

StorageTransaction::StorageTransaction(std::string folder, std::string backupFolder)
    : _folder(std::move(folder)), _backupFolder(std::move(backupFolder)) {}

bool StorageTransaction::place(const std::string& from, const std::string& relative) {
    const std::string path = _folder + relative;
    return saveOriginal(relative) && makeFolders(fs::path(path).parent_path().string()) &&
           std::rename(from.c_str(), path.c_str()) == 0;
}

bool StorageTransaction::makeFolder(const std::string& relative) {
    std::string path = _folder + relative;
    while (path.size() > _folder.size() && path.back() == '/')
        path.pop_back();
    return makeFolders(path);
}

bool StorageTransaction::remove(const std::string& relative) {
    if (_changed.count(relative) != 0) {
        const std::string path = _folder + relative;
        std::error_code error;
        fs::remove(path, error);
        return !error;
    }
    return saveOriginal(relative);
}

bool StorageTransaction::saveOriginal(const std::string& relative) {
    if (_changed.count(relative) != 0)
        return true;
    const std::string path = _folder + relative;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    Saved saved{relative, ""};
    if (fs::is_directory(status))
        return false;
    if (fs::exists(status)) {
        fs::create_directories(_backupFolder, error);
        saved.backup = _backupFolder + std::to_string(_saved.size());
        if (std::rename(path.c_str(), saved.backup.c_str()) != 0)
            return false;
    }
    _saved.push_back(std::move(saved));
    _changed.insert(relative);
    return true;
}

bool StorageTransaction::makeFolders(const std::string& path) {
    // The missing folders, innermost first, up to one that exists.
    std::vector<fs::path> missing;
    std::error_code error;
    for (fs::path folder = path; !fs::exists(fs::symlink_status(folder, error));
         folder = folder.parent_path()) {
        if (folder == folder.parent_path())
            return false;
        missing.push_back(folder);
    }
    if (!missing.empty() && !fs::is_directory(missing.back().parent_path(), error))
        return false;
    if (missing.empty() && !fs::is_directory(path, error))
        return false;
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        if (!fs::create_directory(*folder, error))
            return false;
        _madeFolders.push_back(folder->string());
    }
    return true;
}

void StorageTransaction::rollBack() {
    // What was placed goes first, then the folders made for it, then the originals come back:
    // a file may have given way to a folder of the same name.
    std::error_code error;
    for (auto saved = _saved.rbegin(); saved != _saved.rend(); ++saved) {
        const std::string path = _folder + saved->relative;
        if (!fs::is_directory(fs::symlink_status(path, error)))
            fs::remove(path, error);
    }
    for (auto folder = _madeFolders.rbegin(); folder != _madeFolders.rend(); ++folder) {
        if (fs::is_directory(fs::symlink_status(*folder, error)))
            fs::remove(*folder, error);
    }
    for (auto saved = _saved.rbegin(); saved != _saved.rend(); ++saved) {
        const std::string path = _folder + saved->relative;
        if (!saved->backup.empty() && std::rename(saved->backup.c_str(), path.c_str()) != 0)
            log("AssetsManagerEx: cannot put back %s", path.c_str());
    }
    _saved.clear();
    _changed.clear();
    _madeFolders.clear();
}

} // namespace extension
} // namespace cocos2d
