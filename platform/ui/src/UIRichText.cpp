/*
 * Builds a rich text from a list of elements, or from a small XML markup, and lays it out as glyph
 * and image sprites in lines. createWithXML wraps the markup in a root element, and addElements
 * walks the tree recursively, turning each text node into a text element styled by the tags around
 * it. Elements are retained in _elements, and any change sets _dirty. The next visit then runs
 * formatText, which clears the old layout, places each element's items into lines (wrapping words
 * when a width is set), and positions the sprites top down in applyLayout.
 */
#include "ui/UIRichText.h"

#include "CCConsole.h"
#include "CCFontAtlas.h"
#include "CCFontAtlasCache.h"
#include "CCSprite.h"
#include "TextGlyphs.h"
#include "ccUTF8.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace cocos2d {
namespace ui {

namespace {

// Factors that <small> and <big> apply to the enclosing size: a size of 20 becomes 16 or 25.
constexpr float kSmallScale = 0.8f;
constexpr float kBigScale = 1.25f;

// What the tags around a piece of text make of it.
struct Style {
    // A Style is copied at each nested tag, so a tag changes only its own contents. An empty face
    // falls back to the default face when the atlas is taken.
    std::string face;
    float size = RichText::DEFAULT_FONT_SIZE;
    Color3B color = Color3B::WHITE;
    uint32_t flags = 0;
    std::string url;
};

// "#RRGGBB"; false for anything else.
bool parseColor(const char* text, Color3B& color) {
    if (text == nullptr || text[0] != '#' || std::strlen(text) != 7)
        return false;
    for (int i = 1; i < 7; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    // Example: "#FF8000" parses to 0xFF8000, and shifting then truncating to bytes gives red 255,
    // green 128 and blue 0.
    const unsigned long value = std::strtoul(text + 1, nullptr, 16);
    color = Color3B(static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                    static_cast<uint8_t>(value));
    return true;
}

// The elements of parent's children, at nesting depth `depth`; false, leaving the rest out, past
// the deepest nesting allowed.
bool addElements(RichText* richText, const pugi::xml_node& parent, const Style& style, int depth) {
    for (const pugi::xml_node& node : parent.children()) {
        // With parse_ws_pcdata, whitespace-only text between tags also becomes an element, so
        // "<b>a</b> <i>b</i>" keeps its space.
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            richText->pushBackElement(RichElementText::create(
                0, style.color, 255, node.value(), style.face, style.size, style.flags, style.url));
            continue;
        }
        // Comments, processing instructions and other node kinds add nothing.
        if (node.type() != pugi::node_element)
            continue;
        // The depth is checked before the tag is read, so any element at MAX_XML_DEPTH (br and img
        // included) stops the parse. Elements already pushed stay in the rich text.
        if (depth == RichText::MAX_XML_DEPTH)
            return false;
        const std::string tag = node.name();
        if (tag == "br") {
            richText->pushBackElement(RichElementNewLine::create(0, style.color, 255));
            continue;
        }
        if (tag == "img") {
            auto* image =
                RichElementImage::create(0, style.color, 255, node.attribute("src").as_string());
            // A missing or non-numeric width or height gives -1, which layOutImage reads as "use
            // the image's own size".
            image->setWidth(node.attribute("width").as_int(-1));
            image->setHeight(node.attribute("height").as_int(-1));
            richText->pushBackElement(image);
            continue;
        }
        Style inner = style;
        // An unknown tag passes its parent's style on unchanged, but its children are still added.
        if (tag == "font") {
            if (pugi::xml_attribute face = node.attribute("face"))
                inner.face = face.as_string();
            // A missing size keeps the inherited size, and a colour that is not "#RRGGBB" leaves
            // the inherited colour.
            inner.size = node.attribute("size").as_float(inner.size);
            parseColor(node.attribute("color").as_string(nullptr), inner.color);
        } else if (tag == "b") {
            inner.flags |= RichElementText::BOLD_FLAG;
        } else if (tag == "i") {
            inner.flags |= RichElementText::ITALICS_FLAG;
        } else if (tag == "u") {
            inner.flags |= RichElementText::UNDERLINE_FLAG;
        } else if (tag == "del") {
            inner.flags |= RichElementText::STRIKETHROUGH_FLAG;
        } else if (tag == "a") {
            inner.flags |= RichElementText::URL_FLAG;
            inner.url = node.attribute("href").as_string();
        } else if (tag == "small") {
            inner.size *= kSmallScale;
        } else if (tag == "big") {
            inner.size *= kBigScale;
        }
        // A failure deep in the tree returns through every enclosing loop, so nothing after the
        // too-deep element is added.
        if (!addElements(richText, node, inner, depth + 1))
            return false;
    }
    return true;
}

} // namespace

const char* const RichText::DEFAULT_FONT_FILE = kDefaultFontFile;

RichElementText::RichElementText(int tag, const Color3B& color, uint8_t opacity,
                                 const std::string& text, const std::string& fontName,
                                 float fontSize, uint32_t flags, const std::string& url)
    : RichElement(Type::TEXT, tag, color, opacity), _text(text), _fontName(fontName),
      _fontSize(fontSize), _flags(flags), _url(url) {}

RichElementText* RichElementText::create(int tag, const Color3B& color, uint8_t opacity,
                                         const std::string& text, const std::string& fontName,
                                         float fontSize, uint32_t flags, const std::string& url) {
    auto* element = new RichElementText(tag, color, opacity, text, fontName, fontSize, flags, url);
    element->autorelease();
    return element;
}

RichElementImage* RichElementImage::create(int tag, const Color3B& color, uint8_t opacity,
                                           const std::string& filePath) {
    auto* element = new RichElementImage(tag, color, opacity, filePath);
    element->autorelease();
    return element;
}

RichElementNewLine* RichElementNewLine::create(int tag, const Color3B& color, uint8_t opacity) {
    auto* element = new RichElementNewLine(tag, color, opacity);
    element->autorelease();
    return element;
}

RichText* RichText::create() {
    auto* richText = new RichText();
    richText->init();
    richText->autorelease();
    return richText;
}

RichText* RichText::createWithXML(const std::string& xml) {
    pugi::xml_document document;
    // The wrapper lets the markup have several top-level nodes or bare text, which a document on
    // its own would reject.
    const std::string wrapped = "<root>" + xml + "</root>";
    if (!document.load_buffer(wrapped.data(), wrapped.size(),
                              pugi::parse_default | pugi::parse_ws_pcdata)) {
        log("RichText: the text is not well-formed XML");
        return nullptr;
    }
    RichText* richText = create();
    // create() has already autoreleased the rich text, so returning null here leaves it to the
    // autorelease pool.
    if (!addElements(richText, document.child("root"), Style(), 0)) {
        log("RichText: the text nests tags deeper than %d levels", MAX_XML_DEPTH);
        return nullptr;
    }
    return richText;
}

bool RichText::init() {
    // The background sits below the glyphs at z -1 and is anchored at its corner, so its texture
    // rect covers the content box from (0,0). It stays hidden until it is enabled.
    _background = Sprite::create();
    _background->setAnchorPoint(Vec2::ZERO);
    _background->setVisible(false);
    addChild(_background, -1);
    _container = Node::create();
    addChild(_container);
    return true;
}

RichText::~RichText() {
    // clearLayout gives back the atlases the layout holds; the element references taken in
    // insertElement are released afterwards.
    clearLayout();
    for (RichElement* element : _elements)
        element->release();
}

void RichText::insertElement(RichElement* element, int index) {
    if (element == nullptr)
        return;
    // Out-of-range indices are clamped: -5 inserts at the front, and 99 on three elements appends.
    index = std::clamp(index, 0, static_cast<int>(_elements.size()));
    // The rich text holds one reference to each element until it is removed or the rich text is
    // destroyed.
    element->retain();
    _elements.insert(_elements.begin() + index, element);
    _dirty = true;
}

void RichText::pushBackElement(RichElement* element) {
    insertElement(element, static_cast<int>(_elements.size()));
}

void RichText::removeElement(int index) {
    // An out-of-range index is ignored.
    if (index < 0 || index >= static_cast<int>(_elements.size()))
        return;
    _elements[index]->release();
    _elements.erase(_elements.begin() + index);
    _dirty = true;
}

void RichText::removeElement(RichElement* element) {
    // When the same element was inserted twice, only its first occurrence is removed.
    auto found = std::find(_elements.begin(), _elements.end(), element);
    if (found != _elements.end())
        removeElement(static_cast<int>(found - _elements.begin()));
}

void RichText::setVerticalSpace(float space) {
    _verticalSpace = space;
    _dirty = true;
}

void RichText::ignoreContentAdaptWithSize(bool ignore) {
    _ignoreSize = ignore;
    _dirty = true;
}

void RichText::setContentSize(const Size& size) {
    // The size set here is the wrap width and the minimum height; the next layout replaces the
    // content size itself.
    _customSize = size;
    Widget::setContentSize(size);
    _dirty = true;
}

void RichText::setBackgroundColor(const Color3B& color) {
    _backgroundColor = color;
    // Colour and visibility change only the background sprite, so they need no new layout.
    _background->setColor(color);
}

void RichText::setBackgroundColorEnable(bool enable) {
    _backgroundEnabled = enable;
    _background->setVisible(enable);
}

void RichText::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Layout waits until drawing, so several changes in one frame cost a single layout.
    if (_dirty)
        formatText();
    Widget::visit(renderer, parentTransform, parentFlags);
}

// A size of zero or less uses DEFAULT_FONT_SIZE. Each atlas taken is remembered so the layout can
// give it back; each text element takes one reference per layout.
FontAtlas* RichText::atlasFor(const RichElementText* element) {
    FontAtlas* atlas =
        acquireTextAtlas(element->getFontName(),
                         element->getFontSize() > 0 ? element->getFontSize() : DEFAULT_FONT_SIZE);
    if (atlas != nullptr)
        _atlases.push_back(atlas);
    return atlas;
}

void RichText::formatText() {
    // The last layout's atlases go only after this one took its own: a face still in use is not
    // made again, which a rich text alone in its face would do at every change.
    std::vector<FontAtlas*> previous;
    previous.swap(_atlases);
    // With _atlases already swapped out, clearLayout releases no atlas and only drops the old
    // sprites and lines.
    clearLayout();
    // A first line exists before any element is placed, so place and append can always use
    // _lines.back().
    _lines.emplace_back();
    for (RichElement* element : _elements) {
        switch (element->getType()) {
        case RichElement::Type::TEXT:
            layOutText(static_cast<RichElementText*>(element));
            break;
        case RichElement::Type::IMAGE:
            layOutImage(static_cast<RichElementImage*>(element));
            break;
        case RichElement::Type::NEWLINE:
            newLine();
            break;
        }
    }
    applyLayout();
    releaseAtlases(previous);
    _dirty = false;
}

void RichText::layOutText(const RichElementText* element) {
    std::u32string text;
    // Text that is not valid UTF-8 is dropped whole.
    if (!StringUtils::UTF8ToUTF32(element->getText(), text))
        return;
    FontAtlas* atlas = atlasFor(element);
    if (atlas == nullptr)
        return;
    // The glyphs are added to the atlas before they are looked up; characters the face lacks are
    // skipped below.
    atlas->prepareLetterDefinitions(text);
    const float lineHeight = atlas->getLineHeight();
    for (char32_t c : text) {
        if (c == U'\n') {
            newLine();
            continue;
        }
        FontLetterDefinition letter;
        if (!atlas->getLetterDefinitionForChar(c, letter))
            continue;
        Sprite* sprite =
            createGlyphSprite(atlas, letter, element->getColor(), element->getOpacity());
        // Spaces are marked so that place never wraps before them and append records a break point
        // after them.
        place({sprite, letter.offsetX, letter.offsetY, static_cast<float>(letter.xAdvance),
               lineHeight, c == U' '});
    }
}

void RichText::layOutImage(const RichElementImage* element) {
    Sprite* sprite = Sprite::create(element->getFilePath());
    if (sprite == nullptr)
        return;
    const Size size = sprite->getContentSize();
    // Example: a 100×50 image given width 200 and no height is scaled 2 by 1 and takes up 200×50.
    const float width =
        element->getWidth() > 0 ? static_cast<float>(element->getWidth()) : size.width;
    const float height =
        element->getHeight() > 0 ? static_cast<float>(element->getHeight()) : size.height;
    // An image with no size keeps a scale of 1, which avoids a division by zero, yet it still
    // advances by the requested width.
    if (size.width > 0 && size.height > 0) {
        sprite->setScaleX(width / size.width);
        sprite->setScaleY(height / size.height);
    }
    sprite->setColor(element->getColor());
    sprite->setOpacity(element->getOpacity());
    place({sprite, 0, 0, width, height, false});
}

void RichText::place(const Item& item) {
    // Wrapping needs a custom width and content that adapts to it;
    // ignoreContentAdaptWithSize(true) turns wrapping off.
    const bool wraps = !_ignoreSize && _customSize.width > 0;
    Line* line = &_lines.back();
    // An item wider than the whole line is still placed on an empty line, so wrapping cannot
    // repeat forever.
    if (wraps && !item.isSpace && !line->items.empty() &&
        line->width + item.advance > _customSize.width) {
        // The word being written moves down whole when a space came before it.
        std::vector<Item> moved;
        // Example: width 50, line "ab cd" with breakAt 3; an "e" that overflows moves "cd" down
        // and leaves "ab " above. Before any space, breakAt is 0 and only the new item moves down.
        if (line->breakAt > 0 && line->breakAt < line->items.size()) {
            moved.assign(line->items.begin() + static_cast<long>(line->breakAt), line->items.end());
            line->items.resize(line->breakAt);
        }
        newLine();
        for (const Item& word : moved)
            append(word);
    }
    append(item);
}

void RichText::append(const Item& item) {
    Line& line = _lines.back();
    Item placed = item;
    // x is the pen position within the line; line widths include trailing spaces.
    placed.x = line.width;
    line.items.push_back(placed);
    line.width += item.advance;
    line.height = std::max(line.height, item.boxHeight);
    // breakAt is the index just after the last space, where the next wrap would cut the line.
    if (item.isSpace)
        line.breakAt = line.items.size();
}

void RichText::newLine() {
    _lines.emplace_back();
}

void RichText::clearLayout() {
    _container->removeAllChildren();
    _renderers.clear();
    _lines.clear();
    releaseAtlases(_atlases);
}

void RichText::releaseAtlases(std::vector<FontAtlas*>& atlases) {
    for (FontAtlas* atlas : atlases)
        FontAtlasCache::releaseFontAtlas(atlas);
    atlases.clear();
}

void RichText::applyLayout() {
    float width = 0;
    float height = 0;
    for (const Line& line : _lines) {
        width = std::max(width, line.width);
        height += line.height;
    }
    // Lines are separated by _verticalSpace, giving n-1 gaps for n lines; _lines always holds at
    // least one line here.
    height += _verticalSpace * static_cast<float>(_lines.size() - 1);
    if (!_ignoreSize) {
        // Unless size is ignored, the width is the custom width whatever the text's width, and the
        // height never drops below the custom height.
        width = _customSize.width;
        height = std::max(height, _customSize.height);
    }
    Widget::setContentSize(Size(width, height));

    float top = height;
    for (const Line& line : _lines) {
        for (const Item& item : line.items) {
            if (item.sprite == nullptr)
                continue;
            // Boxes stand on the line's bottom; a glyph hangs offsetY below its box's top.
            item.sprite->setAnchorPoint(Vec2(0, 1));
            item.sprite->setPosition(item.x + item.offsetX,
                                     top - (line.height - item.boxHeight) - item.offsetY);
            _container->addChild(item.sprite);
            _renderers.push_back(item.sprite);
        }
        // The next line starts below this line's height and one vertical gap.
        top -= line.height + _verticalSpace;
    }
    // The background is resized to cover the whole content box.
    _background->setTextureRect(Rect(0, 0, width, height));
}

} // namespace ui
} // namespace cocos2d
