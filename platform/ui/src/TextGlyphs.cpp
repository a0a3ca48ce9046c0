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

} // namespace

const char* const kDefaultFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

FontAtlas* acquireTextAtlas(const std::string& fontName, float fontSize) {
    TTFConfig config;
    config.fontFilePath = fontName;
    if (config.fontFilePath.empty() || !FileUtils::getInstance()->isFileExist(config.fontFilePath))
        config.fontFilePath = kDefaultFontFile;
    config.fontSize = fontSize;
    const std::string key = config.fontFilePath + "#" + std::to_string(config.fontSize);
    return FontAtlasCache::getFontAtlasTTF(&config, key, kAtlasPageSize, kAtlasPageSize);
}

Sprite* createGlyphSprite(FontAtlas* atlas, const FontLetterDefinition& letter,
                          const Color3B& color, uint8_t opacity) {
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
