/*
 * Supplies font fixtures: it reads DejaVu files from the system font folder, builds a tiny
 * TrueType font from scratch, patches a font's units per em, and seals bytes with XXTEA behind a
 * sign before writing them into a temporary folder. The tiny font is built in three steps.
 * simpleGlyph encodes each outline, the glyph bytes fill glyf while loca records where each one
 * starts, and the other tables are written field by field with Table before the directory is laid
 * over them all. withUnitsPerEm relies on the same directory layout to find head.
 */
#include "Fonts.h"

#include "HostHarness.h"
#include "xxtea.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace testsupport {

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kDejaVuSansMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

std::string readBinaryFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path + " (install fonts-dejavu-core)");
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

namespace {

// Big-endian writing, as every TrueType table is stored.
class Table {
public:
    Table& u16(uint32_t value) {
        _bytes += static_cast<char>(value >> 8);
        _bytes += static_cast<char>(value);
        return *this;
    }
    // A 32-bit value is written as its high half then its low half, so 0x00010000 becomes the
    // bytes 00 01 00 00.
    Table& u32(uint32_t value) { return u16(value >> 16).u16(value & 0xFFFF); }
    Table& zeros(size_t count) {
        _bytes.append(count, '\0');
        return *this;
    }
    const std::string& bytes() const { return _bytes; }

private:
    std::string _bytes;
};

struct Point {
    int x;
    int y;
    bool onCurve = true;
};

// A simple glyph, its contours given by their points in order.
std::string simpleGlyph(const std::vector<std::vector<Point>>& contours) {
    int xMin = 0x7FFF, yMin = 0x7FFF, xMax = -0x8000, yMax = -0x8000;
    for (const auto& contour : contours) {
        for (const Point& p : contour) {
            xMin = std::min(xMin, p.x);
            yMin = std::min(yMin, p.y);
            xMax = std::max(xMax, p.x);
            yMax = std::max(yMax, p.y);
        }
    }
    Table glyph;
    glyph.u16(static_cast<uint32_t>(contours.size())).u16(xMin).u16(yMin).u16(xMax).u16(yMax);
    size_t last = 0;
    for (const auto& contour : contours) {
        last += contour.size();
        // Each entry is the index of a contour's last point, counted over all contours: for C's
        // two four-point contours, 3 and 7.
        glyph.u16(static_cast<uint32_t>(last - 1));
    }
    glyph.u16(0); // no instructions
    std::string bytes = glyph.bytes();
    // Flags: on the curve or not; coordinates as 16-bit deltas.
    for (const auto& contour : contours)
        for (const Point& p : contour)
            bytes += p.onCurve ? '\x01' : '\0';
    // With flag bits 1, 2, 4 and 5 clear, every coordinate is read as a 16-bit signed delta from
    // the previous point. All x deltas come first, then all y deltas, and the running point
    // carries across contours.
    Table deltas;
    Point previous{0, 0};
    for (const auto& contour : contours)
        for (const Point& p : contour) {
            deltas.u16(static_cast<uint32_t>(p.x - previous.x));
            previous.x = p.x;
        }
    for (const auto& contour : contours)
        for (const Point& p : contour) {
            deltas.u16(static_cast<uint32_t>(p.y - previous.y));
            previous.y = p.y;
        }
    bytes += deltas.bytes();
    // Padding each glyph to an even length keeps every glyf offset even, which the halved loca
    // entries need; B's 29 bytes become 30.
    if (bytes.size() % 2 != 0)
        bytes += '\0';
    return bytes;
}

} // namespace

std::string tinyTrueTypeFont() {
    const std::vector<std::string> glyphs = {
        "",                                                        // .notdef
        "",                                                        // space
        simpleGlyph({{{50, 0}, {50, 700}, {550, 700}, {550, 0}}}), // A
        simpleGlyph({{{50, 0}, {300, 700}, {550, 0}}}),            // B
        simpleGlyph({{{50, 0}, {50, 700}, {550, 700}, {550, 0}},   // C
                     {{200, 200}, {400, 200}, {400, 500}, {200, 500}}}),
        simpleGlyph({{{0, 475, false}}}), // D
    };
    const uint32_t count = static_cast<uint32_t>(glyphs.size());

    // Glyphs at even offsets, so that loca holds them halved (the short format).
    std::map<std::string, std::string> tables;
    Table loca;
    for (const std::string& glyph : glyphs) {
        // Each entry is the glyph's offset halved, and one more after the last glyph marks glyf's
        // end. The two empty glyphs share offset 0 with A, so they have zero length.
        loca.u16(static_cast<uint32_t>(tables["glyf"].size() / 2));
        tables["glyf"] += glyph;
    }
    loca.u16(static_cast<uint32_t>(tables["glyf"].size() / 2));
    tables["loca"] = loca.bytes();
    // Units per em sits 18 bytes in, after version, revision, checksum adjustment, magic and
    // flags; withUnitsPerEm depends on that position.
    tables["head"] = Table()
                         .u32(0x00010000)
                         .u32(0x00010000)
                         .u32(0)          // checksum adjustment, which readers ignore
                         .u32(0x5F0F3CF5) // magic
                         .u16(0)
                         .u16(1000) // units per em
                         .zeros(16) // created, modified
                         .u16(50)
                         .u16(0)
                         .u16(550)
                         .u16(700)
                         .u16(0)
                         .u16(8)
                         .u16(2)
                         .u16(0) // short offsets in loca
                         .u16(0)
                         .bytes();
    // The ascender is 800 and the descender -200, the latter cast to its 16-bit two's complement.
    // The last field, the number of horizontal metrics, equals the glyph count, so hmtx gives
    // every glyph its own pair.
    tables["hhea"] = Table()
                         .u32(0x00010000)
                         .u16(800)
                         .u16(static_cast<uint32_t>(-200))
                         .u16(0)
                         .u16(600)
                         .u16(0)
                         .u16(50)
                         .u16(550)
                         .u16(1)
                         .u16(0)
                         .u16(0)
                         .zeros(8)
                         .u16(0)
                         .u16(count)
                         .bytes();
    // Each left side bearing is its glyph's left edge (the xMin after its contour count).
    Table hmtx;
    // This reads 50 for A to C and 0 for D, and empty glyphs get 0.
    for (const std::string& glyph : glyphs)
        hmtx.u16(600).u16(glyph.empty() ? 0
                                        : static_cast<uint8_t>(glyph[2]) << 8 |
                                              static_cast<uint8_t>(glyph[3]));
    tables["hmtx"] = hmtx.bytes();
    // Counts of points and contours, then the zones (2) and the limits of instructions (none).
    tables["maxp"] =
        Table().u32(0x00010000).u16(count).u16(8).u16(2).zeros(4).u16(2).zeros(16).bytes();
    // One Unicode subtable of format 4: ' ' to glyph 1, 'A' to 'D' to glyphs 2 to 5.
    tables["cmap"] = Table()
                         .u16(0)
                         .u16(1)
                         .u16(3)
                         .u16(1)
                         .u32(12)
                         .u16(4)
                         .u16(16 + 3 * 8)
                         .u16(0)
                         .u16(3 * 2) // three segments
                         .u16(4)
                         .u16(1)
                         .u16(2)
                         .u16(' ')
                         .u16('D')
                         .u16(0xFFFF)
                         .u16(0)
                         .u16(' ')
                         .u16('A')
                         .u16(0xFFFF)
                         .u16(static_cast<uint32_t>(1 - ' '))
                         .u16(static_cast<uint32_t>(2 - 'A'))
                         .u16(1)
                         .zeros(6)
                         .bytes();

    // The table directory, sorted by tag, then the tables at four-byte boundaries.
    const uint32_t tableCount = static_cast<uint32_t>(tables.size());
    Table directory;
    // The search fields are fixed values that fit four to seven tables. With seven tables, 64 is
    // sixteen times 4, the largest power of two not above the count, 2 is that power's exponent,
    // and the range shift is 7 * 16 - 64 = 48.
    directory.u32(0x00010000).u16(tableCount).u16(64).u16(2).u16(tableCount * 16 - 64);
    // Tables begin after the 12-byte header and one 16-byte record per table: 124 bytes for seven.
    uint32_t offset = 12 + 16 * tableCount;
    std::string body;
    // std::map orders the tags by byte value, which is the sorted order the directory needs: cmap,
    // glyf, head, hhea, hmtx, loca, maxp.
    for (const auto& [tag, bytes] : tables) {
        directory
            .u32(static_cast<uint32_t>(tag[0]) << 24 | static_cast<uint32_t>(tag[1]) << 16 |
                 static_cast<uint32_t>(tag[2]) << 8 | static_cast<uint32_t>(tag[3]))
            .u32(0)
            .u32(offset)
            .u32(static_cast<uint32_t>(bytes.size()));
        // The record keeps the unpadded length while the body is padded to four bytes, so the next
        // table's offset stays aligned; checksums are left 0.
        std::string padded = bytes;
        padded.append((4 - padded.size() % 4) % 4, '\0');
        body += padded;
        offset += static_cast<uint32_t>(padded.size());
    }
    return directory.bytes() + body;
}

std::string withUnitsPerEm(const std::string& font, uint16_t unitsPerEm) {
    auto read = [&font](size_t at, int bytes) {
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | static_cast<uint8_t>(font.at(at + i));
        return value;
    };
    // The table count is at byte 4, and each 16-byte record after the 12-byte header holds tag,
    // checksum, offset and length; font.at throws on a font too short for these reads.
    const uint32_t tableCount = read(4, 2);
    for (uint32_t i = 0; i < tableCount; ++i) {
        const size_t record = 12 + 16 * size_t{i};
        if (font.compare(record, 4, "head") != 0)
            continue;
        // The units per em sit 18 bytes into the table.
        std::string patched = font;
        const size_t at = read(record + 8, 4) + 18;
        patched.at(at) = static_cast<char>(unitsPerEm >> 8);
        patched.at(at + 1) = static_cast<char>(unitsPerEm);
        return patched;
    }
    throw std::runtime_error("withUnitsPerEm: the font has no head table");
}

std::string sealWithXXTEA(const std::string& plain, const std::string& key,
                          const std::string& sign) {
    // The key is passed to cocos2d::xxtea::encrypt as given, and the sign is prefixed unencrypted.
    const auto bytes = cocos2d::xxtea::encrypt(reinterpret_cast<const unsigned char*>(plain.data()),
                                               plain.size(), key);
    return sign + std::string(bytes.begin(), bytes.end());
}

std::string installFont(const TempDir& dir, const std::string& relative,
                        const std::string& fontPath, const std::string& key,
                        const std::string& sign) {
    std::string bytes = readBinaryFile(fontPath);
    // With an empty sign the font is copied unchanged and key is not used.
    if (!sign.empty())
        bytes = sealWithXXTEA(bytes, key, sign);
    return dir.write(relative, bytes);
}

} // namespace testsupport
