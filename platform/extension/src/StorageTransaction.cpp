#include "StorageTransaction.h"

#include "CCConsole.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace cocos2d {
namespace extension {

namespace {
// Journal records: a kind byte, then its fields, each ended by a NUL byte (no key or entry name
// holds one). A record cut short by the end of the process is the last, and is passed over: the
// change it announces was not begun.
constexpr char kSaved = 'S';
constexpr char kMadeFolder = 'F';
} // namespace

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
    if (fs::exists(status))
        saved.backup = _backupFolder + std::to_string(_saved.size());
    if (!note(kSaved, {saved.relative, saved.backup}))
        return false;
    if (!saved.backup.empty() && std::rename(path.c_str(), saved.backup.c_str()) != 0)
        return false;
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
        if (!note(kMadeFolder, {folder->string()}) || !fs::create_directory(*folder, error))
            return false;
        _madeFolders.push_back(folder->string());
    }
    return true;
}

bool StorageTransaction::note(char kind, const std::vector<std::string>& fields) {
    if (!_journal.is_open()) {
        std::error_code error;
        fs::create_directories(_backupFolder, error);
        _journal.open(journalPath(), std::ios::binary | std::ios::app);
    }
    _journal.put(kind);
    for (const std::string& field : fields)
        _journal.write(field.c_str(), static_cast<std::streamsize>(field.size() + 1));
    // In the file before the change is made: what a killed process wrote out stays.
    _journal.flush();
    return !_journal.fail();
}

std::string StorageTransaction::journalPath() const {
    return _backupFolder + "journal";
}

void StorageTransaction::commit() {
    _journal.close();
    std::remove(journalPath().c_str());
    _saved.clear();
    _changed.clear();
    _madeFolders.clear();
}

bool StorageTransaction::recover(const std::string& folder, const std::string& backupFolder) {
    StorageTransaction transaction(folder, backupFolder);
    std::ifstream in(transaction.journalPath(), std::ios::binary);
    if (!in)
        return false;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    size_t at = 0;
    const auto field = [&](std::string& value) {
        const size_t end = text.find('\0', at);
        if (end == std::string::npos)
            return false;
        value = text.substr(at, end - at);
        at = end + 1;
        return true;
    };
    while (at < text.size()) {
        const char kind = text[at++];
        Saved saved;
        std::string made;
        if (kind == kSaved && field(saved.relative) && field(saved.backup))
            transaction._saved.push_back(std::move(saved));
        else if (kind == kMadeFolder && field(made))
            transaction._madeFolders.push_back(std::move(made));
        else
            break;
    }
    transaction.rollBack();
    return true;
}

void StorageTransaction::rollBack() {
    // What was placed goes first, then the folders made for it, then the originals come back:
    // a file may have given way to a folder of the same name. An original whose backup is
    // missing was never moved aside (the process ended first) and still lies in its place.
    std::error_code error;
    for (auto saved = _saved.rbegin(); saved != _saved.rend(); ++saved) {
        const std::string path = _folder + saved->relative;
        const bool original = !saved->backup.empty() && !fs::exists(saved->backup, error);
        if (!original && !fs::is_directory(fs::symlink_status(path, error)))
            fs::remove(path, error);
    }
    for (auto folder = _madeFolders.rbegin(); folder != _madeFolders.rend(); ++folder) {
        if (fs::is_directory(fs::symlink_status(*folder, error)))
            fs::remove(*folder, error);
    }
    for (auto saved = _saved.rbegin(); saved != _saved.rend(); ++saved) {
        const std::string path = _folder + saved->relative;
        if (!saved->backup.empty() && fs::exists(saved->backup, error) &&
            std::rename(saved->backup.c_str(), path.c_str()) != 0)
            log("AssetsManagerEx: cannot put back %s", path.c_str());
    }
    // Nothing is left for the journal to take back.
    commit();
}

} // namespace extension
} // namespace cocos2d
