#pragma once

// Font fixtures: the DejaVu faces of fonts-dejavu-core, placed in a game folder as they are or
// sealed with a file-layer key/sign pair.
#include <cstdint>
#include <string>

namespace testsupport {

class TempDir;

// At 14 px every ASCII advance of the mono face is 8 px.
extern const char* const kDejaVuSans;
extern const char* const kDejaVuSansMono;

std::string readBinaryFile(const std::string& path);
// A TrueType font of a few hundred bytes (1000 units to the em): 'A' a square, 'B' a triangle,
// 'C' a square with a square hole, 'D' a lone point off the curve (rendered one row high and no
// pixel wide), and ' ' blank; every advance is 600 units.
std::string tinyTrueTypeFont();
// The font with the units per em of its head table replaced: a small value scales every glyph
// up by as much.
std::string withUnitsPerEm(const std::string& font, uint16_t unitsPerEm);
// The bytes a signed file holds: the sign, then the XXTEA-encrypted data.
std::string sealWithXXTEA(const std::string& plain, const std::string& key,
                          const std::string& sign);
// Copies a font into dir under relative (sealed when a sign is given); gives the full path.
std::string installFont(const TempDir& dir, const std::string& relative,
                        const std::string& fontPath, const std::string& key = "",
                        const std::string& sign = "");

} // namespace testsupport
