#include "ZipUnpacker.h"

#include "UpdaterFiles.h"

#include <minizip/unzip.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace cocos2d {
namespace extension {

namespace {

struct ZipCloser {
    void operator()(void* zip) const { unzClose(zip); }
};
using ZipFile = std::unique_ptr<void, ZipCloser>;

// The entry names in archive order; false when one cannot be read or is not safe.
bool readEntryNames(unzFile zip, std::vector<std::string>& names, std::string& error) {
    for (int status = unzGoToFirstFile(zip); status != UNZ_END_OF_LIST_OF_FILE;
         status = unzGoToNextFile(zip)) {
        if (status != UNZ_OK) {
            error = "damaged archive";
            return false;
        }
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            error = "damaged archive";
            return false;
        }
        std::string name(info.size_filename, '\0');
        if (unzGetCurrentFileInfo64(zip, &info, name.data(), info.size_filename + 1, nullptr, 0,
                                    nullptr, 0) != UNZ_OK) {
            error = "damaged archive";
            return false;
        }
        if (!updater_files::isSafeRelativePath(name)) {
            error = "entry outside the folder: " + name;
            return false;
        }
        names.push_back(std::move(name));
    }
    return true;
}

bool writeCurrentEntry(unzFile zip, const std::string& path, std::string& error) {
    const std::string temporary = path + ".tmp";
    if (!updater_files::createParentFolders(path) || unzOpenCurrentFile(zip) != UNZ_OK) {
        error = "cannot unpack " + path;
        return false;
    }
    FILE* out = std::fopen(temporary.c_str(), "wb");
    bool ok = out != nullptr;
    char buffer[64 * 1024];
    while (ok) {
        const int read = unzReadCurrentFile(zip, buffer, sizeof buffer);
        if (read == 0)
            break;
        ok = read > 0 &&
             std::fwrite(buffer, 1, static_cast<size_t>(read), out) == static_cast<size_t>(read);
    }
    // Reports a CRC mismatch of a fully read entry.
    ok = unzCloseCurrentFile(zip) == UNZ_OK && ok;
    if (out != nullptr)
        ok = std::fclose(out) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::remove(temporary.c_str());
        error = "cannot unpack " + path;
    }
    return ok;
}

} // namespace

bool unpackZip(const std::string& archive, const std::string& folder, std::string& error) {
    ZipFile zip(unzOpen64(archive.c_str()));
    if (!zip) {
        error = "not a zip archive";
        return false;
    }
    std::vector<std::string> names;
    if (!readEntryNames(zip.get(), names, error))
        return false;
    size_t index = 0;
    for (int status = unzGoToFirstFile(zip.get()); status == UNZ_OK;
         status = unzGoToNextFile(zip.get()), ++index) {
        if (index == names.size())
            break;
        const std::string path = folder + names[index];
        if (names[index].back() == '/') {
            if (!updater_files::createParentFolders(path + ".")) {
                error = "cannot create " + path;
                return false;
            }
        } else if (!writeCurrentEntry(zip.get(), path, error)) {
            return false;
        }
    }
    return true;
}

} // namespace extension
} // namespace cocos2d
