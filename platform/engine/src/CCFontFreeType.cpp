/*
 * Loads a font file through FreeType and renders single glyphs as grey bitmaps, optionally with an
 * outline border. init reads the file, opens a face at the pixel size, sets up a round stroker for
 * an outline and derives the line metrics. renderGlyph then rejects glyphs too big for the
 * caller's bounds, rasterises fill and border, and merges them into one buffer with the border in
 * channel 0 and the fill in the last channel.
 */
#include "CCFontFreeType.h"

#include "CCConsole.h"
#include "CCFileUtils.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>

namespace cocos2d {

namespace {

// Larger sizes only make glyphs that no atlas page can hold.
constexpr float kMaxFontSize = 4096.0f;

FT_Library library() {
    // Initialised once on first call; it stays null for good if FreeType fails to start, which
    // init checks.
    static FT_Library instance = [] {
        FT_Library created = nullptr;
        return FT_Init_FreeType(&created) == 0 ? created : nullptr;
    }();
    return instance;
}

int wholePixels(FT_Pos value) {
    // FreeType positions are 26.6 fixed point; the shift drops the fraction, e.g. 832 becomes 13.
    return static_cast<int>(value >> 6);
}

// Copies a grey bitmap into one channel of a wider buffer at (x, y).
void blit(const FT_Bitmap& bitmap, int x, int y, GlyphBitmap& out, int channel) {
    // A glyph without width (a bare line) has rows but no pixels, and may leave out empty.
    if (bitmap.width == 0)
        return;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        // A negative pitch means rows are stored bottom-up, so the source row is counted from the
        // end to keep row 0 at the top.
        const unsigned char* src = bitmap.pitch >= 0
                                       ? bitmap.buffer + row * bitmap.pitch
                                       : bitmap.buffer + (bitmap.rows - 1 - row) * -bitmap.pitch;
        // out must already be sized for the area; e.g. width 10, two channels, channel 1, x 3 and
        // y 2 give byte (2 × 10 + 3) × 2 + 1 = 47 for the first row.
        uint8_t* dst = out.pixels.data() +
                       ((static_cast<size_t>(y) + row) * out.width + x) * out.channels + channel;
        for (unsigned col = 0; col < bitmap.width; ++col)
            dst[col * out.channels] = src[col];
    }
}

bool isGrey(const FT_Bitmap& bitmap) {
    return bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
}

} // namespace

struct FontFreeType::Face {
    FT_Face face = nullptr;
    FT_Stroker stroker = nullptr;
};

FontFreeType* FontFreeType::create(const std::string& fontPath, float fontSize, int outlineSize) {
    auto* font = new FontFreeType();
    // A failed init is deleted here, the destructor freeing whatever FreeType objects it got; a
    // good one is autoreleased.
    if (!font->init(fontPath, fontSize, outlineSize)) {
        delete font;
        return nullptr;
    }
    font->autorelease();
    return font;
}

FontFreeType::~FontFreeType() {
    if (_face == nullptr)
        return;
    if (_face->stroker != nullptr)
        FT_Stroker_Done(_face->stroker);
    if (_face->face != nullptr)
        FT_Done_Face(_face->face);
    delete _face;
}

bool FontFreeType::init(const std::string& fontPath, float fontSize, int outlineSize) {
    if (library() == nullptr || !(fontSize > 0.0f && fontSize <= kMaxFontSize) ||
        outlineSize > MAX_OUTLINE_SIZE)
        return false;
    FileUtils* files = FileUtils::getInstance();
    _fontData = files->getDataFromFile(fontPath);
    // A file that is there but is no font (empty, an error page that came as it) is named here;
    // the file layer names a missing one.
    const auto notAFont = [&] {
        log("Font: %s does not load as a font", fontPath.c_str());
        return false;
    };
    if (_fontData.isNull()) {
        if (files->isFileExist(fontPath))
            return notAFont();
        return false;
    }
    _face = new Face();
    // The face reads _fontData for as long as it lives.
    if (FT_New_Memory_Face(library(), _fontData.getBytes(), _fontData.getSize(), 0, &_face->face) !=
        0)
        return notAFont();
    FT_Face face = _face->face;
    // Only scalable faces with a Unicode charmap are kept. The size is in 26.6 points at 72 dpi,
    // so one point is one pixel: 24.5 becomes 1568.
    if (!FT_IS_SCALABLE(face) || FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 ||
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(fontSize * 64.0f)), 72, 72) !=
            0)
        return notAFont();
    _outlineSize = std::max(outlineSize, 0);
    if (_outlineSize > 0) {
        if (FT_Stroker_New(library(), &_face->stroker) != 0)
            return false;
        // The radius is outlineSize pixels in 26.6, e.g. 3 becomes 192.
        FT_Stroker_Set(_face->stroker, static_cast<FT_Fixed>(_outlineSize) * 64,
                       FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    }
    // The outline widens each side, so it adds to the ascender once and to the height twice:
    // ascender 960, descender −256 and outline 2 give 15 + 2 = 17 and 19 + 4 = 23.
    _ascender = wholePixels(face->size->metrics.ascender) + _outlineSize;
    _maxHeight = wholePixels(face->size->metrics.ascender - face->size->metrics.descender) +
                 2 * _outlineSize;
    return true;
}

bool FontFreeType::hasGlyph(char32_t c) const {
    // Index 0 is the face's missing-glyph slot.
    return FT_Get_Char_Index(_face->face, c) != 0;
}

bool FontFreeType::renderGlyph(char32_t c, int maxWidth, int maxHeight, GlyphBitmap& out) const {
    FT_Face face = _face->face;
    const FT_UInt index = FT_Get_Char_Index(face, c);
    // NO_BITMAP keeps embedded bitmaps out, so only outlines, which the size check and the stroker
    // can read, go on.
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    FT_GlyphSlot slot = face->glyph;

    // Refuse oversized glyphs before the rasteriser allocates for them.
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    // The box divides down to whole pixels, and the slack covers the border on both sides plus
    // rounding. Outline 3 gives 10, so a 40-pixel-wide box needs maxWidth of at least 50.
    const long slack = 2 * (2 + _outlineSize);
    if ((box.xMax - box.xMin) / 64 + slack > maxWidth ||
        (box.yMax - box.yMin) / 64 + slack > maxHeight)
        return false;

    out = GlyphBitmap();
    out.channels = _outlineSize > 0 ? 2 : 1;
    out.advance = wholePixels(slot->advance.x) + 2 * _outlineSize;
    // An empty outline, such as a space, gives only an advance and no pixels.
    if (slot->outline.n_points == 0)
        return true;

    FT_Glyph border = nullptr;
    if (_outlineSize > 0) {
        // The border is taken from a copy of the outline before FT_Render_Glyph turns the slot
        // into a bitmap. Inside 0 and destroy 1 stroke the outer side in place of the copy.
        if (FT_Get_Glyph(slot, &border) != 0)
            return false;
        if (FT_Glyph_StrokeBorder(&border, _face->stroker, 0, 1) != 0 ||
            FT_Glyph_To_Bitmap(&border, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0 ||
            !isGrey(reinterpret_cast<FT_BitmapGlyph>(border)->bitmap)) {
            FT_Done_Glyph(border);
            return false;
        }
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0 || !isGrey(slot->bitmap)) {
        if (border != nullptr)
            FT_Done_Glyph(border);
        return false;
    }

    // The union of the fill and the border, in pixels right of the pen and above the baseline.
    const FT_Bitmap& fill = slot->bitmap;
    int left = slot->bitmap_left;
    int top = slot->bitmap_top;
    int right = left + static_cast<int>(fill.width);
    int bottom = top - static_cast<int>(fill.rows);
    const auto* stroked = reinterpret_cast<FT_BitmapGlyph>(border);
    // E.g. fill left 1, top 10, 8 × 12 and border left −2, top 13, 14 × 18 give left −2, top 13,
    // right 12, bottom −5, so 14 × 18.
    if (stroked != nullptr) {
        left = std::min(left, stroked->left);
        top = std::max(top, stroked->top);
        right = std::max(right, stroked->left + static_cast<int>(stroked->bitmap.width));
        bottom = std::min(bottom, stroked->top - static_cast<int>(stroked->bitmap.rows));
    }
    out.width = right - left;
    out.height = top - bottom;
    if (out.width > maxWidth || out.height > maxHeight) {
        if (border != nullptr)
            FT_Done_Glyph(border);
        return false;
    }
    out.offsetX = left + _outlineSize;
    // Measured down from the top of the ascender: with the ascender 18 and top 13, offsetY is 5.
    out.offsetY = _ascender - top;
    out.pixels.assign(static_cast<size_t>(out.width) * out.height * out.channels, 0);
    if (stroked != nullptr) {
        blit(stroked->bitmap, stroked->left - left, top - stroked->top, out, 0);
        FT_Done_Glyph(border);
    }
    // With no outline there is one channel, so the fill goes to channel 0.
    blit(fill, slot->bitmap_left - left, top - slot->bitmap_top, out, out.channels - 1);
    return true;
}

} // namespace cocos2d
