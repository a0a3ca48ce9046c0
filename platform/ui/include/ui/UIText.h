#pragma once

#include "ui/UIWidget.h"

#include <string>
#include <vector>

namespace cocos2d {

class FontAtlas;
class Sprite;

namespace ui {

// A text widget: its string drawn from a font atlas, one glyph sprite per character, in the
// text colour; lines (split at "\n") stack downward, left-aligned. The font name is a TrueType
// file found through the file layer; DejaVu Sans stands in when it finds none. A change of text
// or font lays the glyphs out at once and makes the content size the text's; the content size
// can still be set afterwards.
class Text : public Widget {
public:
    static Text* create();
    static Text* create(const std::string& text, const std::string& fontName, float fontSize);
    ~Text() override;

    void setString(const std::string& text);
    const std::string& getString() const { return _text; }
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    void setFontSize(float size);
    float getFontSize() const { return _fontSize; }
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }

    // The glyph sprites, in text order (spaces have none).
    const std::vector<Sprite*>& getGlyphs() const { return _glyphs; }

protected:
    Text() = default;
    bool init() override;

private:
    void layOut();

    std::string _text;
    std::string _fontName;
    float _fontSize = 10.0f;
    Color4B _textColor = Color4B::WHITE;

    Node* _container = nullptr;
    FontAtlas* _atlas = nullptr;
    std::vector<Sprite*> _glyphs;
};

} // namespace ui
} // namespace cocos2d
