#pragma once

#include "ccTypes.h"
#include "ui/UIWidget.h"

#include <string>
#include <vector>

namespace cocos2d {

class FontAtlas;
class Sprite;

namespace ui {

// One piece of a rich text: a run of text, an image or a line break.
class RichElement : public Ref {
public:
    enum class Type { TEXT, IMAGE, NEWLINE };

    Type getType() const { return _type; }
    int getTag() const { return _tag; }
    const Color3B& getColor() const { return _color; }
    uint8_t getOpacity() const { return _opacity; }

protected:
    RichElement(Type type, int tag, const Color3B& color, uint8_t opacity)
        : _type(type), _tag(tag), _color(color), _opacity(opacity) {}

    Type _type;
    int _tag;
    Color3B _color;
    uint8_t _opacity;
};

class RichElementText : public RichElement {
public:
    enum Flags : uint32_t {
        ITALICS_FLAG = 1 << 0,
        BOLD_FLAG = 1 << 1,
        UNDERLINE_FLAG = 1 << 2,
        STRIKETHROUGH_FLAG = 1 << 3,
        URL_FLAG = 1 << 4,
    };

    // fontName: a TrueType file found through the file layer.
    static RichElementText* create(int tag, const Color3B& color, uint8_t opacity,
                                   const std::string& text, const std::string& fontName,
                                   float fontSize, uint32_t flags = 0, const std::string& url = "");

    const std::string& getText() const { return _text; }
    const std::string& getFontName() const { return _fontName; }
    float getFontSize() const { return _fontSize; }
    uint32_t getFlags() const { return _flags; }
    const std::string& getUrl() const { return _url; }

private:
    RichElementText(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                    const std::string& fontName, float fontSize, uint32_t flags,
                    const std::string& url);

    std::string _text;
    std::string _fontName;
    float _fontSize;
    uint32_t _flags;
    std::string _url;
};

class RichElementImage : public RichElement {
public:
    static RichElementImage* create(int tag, const Color3B& color, uint8_t opacity,
                                    const std::string& filePath);

    const std::string& getFilePath() const { return _filePath; }
    // Negative: the image's own size.
    void setWidth(int width) { _width = width; }
    void setHeight(int height) { _height = height; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }

private:
    RichElementImage(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath)
        : RichElement(Type::IMAGE, tag, color, opacity), _filePath(filePath) {}

    std::string _filePath;
    int _width = -1;
    int _height = -1;
};

class RichElementNewLine : public RichElement {
public:
    static RichElementNewLine* create(int tag, const Color3B& color, uint8_t opacity);

private:
    RichElementNewLine(int tag, const Color3B& color, uint8_t opacity)
        : RichElement(Type::NEWLINE, tag, color, opacity) {}
};

// Text runs, images and line breaks laid out in lines, top to bottom, each glyph a sprite of
// its font's atlas. With a fixed size (ignoreContentAdaptWithSize(false)) lines wrap at the
// content width, at a space where there is one; otherwise the content size fits the lines. An
// optional background colour fills the content size behind everything.
class RichText : public Widget {
public:
    // The face of texts that name none, or name one the file layer cannot open.
    static const char* const DEFAULT_FONT_FILE;
    static constexpr float DEFAULT_FONT_SIZE = 12.0f;

    static RichText* create();
    // The usual tags: <font face size color>, <b>, <i>, <u>, <del>, <a href>, <small>, <big>,
    // <br/> and <img src width height>; colours as "#RRGGBB". Null when the text is not
    // well-formed or nests tags deeper than MAX_XML_DEPTH.
    static RichText* createWithXML(const std::string& xml);
    static constexpr int MAX_XML_DEPTH = 100;
    ~RichText() override;

    void insertElement(RichElement* element, int index);
    void pushBackElement(RichElement* element);
    void removeElement(int index);
    void removeElement(RichElement* element);
    const std::vector<RichElement*>& getElements() const { return _elements; }

    void setVerticalSpace(float space);
    void ignoreContentAdaptWithSize(bool ignore);
    void setContentSize(const Size& size) override;

    void setBackgroundColor(const Color3B& color);
    const Color3B& getBackgroundColor() const { return _backgroundColor; }
    void setBackgroundColorEnable(bool enable);
    bool isBackgroundColorEnabled() const { return _backgroundEnabled; }

    // Lays the elements out now; a visit does it when something changed.
    void formatText();
    // The glyph and image sprites, in layout order.
    const std::vector<Sprite*>& getRenderers() const { return _renderers; }
    int getLineCount() const { return static_cast<int>(_lines.size()); }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    RichText() = default;
    bool init() override;

private:
    // A glyph, a space or an image on a line. Its box (advance x boxHeight) stands on the
    // line's bottom; its sprite sits offsetX right of the box's left and offsetY below its top.
    struct Item {
        Sprite* sprite;
        float offsetX;
        float offsetY;
        float advance;
        float boxHeight;
        bool isSpace;
        float x = 0;
    };
    struct Line {
        std::vector<Item> items;
        float width = 0;
        float height = 0;
        // Where the line may break: the index after its last space, 0 for none.
        size_t breakAt = 0;
    };

    FontAtlas* atlasFor(const RichElementText* element);
    void layOutText(const RichElementText* element);
    void layOutImage(const RichElementImage* element);
    // Wraps first when the item does not fit on the current line.
    void place(const Item& item);
    void append(const Item& item);
    void newLine();
    void clearLayout();
    void applyLayout();
    static void releaseAtlases(std::vector<FontAtlas*>& atlases);

    std::vector<RichElement*> _elements;
    float _verticalSpace = 0;
    bool _ignoreSize = true;
    Size _customSize;
    Color3B _backgroundColor = Color3B::WHITE;
    bool _backgroundEnabled = false;
    bool _dirty = true;

    Node* _container = nullptr;
    Sprite* _background = nullptr;
    std::vector<Sprite*> _renderers;
    std::vector<Line> _lines;
    std::vector<FontAtlas*> _atlases;
};

} // namespace ui
} // namespace cocos2d
