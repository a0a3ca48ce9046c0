#pragma once

#include "CCNode.h"
#include "CCTTFConfig.h"

#include <string>
#include <vector>

namespace cocos2d {
class EventCustom;
class EventListenerCustom;
class FontAtlas;
} // namespace cocos2d

class LabelBatchString;

// Draws many short HUD texts from one font atlas: every glyph is a sprite child of this node,
// and all glyphs of the process with one outline setting share one program state. The
// strings' changed attributes reach their glyphs when the node is visited.
class LabelBatchNode : public cocos2d::Node {
public:
    // Null when the font file does not exist, or (with a log line) when the outline is wider
    // than the engine's fonts allow. The node carries the reference of its construction: it
    // is not autoreleased.
    static LabelBatchNode* create(const std::string& fontFilePath, float fontSize, int outlineSize);
    // The atlas key: "<path>_HUD_FONT_KEY_<size, %2.0f>", and "_outline_<size>" after it for an
    // outlined font.
    static std::string atlasKey(const std::string& fontFilePath, float fontSize, int outlineSize);
    // Deletes the strings it made that it still lists; unlists the others.
    ~LabelBatchNode() override;

    LabelBatchString* createLabelString(int hAlignment, int vAlignment);
    // Unlists the string, deleting it when a node made it; false when it is not listed here.
    bool destroyLabelString(LabelBatchString* string);
    // Hides the string at once and unlists it; false when it is not listed here.
    bool removeLabelString(LabelBatchString* string);
    // Lists the string (moving it, glyphs and all, from another node's list) and owns it.
    void addLabelString(LabelBatchString* string);

    bool hasOutline() const { return _outline; }
    // Null without a font file, and between an atlas purge and its reset.
    cocos2d::FontAtlas* getFontAtlas() const { return _atlas; }
    const std::vector<LabelBatchString*>& getLabelStrings() const { return _strings; }

    // Applies the strings' dirty flags (only while the node is visible), then draws.
    void visit(cocos2d::Renderer* renderer, const cocos2d::Mat4& parentTransform,
               uint32_t parentFlags) override;

private:
    friend class LabelBatchString;

    LabelBatchNode(const std::string& fontFilePath, float fontSize, int outlineSize);
    void unlist(LabelBatchString* string);
    void onAtlasEvent(bool reset, void* atlas);
    void purge(void* atlas);
    void reset(void* atlas);
    // Atlas events that arrive while strings are rebuilt or flags applied wait for the end.
    void beginWork() { ++_busy; }
    void endWork();

    struct PendingEvent {
        bool reset;
        void* atlas;
    };

    std::vector<LabelBatchString*> _strings;
    cocos2d::FontAtlas* _atlas = nullptr;
    // The atlas whose purge this node heard, known by identity only until its reset.
    void* _purgedAtlas = nullptr;
    bool _outline = false;
    cocos2d::TTFConfig _config;
    std::string _atlasKey;
    cocos2d::EventListenerCustom* _purgeListener = nullptr;
    cocos2d::EventListenerCustom* _resetListener = nullptr;
    int _busy = 0;
    std::vector<PendingEvent> _pendingEvents;
};
