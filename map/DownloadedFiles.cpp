/*
 * Deletes a file that the engine's file layer resolves, so that it can be fetched again, but only
 * once its resolved path proves to lie under the writable folder; a file anywhere else is reported
 * as shipped and kept.
 */
#include "DownloadedFiles.h"

#include "CCFileUtils.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Both paths resolved, links and ".." included, before they are compared.
bool insideFolder(const std::string& path, const std::string& folder) {
    std::error_code failed;
    const fs::path file = fs::weakly_canonical(path, failed);
    if (failed)
        return false;
    const fs::path root = fs::weakly_canonical(folder, failed);
    if (failed)
        return false;
    // The path from the folder to the file is empty when none exists, "." for the folder itself,
    // and starts with ".." for anything outside it.
    const fs::path relative = file.lexically_relative(root);
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}

} // namespace

FileRemoval removeDownloadedFile(const std::string& filename) {
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(filename);
    if (fullPath.empty())
        return FileRemoval::kNotFound;
    if (!insideFolder(fullPath, files->getWritablePath()))
        return FileRemoval::kShipped;
    return files->removeFile(fullPath) ? FileRemoval::kRemoved : FileRemoval::kNotFound;
}
