#pragma once

#include "CCGeometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cocos2d {
class Sprite;
}

class LabelBatchNode;

// One short text of a LabelBatchNode: a glyph sprite per character, children of the node. It
// records its attributes and dirty flags; the node pushes them to the glyphs when visited.
// A string sits in at most one node's list, once. Strings made by a node's createLabelString
// are deleted by the node that lists them; strings made with `new` belong to their maker.
class LabelBatchString {
public:
    enum DirtyFlag : uint8_t {
        DIRTY_COLOR = 1,
        DIRTY_OPACITY = 2,
        DIRTY_POSITION = 4,
        DIRTY_VISIBLE = 8,
        DIRTY_LOCAL_Z = 16,
        DIRTY_ALL = 31,
    };
    enum HAlignment { H_LEFT = 0, H_CENTER = 1, H_RIGHT = 2 };
    enum VAlignment { V_TOP = 0, V_CENTER = 1, V_BOTTOM = 2 };

    // Called with every string about to be destroyed (the Lua binding cuts its handles off).
    using DestroyHook = void (*)(LabelBatchString* string);
    static void setDestroyHook(DestroyHook hook);

    LabelBatchString(int hAlignment, int vAlignment);
    // Leaves its node's list and releases its glyphs.
    ~LabelBatchString();
    LabelBatchString(const LabelBatchString&) = delete;
    LabelBatchString& operator=(const LabelBatchString&) = delete;

    // Rebuilds the glyphs when the text differs and the string has an owner. Text that is not
    // UTF-8 is stored as given while the previous characters stay on screen.
    void setString(const std::string& text);
    const std::string& getString() const { return _utf8; }
    // Back to the defaults (alignments 0 and 2), no owner, no glyphs; it stays listed.
    void cleanup();

    void setColor(const cocos2d::Color3B& color);
    const cocos2d::Color3B& getColor() const { return _color; }
    void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return _opacity; }
    void setPosition(const cocos2d::Vec2& position);
    const cocos2d::Vec2& getPosition() const { return _position; }
    void setVisible(bool visible);
    bool isVisible() const { return _visible; }
    void setLocalZOrder(int localZOrder);
    int getLocalZOrder() const { return _localZOrder; }
    // Takes effect at the next change of text.
    void setAlignment(int hAlignment, int vAlignment);
    int getHorizontalAlignment() const { return _hAlignment; }
    int getVerticalAlignment() const { return _vAlignment; }

    const cocos2d::Size& getContentSize() const { return _contentSize; }
    const cocos2d::Vec2& getAlignmentOffset() const { return _alignmentOffset; }
    uint8_t getDirtyFlags() const { return _dirty; }
    LabelBatchNode* getOwner() const { return _owner; }
    // The node whose list holds the string, or null.
    LabelBatchNode* getList() const { return _list; }
    bool isMadeByNode() const { return _madeByNode; }

    const std::vector<cocos2d::Sprite*>& getGlyphs() const { return _glyphs; }
    const std::vector<cocos2d::Vec2>& getGlyphOffsets() const { return _glyphOffsets; }

private:
    friend class LabelBatchNode;

    void rebuildGlyphs();
    // Releases the glyphs, taking them off their parent.
    void removeGlyphs();
    void applyDirtyFlags();
    void updateAlignmentOffset();

    std::vector<cocos2d::Sprite*> _glyphs;
    std::vector<cocos2d::Vec2> _glyphOffsets;
    std::u32string _utf32;
    std::string _utf8;
    cocos2d::Size _contentSize;
    uint8_t _opacity = 255;
    cocos2d::Color3B _color = cocos2d::Color3B::WHITE;
    cocos2d::Vec2 _position;
    int _localZOrder = 0;
    bool _visible = true;
    uint8_t _dirty = 0;
    int _hAlignment;
    int _vAlignment;
    cocos2d::Vec2 _alignmentOffset;
    LabelBatchNode* _owner = nullptr;
    LabelBatchNode* _list = nullptr;
    bool _madeByNode = false;
};
