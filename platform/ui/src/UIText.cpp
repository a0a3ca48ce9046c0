#include "ui/UIText.h"

namespace cocos2d {
namespace ui {

Text* Text::create() {
    auto* text = new Text();
    text->autorelease();
    return text;
}

Text* Text::create(const std::string& text, const std::string& fontName, float fontSize) {
    Text* made = create();
    made->setString(text);
    made->setFontName(fontName);
    made->setFontSize(fontSize);
    return made;
}

} // namespace ui
} // namespace cocos2d
