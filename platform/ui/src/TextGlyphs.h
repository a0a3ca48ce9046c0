#pragma once

// What the text widgets share: the atlas of a face named by a font file, and a glyph's sprite.
#include "ccTypes.h"

#include <cstdint>
#include <string>

namespace cocos2d {

class FontAtlas;
struct FontLetterDefinition;
class Sprite;

namespace ui {

// The face of texts that name none, or name one the file layer cannot find or that does not
// load.
extern const char* const kDefaultFontFile;

// The atlas of the font file that fontName names through the file layer (the default face when
// it names none or that file does not load), at fontSize pixels; null when no atlas can be made.
// The caller holds one reference and gives it back with FontAtlasCache::releaseFontAtlas.
FontAtlas* acquireTextAtlas(const std::string& fontName, float fontSize);

// A sprite of the letter's glyph on its atlas page, tinted; null for a letter without pixels
// (a space).
Sprite* createGlyphSprite(FontAtlas* atlas, const FontLetterDefinition& letter,
                          const Color3B& color, uint8_t opacity);

} // namespace ui
} // namespace cocos2d
