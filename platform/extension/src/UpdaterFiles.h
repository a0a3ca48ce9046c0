#pragma once

#include <atomic>
#include <string>

namespace cocos2d {
namespace extension {
namespace updater_files {

// A path that stays inside the folder it is taken under: not empty, not absolute (nor with a
// drive letter), without a ".." component, a backslash or a NUL byte.
bool isSafeRelativePath(const std::string& path);

// The folder's absolute path with "." and ".." worked out, ending in "/".
std::string normalizedFolder(const std::string& folder);
// Whether folder is inner or lies inside it; both normalized.
bool isSameOrInside(const std::string& inner, const std::string& folder);

// Lower-case hex, or "" when the file cannot be read or the reading was cancelled.
std::string md5OfFile(const std::string& path, const std::atomic<bool>& cancelled);
bool md5Equals(const std::string& a, const std::string& b);
// -1 when the file cannot be read.
double fileSize(const std::string& path);

// The whole file; false when it cannot be read.
bool readFile(const std::string& path, std::string& content);

bool createParentFolders(const std::string& path);
// Makes the folders on the way; false when the whole content cannot be written.
bool writeFile(const std::string& path, const std::string& content);
void removeFolder(const std::string& folder);

} // namespace updater_files
} // namespace extension
} // namespace cocos2d
