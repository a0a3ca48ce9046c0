/*
 * Lays out a Text widget's string as one sprite per glyph inside a child container node. Each
 * setter that changes the string, font or size runs layOut, which drops the old sprites, takes an
 * atlas and rebuilds the glyphs. The colour setter only retints the existing sprites. The widget
 * holds at most one atlas reference, given back at the next layout or on destruction.
 */
#include "ui/UIText.h"

#include "CCFontAtlas.h"
#include "CCFontAtlasCache.h"
#include "CCSprite.h"
#include "TextGlyphs.h"
#include "ccUTF8.h"

#include <algorithm>

namespace cocos2d {
namespace ui {

namespace {

Color3B rgb(const Color4B& color) {
    return Color3B(color.r, color.g, color.b);
}

} // namespace

Text* Text::create() {
    auto* text = new Text();
    // init must run before layOut, because layOut adds the glyphs to the container that init
    // creates.
    text->init();
    text->autorelease();
    return text;
}

Text* Text::create(const std::string& text, const std::string& fontName, float fontSize) {
    Text* made = create();
    made->_text = text;
    made->_fontName = fontName;
    made->_fontSize = fontSize;
    made->layOut();
    return made;
}

Text::~Text() {
    if (_atlas != nullptr)
        FontAtlasCache::releaseFontAtlas(_atlas);
}

bool Text::init() {
    _container = Node::create();
    addChild(_container);
    return true;
}

void Text::setString(const std::string& text) {
    _text = text;
    layOut();
}

void Text::setFontName(const std::string& name) {
    _fontName = name;
    layOut();
}

void Text::setFontSize(float size) {
    _fontSize = size;
    layOut();
}

void Text::setTextColor(const Color4B& color) {
    _textColor = color;
    for (Sprite* glyph : _glyphs) {
        glyph->setColor(rgb(color));
        glyph->setOpacity(color.a);
    }
}

void Text::layOut() {
    _container->removeAllChildren();
    _glyphs.clear();
    // The old atlas goes only after the new one is taken: for the same face, it is the same
    // atlas, which is then not made again.
    FontAtlas* previous = _atlas;
    _atlas = nullptr;
    std::u32string text;
    // A size of zero or less, invalid UTF-8 or an empty text takes no atlas, and the content size
    // then becomes zero.
    if (_fontSize > 0 && StringUtils::UTF8ToUTF32(_text, text) && !text.empty())
        _atlas = acquireTextAtlas(_fontName, _fontSize);
    if (previous != nullptr)
        FontAtlasCache::releaseFontAtlas(previous);
    if (_atlas == nullptr) {
        setContentSize(Size::ZERO);
        return;
    }
    _atlas->prepareLetterDefinitions(text);
    const float lineHeight = _atlas->getLineHeight();
    // Example: "ab\ncd" with a 20-pixel line height gives a height of 40, and the first line's top
    // is at 40.
    const float height =
        lineHeight * static_cast<float>(1 + std::count(text.begin(), text.end(), U'\n'));
    float pen = 0;
    float width = 0;
    float top = height;
    for (char32_t c : text) {
        if (c == U'\n') {
            pen = 0;
            top -= lineHeight;
            continue;
        }
        FontLetterDefinition letter;
        if (!_atlas->getLetterDefinitionForChar(c, letter))
            continue;
        if (Sprite* glyph = createGlyphSprite(_atlas, letter, rgb(_textColor), _textColor.a)) {
            // A glyph hangs offsetY below its line's top.
            glyph->setAnchorPoint(Vec2(0, 1));
            // pen carries the xAdvance along the line, so spaces and other sprite-less letters
            // still move it.
            glyph->setPosition(pen + letter.offsetX, top - letter.offsetY);
            _container->addChild(glyph);
            _glyphs.push_back(glyph);
        }
        pen += static_cast<float>(letter.xAdvance);
        // The width is the longest line's advance, since pen restarts at each newline.
        width = std::max(width, pen);
    }
    setContentSize(Size(width, height));
}

} // namespace ui
} // namespace cocos2d
