#pragma once

#include <functional>
#include <string>

namespace cocos2d {
namespace utils {

// Writes the next drawn frame to a PNG (or JPEG for ".jpg") file after it is drawn; a relative
// name goes into the writable folder. afterCaptured(succeeded, full path) runs on the main
// thread once the file is written or has failed.
void captureScreen(const std::function<void(bool, const std::string&)>& afterCaptured,
                   const std::string& filename);

} // namespace utils
} // namespace cocos2d
