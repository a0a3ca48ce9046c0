/*
 * Describes a sprite sheet as frames with trim margins, packs them in rows onto one texture, and
 * writes property-list text in one of four formats together with a patterned PNG. plist() and
 * texture() each recompute layout() from the same frame list, so coordinates in the text match
 * where pixels are painted. untrimmed() rebuilds a frame's full image from the same pattern for
 * comparison.
 */
#include "SpriteSheetWriter.h"

#include "CCFileUtils.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace testsupport {

namespace {
// The gap left of, above and between frames and after the last one; textures are never narrower
// than 256.
constexpr int kPadding = 2;
constexpr int kMinTextureWidth = 256;

// Texels that a placed frame covers in the texture.
int footprintWidth(const PlacedFrame& p) {
    // A rotated frame is stored turned, so its footprint swaps stored width and height.
    return p.frame.rotated ? p.storedHeight : p.storedWidth;
}
int footprintHeight(const PlacedFrame& p) {
    return p.frame.rotated ? p.storedWidth : p.storedHeight;
}

std::string number(float value) {
    char text[32];
    // %g drops trailing zeros, so 5 prints "5" and 4.5 prints "4.5"; the whole-number integer
    // fields therefore print with no decimal point.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

std::string pair(float a, float b) {
    return "{" + number(a) + "," + number(b) + "}";
}

std::string rect(float x, float y, float w, float h) {
    return "{" + pair(x, y) + "," + pair(w, h) + "}";
}

std::string key(const std::string& name) {
    return "<key>" + name + "</key>";
}

std::string text(const std::string& name, const std::string& value) {
    return key(name) + "<string>" + value + "</string>";
}

std::string integer(const std::string& name, float value) {
    return key(name) + "<integer>" + number(value) + "</integer>";
}

std::string real(const std::string& name, float value) {
    return key(name) + "<real>" + number(value) + "</real>";
}

std::string boolean(const std::string& name, bool value) {
    return key(name) + (value ? "<true/>" : "<false/>");
}

// The texture's size around the placed frames, without pixels yet.
Pixels sizeAround(const std::vector<PlacedFrame>& placed) {
    Pixels image;
    for (const PlacedFrame& p : placed) {
        // The size reaches the furthest footprint edge plus padding on the right and bottom.
        image.width = std::max(image.width, p.x + footprintWidth(p) + kPadding);
        image.height = std::max(image.height, p.y + footprintHeight(p) + kPadding);
    }
    return image;
}

} // namespace

SpriteSheetWriter SpriteSheetWriter::sample(int format) {
    SpriteSheetWriter writer(format);
    writer.add("plain.png", 48, 32);
    // Trim trace: 96 by 64 with trims left 10, top 4, right 2, bottom 12 stores 84 by 48, with
    // offsetX (10-2)/2 = 4 and offsetY (12-4)/2 = 4. The rotated copy at height 128 stores 84 by
    // 112 and takes 112 by 84 texels.
    SheetFrame trimmed;
    trimmed.name = "trimmed.png";
    trimmed.width = 96;
    trimmed.height = 64;
    trimmed.trimLeft = 10;
    trimmed.trimTop = 4;
    trimmed.trimRight = 2;
    trimmed.trimBottom = 12;
    writer.add(trimmed);
    if (format >= 2) {
        SheetFrame rotated = trimmed;
        rotated.name = "rotated.png";
        rotated.height = 128;
        rotated.rotated = true;
        if (format == 3)
            rotated.aliases = {"turned.png"};
        writer.add(rotated);
    }
    return writer;
}

SpriteSheetWriter& SpriteSheetWriter::add(const SheetFrame& frame) {
    // Rejects frames that trimming leaves empty: width 10 with trimLeft 6 and trimRight 4 throws.
    if (frame.width <= 0 || frame.height <= 0 || frame.trimLeft + frame.trimRight >= frame.width ||
        frame.trimTop + frame.trimBottom >= frame.height)
        throw std::invalid_argument("sheet frame without pixels: " + frame.name);
    // Formats 0 and 1 have no key for rotation.
    if (frame.rotated && _format < 2)
        throw std::invalid_argument("formats 0 and 1 store no rotated frames");
    _frames.push_back(frame);
    return *this;
}

SpriteSheetWriter& SpriteSheetWriter::add(const std::string& name, int width, int height) {
    SheetFrame frame;
    frame.name = name;
    frame.width = width;
    frame.height = height;
    return add(frame);
}

std::vector<PlacedFrame> SpriteSheetWriter::layout() const {
    std::vector<PlacedFrame> placed;
    int textureWidth = kMinTextureWidth;
    for (const SheetFrame& frame : _frames) {
        PlacedFrame p;
        p.frame = frame;
        p.storedWidth = frame.width - frame.trimLeft - frame.trimRight;
        p.storedHeight = frame.height - frame.trimTop - frame.trimBottom;
        // The offset is how far the kept rectangle's centre sits from the untrimmed centre;
        // offsetY uses bottom minus top, so trimming more from the bottom gives a positive value.
        p.offsetX = static_cast<float>(frame.trimLeft - frame.trimRight) / 2.0f;
        p.offsetY = static_cast<float>(frame.trimBottom - frame.trimTop) / 2.0f;
        // The width grows to fit the widest footprint plus padding on both sides, so any frame
        // fits on a row by itself.
        textureWidth = std::max(textureWidth, footprintWidth(p) + 2 * kPadding);
        placed.push_back(p);
    }
    int x = kPadding;
    int y = kPadding;
    int rowHeight = 0;
    for (PlacedFrame& p : placed) {
        // Rows wrap when the frame and its trailing padding would pass the width. Sample format 2
        // at width 256: plain at (2,2), trimmed at (52,2), rotated at (138,2), since 138 + 112 + 2
        // = 252 still fits.
        if (x + footprintWidth(p) + kPadding > textureWidth) {
            x = kPadding;
            y += rowHeight + kPadding;
            rowHeight = 0;
        }
        p.x = x;
        p.y = y;
        x += footprintWidth(p) + kPadding;
        rowHeight = std::max(rowHeight, footprintHeight(p));
    }
    return placed;
}

std::string SpriteSheetWriter::plist(const std::string& textureFileName) const {
    const std::vector<PlacedFrame> placed = layout();
    const Pixels size = sizeAround(placed);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n<dict>\n" +
                      key("frames") + "\n<dict>\n";
    for (const PlacedFrame& p : placed) {
        const SheetFrame& f = p.frame;
        const float w = static_cast<float>(p.storedWidth);
        const float h = static_cast<float>(p.storedHeight);
        out += key(f.name) + "\n<dict>\n";
        // Format 0 uses separate integer keys; 1 and 2 use rectangle strings, with 2 adding
        // "rotated"; 3 and any higher value use the sprite and texture keys with aliases.
        switch (_format) {
        case 0:
            out += integer("x", p.x) + integer("y", p.y) + integer("width", w) +
                   integer("height", h) + real("offsetX", p.offsetX) + real("offsetY", p.offsetY) +
                   integer("originalWidth", f.width) + integer("originalHeight", f.height);
            break;
        case 1:
        case 2:
            out += text("frame", rect(p.x, p.y, w, h)) + text("offset", pair(p.offsetX, p.offsetY));
            if (_format == 2)
                out += boolean("rotated", f.rotated);
            // The kept rectangle's place in the untrimmed image, measured from its top-left as
            // (trimLeft, trimTop).
            out += text("sourceColorRect", rect(f.trimLeft, f.trimTop, w, h)) +
                   text("sourceSize", pair(f.width, f.height));
            break;
        default:
            out += key("aliases") + "<array>";
            for (const std::string& alias : f.aliases)
                out += "<string>" + alias + "</string>";
            out += "</array>" + text("spriteOffset", pair(p.offsetX, p.offsetY)) +
                   text("spriteSize", pair(w, h)) +
                   text("spriteSourceSize", pair(f.width, f.height)) +
                   text("textureRect", rect(p.x, p.y, w, h)) + boolean("textureRotated", f.rotated);
            break;
        }
        out += "\n</dict>\n";
    }
    // The metadata size is the same size sizeAround gives the texture.
    out += "</dict>\n" + key("metadata") + "\n<dict>" + integer("format", _format) +
           text("textureFileName", textureFileName) + text("size", pair(size.width, size.height)) +
           "</dict>\n</dict>\n</plist>\n";
    return out;
}

uint32_t SpriteSheetWriter::patternPixel(size_t index, const SheetFrame& frame, int x, int y) {
    // Pixels in the trim margins are transparent zero. Red depends on the frame index, and green
    // and blue run 16 to 239 across the untrimmed frame (x = width-1 gives 16 + 223), so a wrong
    // crop, offset or turn shows in the colours.
    if (x < frame.trimLeft || x >= frame.width - frame.trimRight || y < frame.trimTop ||
        y >= frame.height - frame.trimBottom)
        return 0;
    const uint32_t r = 32 + static_cast<uint32_t>(index * 71 % 192);
    const uint32_t g = 16 + static_cast<uint32_t>(x * 223 / std::max(1, frame.width - 1));
    const uint32_t b = 16 + static_cast<uint32_t>(y * 223 / std::max(1, frame.height - 1));
    return rgba(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
}

Pixels SpriteSheetWriter::texture() const {
    const std::vector<PlacedFrame> placed = layout();
    Pixels image = sizeAround(placed);
    // Zeroed, so the padding and the gaps between frames stay transparent.
    image.rgba.assign(static_cast<size_t>(image.width) * image.height * 4, 0);
    for (size_t i = 0; i < placed.size(); ++i) {
        const PlacedFrame& p = placed[i];
        const SheetFrame& f = p.frame;
        for (int sy = 0; sy < p.storedHeight; ++sy) {
            for (int sx = 0; sx < p.storedWidth; ++sx) {
                // Sampling at trim-shifted coordinates makes the stored pixels equal to the inner
                // part of untrimmed(). For the sample rotated frame, with storedHeight 112, stored
                // row 0 lands in column p.x + 111.
                const uint32_t colour = patternPixel(i, f, sx + f.trimLeft, sy + f.trimTop);
                // Turned 90 degrees clockwise: the upright top-left lands top-right.
                if (f.rotated)
                    image.set(p.x + p.storedHeight - 1 - sy, p.y + sx, colour);
                else
                    image.set(p.x + sx, p.y + sy, colour);
            }
        }
    }
    return image;
}

void SpriteSheetWriter::write(const std::string& basePath) const {
    const size_t slash = basePath.find_last_of('/');
    // The folder keeps its trailing slash: "out/sheet" gives folder "out/" and texture
    // "sheet.png". Without a slash, no directory is created.
    const std::string folder = slash == std::string::npos ? "" : basePath.substr(0, slash + 1);
    if (!folder.empty() && !cocos2d::FileUtils::getInstance()->createDirectory(folder))
        throw std::runtime_error("cannot create " + folder);
    // The plist names its texture by file name only, relative to the plist itself.
    const std::string textureName = basePath.substr(folder.size()) + ".png";
    if (!cocos2d::FileUtils::getInstance()->writeStringToFile(plist(textureName),
                                                              basePath + ".plist"))
        throw std::runtime_error("cannot write " + basePath + ".plist");
    // The plist is written before the PNG; each failed write throws runtime_error naming its path.
    if (!cocos2d::FileUtils::getInstance()->writeStringToFile(encodePng(texture()),
                                                              basePath + ".png"))
        throw std::runtime_error("cannot write " + basePath + ".png");
}

Pixels SpriteSheetWriter::untrimmed(const std::string& name) const {
    // The first frame with that name is used, and its index i keeps the red channel the same as in
    // texture().
    for (size_t i = 0; i < _frames.size(); ++i) {
        const SheetFrame& f = _frames[i];
        if (f.name != name)
            continue;
        Pixels image;
        image.width = f.width;
        image.height = f.height;
        image.rgba.assign(static_cast<size_t>(f.width) * f.height * 4, 0);
        for (int y = 0; y < f.height; ++y) {
            for (int x = 0; x < f.width; ++x)
                image.set(x, y, patternPixel(i, f, x, y));
        }
        return image;
    }
    throw std::invalid_argument("no sheet frame named " + name);
}

} // namespace testsupport
