#include "ccUTF8.h"

namespace cocos2d {
namespace StringUtils {

namespace {
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The code point at p, which moves past it; false for a sequence that is not valid UTF-8.
bool decodeOne(const unsigned char*& p, const unsigned char* end, char32_t& out) {
    const unsigned char lead = *p++;
    if (lead < 0x80) {
        out = lead;
        return true;
    }
    int extra;
    char32_t cp;
    char32_t least;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
        least = 0x10000;
    } else {
        return false;
    }
    if (end - p < extra)
        return false;
    for (int i = 0; i < extra; ++i, ++p) {
        if ((*p & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (*p & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    out = cp;
    return true;
}
} // namespace

std::string StringWideCharToUtf8(const std::wstring& text) {
    constexpr char32_t kReplacement = 0xFFFD;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t unit = static_cast<char32_t>(text[i]);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            char32_t next = i + 1 < text.size() ? static_cast<char32_t>(text[i + 1]) : 0;
            if (next >= 0xDC00 && next <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                ++i;
            } else {
                appendUtf8(out, kReplacement);
            }
        } else if ((unit >= 0xDC00 && unit <= 0xDFFF) || unit > 0x10FFFF) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

bool UTF8ToUTF32(const std::string& utf8, std::u32string& out) {
    const auto* begin = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = begin + utf8.size();
    // ASCII, as most texts are: each byte is its code point.
    unsigned char high = 0;
    for (const unsigned char* p = begin; p < end; ++p)
        high |= *p;
    if (high < 0x80) {
        // Texts that change often keep their length (HUD numbers): no resize then.
        if (out.size() != utf8.size())
            out.resize(utf8.size());
        char32_t* to = out.data();
        for (const unsigned char* p = begin; p < end; ++p)
            *to++ = *p;
        return true;
    }
    // Checked whole first, so that a bad text leaves out as it was and a good one is written
    // into out's own storage.
    size_t count = 0;
    char32_t cp;
    for (const unsigned char* p = begin; p < end; ++count) {
        if (!decodeOne(p, end, cp))
            return false;
    }
    out.resize(count);
    const unsigned char* p = begin;
    for (char32_t& c : out)
        decodeOne(p, end, c);
    return true;
}

} // namespace StringUtils
} // namespace cocos2d
