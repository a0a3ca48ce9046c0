#pragma once

#include <string>

namespace cocos2d {
namespace extension {

// Unpacks every entry of a zip archive under a folder. Each file is written under a temporary
// name and renamed into place. An entry whose name would leave the folder (absolute, "..",
// backslash, NUL) fails the whole archive before anything is written. False, with the reason in
// error, when the archive cannot be read or a file cannot be written.
bool unpackZip(const std::string& archive, const std::string& folder, std::string& error);

} // namespace extension
} // namespace cocos2d
