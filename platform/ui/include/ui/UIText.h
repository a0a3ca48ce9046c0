#pragma once

#include "ui/UIWidget.h"

#include <string>

namespace cocos2d {
namespace ui {

// A text widget: its string, font and text colour. It draws nothing itself; its content size is
// what its owner gives it.
class Text : public Widget {
public:
    static Text* create();
    static Text* create(const std::string& text, const std::string& fontName, float fontSize);

    void setString(const std::string& text) { _text = text; }
    const std::string& getString() const { return _text; }
    void setFontName(const std::string& name) { _fontName = name; }
    const std::string& getFontName() const { return _fontName; }
    void setFontSize(float size) { _fontSize = size; }
    float getFontSize() const { return _fontSize; }
    void setTextColor(const Color4B& color) { _textColor = color; }
    const Color4B& getTextColor() const { return _textColor; }

protected:
    Text() = default;

private:
    std::string _text;
    std::string _fontName;
    float _fontSize = 10.0f;
    Color4B _textColor = Color4B::WHITE;
};

} // namespace ui
} // namespace cocos2d
