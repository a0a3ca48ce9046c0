// Font files through the atlas: the first byte picks the pixel size and outline, the rest is the
// file as the game folder holds it. Every glyph a text asks for is rendered into the pages.
#include "CCFontAtlas.h"
#include "CCFontFreeType.h"
#include "FuzzHost.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    testsupport::HostHarness& host = fuzzsupport::host();
    host.writeLauncherFile("fonts/fuzz.ttf",
                           std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    const float fontSize = static_cast<float>(6 + (data[0] & 0x3F));
    const int outline = data[0] >> 6;
    cocos2d::FontFreeType* font =
        cocos2d::FontFreeType::create("fonts/fuzz.ttf", fontSize, outline);
    if (font != nullptr) {
        auto* atlas = new cocos2d::FontAtlas(font, 128, 128);
        const std::u32string text =
            U"ABC CBA Hello, World! 0123456789 {}[]|~\u00e9\u00df\u4e2d\U0001F600";
        atlas->prepareLetterDefinitions(text);
        cocos2d::FontLetterDefinition letter;
        volatile int found = 0;
        for (char32_t c : text)
            found = found + atlas->getLetterDefinitionForChar(c, letter);
        atlas->release();
    }
    cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
