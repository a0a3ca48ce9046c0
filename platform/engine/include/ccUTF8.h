#pragma once

#include <string>

namespace cocos2d {
namespace StringUtils {

// UTF-16 (or UTF-32, where wchar_t is that wide) text to UTF-8; invalid units become U+FFFD.
std::string StringWideCharToUtf8(const std::wstring& text);

} // namespace StringUtils
} // namespace cocos2d
