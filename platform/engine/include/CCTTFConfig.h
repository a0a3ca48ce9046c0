#pragma once

#include <string>

namespace cocos2d {

// Which characters an atlas holds: the engine renders them as texts ask for them.
enum class GlyphCollection { DYNAMIC, NEHE, ASCII, CUSTOM };

// A TrueType face at one size, as an atlas is made from it. Only the dynamic collection
// without distance field is rendered; an outline size above 0 adds a stroked border.
struct TTFConfig {
    std::string fontFilePath;
    float fontSize = 12.0f;
    GlyphCollection glyphs = GlyphCollection::DYNAMIC;
    const char* customGlyphs = nullptr;
    bool distanceFieldEnabled = false;
    int outlineSize = 0;
};

} // namespace cocos2d
