#pragma once

#include "CCFontAtlasPacker.h"
#include "CCRef.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace cocos2d {

class FontFreeType;
class Texture2D;

// Where a character's glyph sits in an atlas page and how it is placed on the line.
struct FontLetterDefinition {
    // Rectangle in the page, in pixels from its top-left corner.
    float U = 0.0f;
    float V = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // Left edge from the pen; top edge below the line's top.
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int textureID = 0;
    bool validDefinition = false;
    int xAdvance = 0;
};

// Glyphs of one face, rendered as texts ask for them into RGBA pages of a fixed size. A plain
// face's pages hold white with the glyph's coverage as alpha; an outline face's hold the
// stroked border's coverage in red, green and blue and the fill's in alpha. Main thread only.
class FontAtlas : public Ref {
public:
    // Custom events around purgeTexturesAtlas; their user data is the atlas.
    static const char* const CMD_PURGE_FONTATLAS;
    static const char* const CMD_RESET_FONTATLAS;

    // The first page exists at once.
    FontAtlas(FontFreeType* font, int pageWidth, int pageHeight);
    ~FontAtlas() override;

    // Pages an atlas may hold. Once they are full, characters not seen before get no valid
    // definition, like characters without a glyph; the atlas logs that once.
    static constexpr int MAX_PAGES = 16;

    // Renders the characters of text that the atlas has not seen and uploads the pages they
    // changed, one call per page. A character without a glyph, or whose glyph is larger than a
    // page, gets no valid definition; it is logged once.
    void prepareLetterDefinitions(const std::u32string& text);
    // True with the definition of a prepared character that has a glyph.
    bool getLetterDefinitionForChar(char32_t c, FontLetterDefinition& out) const;
    // The same definition in place, or null: valid until the atlas next changes.
    const FontLetterDefinition* findLetterDefinition(char32_t c) const {
        const Letter* letter = c < 128 ? &_ascii[c] : findOtherLetter(c);
        return letter != nullptr && letter->definition.validDefinition ? &letter->definition
                                                                       : nullptr;
    }

    Texture2D* getTexture(int slot) const {
        return slot >= 0 && slot < static_cast<int>(_pages.size()) ? _pages[slot].texture : nullptr;
    }
    int getTextureCount() const { return static_cast<int>(_pages.size()); }
    // A page's pixels as its texture holds them: RGBA, row 0 at the top.
    const uint8_t* getPagePixels(int slot) const;
    int getPageWidth() const { return _pageWidth; }
    int getPageHeight() const { return _pageHeight; }

    float getLineHeight() const { return _lineHeight; }
    FontFreeType* getFont() const { return _font; }

    // Drops every page and glyph (as after losing the GL context). Listeners hear the purge
    // event before and the reset event after; the caller keeps the atlas alive across both.
    void purgeTexturesAtlas();

private:
    struct Page {
        std::vector<uint8_t> pixels;
        Texture2D* texture = nullptr;
        int dirtyTop = 0;
        int dirtyBottom = 0;
    };
    struct Letter {
        bool known = false;
        FontLetterDefinition definition;
    };

    // A character from 128 on, or null.
    const Letter* findOtherLetter(char32_t c) const;
    void addLetter(char32_t c, Letter& letter);
    void addPage();
    void releasePages();
    void uploadPages();

    FontFreeType* _font;
    int _pageWidth;
    int _pageHeight;
    float _lineHeight;
    FontAtlasPacker _packer;
    std::vector<Page> _pages;
    // Set when a glyph found every page full; new characters are not rendered from then on.
    bool _full = false;
    // Characters below 128 in place, the others by code point.
    Letter _ascii[128];
    std::unordered_map<char32_t, Letter> _letters;
};

} // namespace cocos2d
