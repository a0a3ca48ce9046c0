/*
 * Builds the font atlases and glyph sprites that the text widgets lay out. acquireTextAtlas first
 * tries the named file through the file layer, then the default face. Each atlas comes from
 * FontAtlasCache under a key of file and size, so texts that share a face and size share one
 * atlas.
 */
#include "TextGlyphs.h"

#include "CCFileUtils.h"
#include "CCFontAtlas.h"
#include "CCFontAtlasCache.h"
#include "CCSprite.h"
#include "CCTTFConfig.h"

namespace cocos2d {
namespace ui {

namespace {

constexpr int kAtlasPageSize = 512;

FontAtlas* acquireAtlasOf(const std::string& fontFile, float fontSize) {
    TTFConfig config;
    config.fontFilePath = fontFile;
    config.fontSize = fontSize;
    // Key example: file "a.ttf" at size 12 gives "a.ttf#12.000000", because std::to_string prints
    // a float with six decimals.
    const std::string key = config.fontFilePath + "#" + std::to_string(config.fontSize);
    return FontAtlasCache::getFontAtlasTTF(&config, key, kAtlasPageSize, kAtlasPageSize);
}

} // namespace

const char* const kDefaultFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

FontAtlas* acquireTextAtlas(const std::string& fontName, float fontSize) {
    // A file that is no font (an error page that came as it, say) draws in the default face.
    if (!fontName.empty() && FileUtils::getInstance()->isFileExist(fontName)) {
        if (FontAtlas* atlas = acquireAtlasOf(fontName, fontSize))
            return atlas;
    }
    return acquireAtlasOf(kDefaultFontFile, fontSize);
}

Sprite* createGlyphSprite(FontAtlas* atlas, const FontLetterDefinition& letter,
                          const Color3B& color, uint8_t opacity) {
    // Letters without pixels, such as a space, get no sprite, but callers still move the pen by
    // the letter's xAdvance.
    if (letter.width <= 0 || letter.height <= 0)
        return nullptr;
    Sprite* sprite = Sprite::createWithTexture(
        atlas->getTexture(letter.textureID), Rect(letter.U, letter.V, letter.width, letter.height));
    sprite->setColor(color);
    sprite->setOpacity(opacity);
    return sprite;
}

} // namespace ui
} // namespace cocos2d
