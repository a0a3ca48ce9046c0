/*
 * Parses a property-list XML sprite sheet into a SpriteSheet: the root dict holds optional
 * metadata (a format number and a texture file name) and a frames dict whose every entry becomes
 * one SpriteSheetFrame. Dict walks key/value element pairs, skipping non-element nodes through
 * firstElement and nextElement. The read helpers turn integer, real, true, false and brace-string
 * elements into numbers, points, sizes and rects, each returning false on any malformed value. The
 * format picks readFormat0, readFormat12 or readFormat3 for every frame, and any failure refuses
 * the whole sheet; the caller's SpriteSheet is untouched then, because the result is moved in only
 * at the end.
 */
#include "CCSpriteSheet.h"

#include "CCConsole.h"

#include <pugixml.hpp>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace cocos2d {

namespace {

bool isElement(const pugi::xml_node& node) {
    return node.type() == pugi::node_element;
}

// Skips comments, text and any other non-element siblings; past the last element the result is an
// empty node.
pugi::xml_node nextElement(pugi::xml_node node) {
    do {
        node = node.next_sibling();
    } while (node && !isElement(node));
    return node;
}

pugi::xml_node firstElement(const pugi::xml_node& parent) {
    pugi::xml_node node = parent.first_child();
    return node && !isElement(node) ? nextElement(node) : node;
}

// The key/value pairs of a <dict>: each <key> is followed by its value element.
class Dict {
public:
    explicit Dict(const pugi::xml_node& node) : _node(node) {}

    // The value of key, or an empty node.
    pugi::xml_node operator[](std::string_view key) const {
        // Steps two elements at a time, so even positions are keys. A non-key element there is
        // skipped together with its follower. When a key repeats, the first match wins, and a key
        // that is the last element yields an empty value.
        for (pugi::xml_node entry = firstElement(_node); entry; entry = nextElement(entry)) {
            pugi::xml_node value = nextElement(entry);
            if (std::strcmp(entry.name(), "key") == 0 && key == entry.child_value())
                return value;
            if (!value)
                break;
            entry = value;
        }
        return {};
    }

    // Calls f(key, value) for every pair; stops at the first false.
    template <class F> bool forEach(F f) const {
        // Unlike operator[], a non-key element in key position or a key without a value ends the
        // walk with false, so a malformed dict is refused rather than read in part.
        for (pugi::xml_node entry = firstElement(_node); entry; entry = nextElement(entry)) {
            pugi::xml_node value = nextElement(entry);
            if (std::strcmp(entry.name(), "key") != 0 || !value)
                return false;
            if (!f(entry.child_value(), value))
                return false;
            entry = value;
        }
        return true;
    }

private:
    pugi::xml_node _node;
};

bool isDict(const pugi::xml_node& node) {
    return node && std::strcmp(node.name(), "dict") == 0;
}

bool inRange(float value) {
    return std::isfinite(value) && std::fabs(value) <= kMaxSpriteSheetExtent;
}

// Trims surrounding whitespace, then needs std::from_chars to consume the entire text, so "12px",
// a leading '+' and an empty string are all refused. Parsing as double and then narrowing lets
// overflow show: "1e40" becomes an infinite float, which inRange rejects.
bool parseNumber(std::string_view text, float& value) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    double parsed = 0.0;
    const char* end = text.data() + text.size();
    auto [last, error] = std::from_chars(text.data(), end, parsed);
    if (error != std::errc() || last != end || text.empty())
        return false;
    value = static_cast<float>(parsed);
    return inRange(value);
}

// A number element: <integer> or <real>.
bool readNumber(const pugi::xml_node& node, float& value) {
    if (!node)
        return false;
    const char* name = node.name();
    if (std::strcmp(name, "integer") != 0 && std::strcmp(name, "real") != 0)
        return false;
    return parseNumber(node.child_value(), value);
}

// <true/> or <false/>; absent reads as false.
bool readBool(const pugi::xml_node& node, bool& value) {
    if (!node) {
        value = false;
        return true;
    }
    // Any other element, such as a string holding "true", fails and leaves value false.
    value = std::strcmp(node.name(), "true") == 0;
    return value || std::strcmp(node.name(), "false") == 0;
}

// Reads "{a,b}" or "{{a,b},{c,d}}" from a <string>, spaces allowed between the parts.
class Braces {
public:
    explicit Braces(std::string_view text) : _text(text) {}

    // Reads "{a,b}"; spaces may sit between the parts, so "{ 1 , 2 }" gives a = 1 and b = 2.
    bool pair(float& a, float& b) {
        return expect('{') && number(a) && expect(',') && number(b) && expect('}');
    }
    bool end() {
        skipSpaces();
        return _text.empty();
    }
    bool expect(char c) {
        skipSpaces();
        if (_text.empty() || _text.front() != c)
            return false;
        _text.remove_prefix(1);
        return true;
    }

private:
    void skipSpaces() {
        while (!_text.empty() && std::isspace(static_cast<unsigned char>(_text.front())))
            _text.remove_prefix(1);
    }
    // Takes everything up to the next ',' or '}' and lets parseNumber trim and check it, so "{1
    // 2,3}" fails on "1 2". The text is consumed even when the number fails, but callers stop at
    // the first false.
    bool number(float& value) {
        skipSpaces();
        size_t length = 0;
        while (length < _text.size() && _text[length] != ',' && _text[length] != '}')
            ++length;
        const bool ok = parseNumber(_text.substr(0, length), value);
        _text.remove_prefix(length);
        return ok;
    }

    std::string_view _text;
};

bool isString(const pugi::xml_node& node) {
    return node && std::strcmp(node.name(), "string") == 0;
}

bool readPoint(const pugi::xml_node& node, Vec2& point) {
    if (!isString(node))
        return false;
    Braces braces(node.child_value());
    // end() refuses trailing text, as in "{1,2}x".
    return braces.pair(point.x, point.y) && braces.end();
}

bool readSize(const pugi::xml_node& node, Size& size) {
    Vec2 pair;
    // A size may not be negative, though a point may.
    if (!readPoint(node, pair) || pair.x < 0.0f || pair.y < 0.0f)
        return false;
    size = Size(pair.x, pair.y);
    return true;
}

bool readRect(const pugi::xml_node& node, Rect& rect) {
    if (!isString(node))
        return false;
    Braces braces(node.child_value());
    Vec2 origin;
    Vec2 size;
    // Parses "{{x,y},{w,h}}": "{{0,0},{32,16}}" gives origin (0,0) and a size of 32 by 16. The
    // origin may be negative; the size may not.
    if (!(braces.expect('{') && braces.pair(origin.x, origin.y) && braces.expect(',') &&
          braces.pair(size.x, size.y) && braces.expect('}') && braces.end()))
        return false;
    if (size.x < 0.0f || size.y < 0.0f)
        return false;
    rect = Rect(origin.x, origin.y, size.x, size.y);
    return true;
}

// An optional value: absent keeps the default, present must read.
template <class T, class Reader>
bool optional(const pugi::xml_node& node, T& value, Reader reader) {
    // An absent node succeeds without calling reader, so value keeps whatever the caller set
    // beforehand.
    return !node || reader(node, value);
}

bool readFormat0(const Dict& dict, SpriteSheetFrame& frame) {
    // Format 0 stores plain numbers, and all four rectangle fields are required.
    float x, y, width, height;
    if (!(readNumber(dict["x"], x) && readNumber(dict["y"], y) &&
          readNumber(dict["width"], width) && readNumber(dict["height"], height)) ||
        width < 0.0f || height < 0.0f)
        return false;
    frame.rect = Rect(x, y, width, height);
    // The original size defaults to the rectangle's size and is stored as absolute values, so an
    // originalWidth of -20 reads as 20.
    float originalWidth = width;
    float originalHeight = height;
    if (!(optional(dict["offsetX"], frame.offset.x, readNumber) &&
          optional(dict["offsetY"], frame.offset.y, readNumber) &&
          optional(dict["originalWidth"], originalWidth, readNumber) &&
          optional(dict["originalHeight"], originalHeight, readNumber)))
        return false;
    frame.originalSize = Size(std::fabs(originalWidth), std::fabs(originalHeight));
    return true;
}

bool readFormat12(const Dict& dict, int format, SpriteSheetFrame& frame) {
    if (!readRect(dict["frame"], frame.rect))
        return false;
    // sourceSize, when present, replaces this default below.
    frame.originalSize = frame.rect.size;
    // Only format 2 reads rotated; format 1 keeps the frame's default.
    if (format == 2 && !readBool(dict["rotated"], frame.rotated))
        return false;
    return optional(dict["offset"], frame.offset, readPoint) &&
           optional(dict["sourceSize"], frame.originalSize, readSize);
}

// Reads no more than maxAliases aliases: the caller refuses a sheet that names too many.
bool readFormat3(const Dict& dict, size_t maxAliases, SpriteSheetFrame& frame) {
    Rect textureRect;
    if (!readRect(dict["textureRect"], textureRect))
        return false;
    // spriteSize overrides the width and height of textureRect but not its origin.
    Size size = textureRect.size;
    if (!optional(dict["spriteSize"], size, readSize))
        return false;
    frame.rect = Rect(textureRect.origin.x, textureRect.origin.y, size.width, size.height);
    frame.originalSize = size;
    if (!(readBool(dict["textureRotated"], frame.rotated) &&
          optional(dict["spriteOffset"], frame.offset, readPoint) &&
          optional(dict["spriteSourceSize"], frame.originalSize, readSize)))
        return false;
    pugi::xml_node aliases = dict["aliases"];
    if (!aliases)
        return true;
    if (std::strcmp(aliases.name(), "array") != 0)
        return false;
    // Each alias must be a non-empty string element. On reaching maxAliases the loop returns
    // success without checking the rest, and the caller's count then passes its limit. For
    // example, with room left for 2 aliases and 5 listed, 2 are read, the count grows by 3, and
    // the sheet ends one past the limit.
    for (pugi::xml_node alias = firstElement(aliases); alias; alias = nextElement(alias)) {
        if (frame.aliases.size() == maxAliases)
            return true;
        if (!isString(alias) || *alias.child_value() == '\0')
            return false;
        frame.aliases.emplace_back(alias.child_value());
    }
    return true;
}

} // namespace

bool parseSpriteSheet(const char* text, size_t size, SpriteSheet& sheet) {
    // Empty input and input larger than kMaxSpriteSheetBytes are refused before any parsing.
    if (text == nullptr || size == 0 || size > kMaxSpriteSheetBytes)
        return false;
    pugi::xml_document document;
    if (!document.load_buffer(text, size, pugi::parse_default, pugi::encoding_auto))
        return false;
    pugi::xml_node plist = document.child("plist");
    // The top dict is the first element inside plist, or the document's first element when there
    // is no plist wrapper.
    pugi::xml_node top = firstElement(plist ? plist : document);
    if (!isDict(top))
        return false;
    Dict root(top);

    SpriteSheet result;
    pugi::xml_node metadata = root["metadata"];
    // Without metadata, format and textureFileName keep SpriteSheet's defaults.
    if (metadata) {
        if (!isDict(metadata))
            return false;
        Dict meta(metadata);
        float format = 0.0f;
        if (!optional(meta["format"], format, readNumber))
            return false;
        // Only the whole numbers 0 to 3 are accepted: a real of 2.0 is format 2, while 2.5 or 4
        // refuses the sheet.
        if (format != 0.0f && format != 1.0f && format != 2.0f && format != 3.0f)
            return false;
        result.format = static_cast<int>(format);
        pugi::xml_node texture = meta["textureFileName"];
        if (texture && !isString(texture))
            return false;
        result.textureFileName = texture.child_value();
    }

    pugi::xml_node frames = root["frames"];
    if (!isDict(frames))
        return false;
    // Frames and aliases alike become frames of the cache.
    size_t names = 0;
    bool tooMany = false;
    // Every frame name must be non-empty and map to a dict. A duplicate name adds a second frame.
    const bool read = Dict(frames).forEach([&](const char* name, const pugi::xml_node& value) {
        if (*name == '\0' || !isDict(value))
            return false;
        SpriteSheetFrame frame;
        frame.name = name;
        Dict dict(value);
        switch (result.format) {
        case 0:
            if (!readFormat0(dict, frame))
                return false;
            break;
        case 1:
        case 2:
            if (!readFormat12(dict, result.format, frame))
                return false;
            break;
        // Format 3 is the only value left after the check on the metadata.
        default:
            // names never exceeds kMaxSpriteSheetFrames at this point, so the subtraction cannot
            // wrap.
            if (!readFormat3(dict, kMaxSpriteSheetFrames - names, frame))
                return false;
            break;
        }
        // A frame counts once, plus once for each alias, since both become cache entries.
        names += 1 + frame.aliases.size();
        if (names > kMaxSpriteSheetFrames) {
            tooMany = true;
            return false;
        }
        result.frames.push_back(std::move(frame));
        return true;
    });
    // Only the frame limit is logged; malformed content fails silently.
    if (!read) {
        if (tooMany)
            log("SpriteSheet: more than %zu frames and aliases", kMaxSpriteSheetFrames);
        return false;
    }
    sheet = std::move(result);
    return true;
}

} // namespace cocos2d
