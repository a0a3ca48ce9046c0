#pragma once

#include <string>

namespace cocos2d {
namespace StringUtils {

// UTF-16 (or UTF-32, where wchar_t is that wide) text to UTF-8; invalid units become U+FFFD.
std::string StringWideCharToUtf8(const std::wstring& text);

// UTF-8 text to code points. False, with out untouched, when the text is not valid UTF-8
// (a stray or missing continuation byte, an overlong form, a surrogate, or beyond U+10FFFF).
// out's storage is reused: no allocation when it already holds as many code points.
bool UTF8ToUTF32(const std::string& utf8, std::u32string& out);

} // namespace StringUtils
} // namespace cocos2d
