#pragma once

#include "CCData.h"
#include "CCRef.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cocos2d {

// One glyph rendered for an atlas. Pixels are row by row from the top, `channels` bytes each:
// coverage of the glyph, or for an outline face the stroked border's coverage then the fill's.
struct GlyphBitmap {
    std::vector<uint8_t> pixels;
    int channels = 1;
    int width = 0;
    int height = 0;
    // Left edge from the pen, and top edge below the line's top (the face's ascender).
    int offsetX = 0;
    int offsetY = 0;
    int advance = 0;
};

// A TrueType face at one pixel size, read through the file layer (search paths and signed,
// encrypted files apply). Main thread only.
class FontFreeType : public Ref {
public:
    // The widest outline, in pixels; wider ones would only make glyphs that no page holds.
    static constexpr int MAX_OUTLINE_SIZE = 64;

    // Null when the file cannot be read or holds no scalable face, or the outline is wider
    // than MAX_OUTLINE_SIZE.
    static FontFreeType* create(const std::string& fontPath, float fontSize, int outlineSize);
    ~FontFreeType() override;

    // Ascender to descender in whole pixels, the outline on both sides included.
    int getFontMaxHeight() const { return _maxHeight; }
    int getOutlineSize() const { return _outlineSize; }
    bool hasGlyph(char32_t c) const;

    // False when the face has no glyph for c, or when the glyph would be wider or higher than
    // maxWidth x maxHeight pixels (nothing that large is rasterised).
    bool renderGlyph(char32_t c, int maxWidth, int maxHeight, GlyphBitmap& out) const;

private:
    FontFreeType() = default;
    bool init(const std::string& fontPath, float fontSize, int outlineSize);

    struct Face;
    Face* _face = nullptr;
    Data _fontData;
    int _outlineSize = 0;
    int _ascender = 0;
    int _maxHeight = 0;
};

} // namespace cocos2d
