/*
 * Builds a HUD text node on a cached font atlas and keeps the LabelBatchString objects it lists,
 * moving glyph sprites between nodes when a string changes lists. Listeners for atlas purge and
 * reset events drop every glyph and later rebuild them on the fetched atlas. visit applies string
 * changes inside beginWork/endWork. Atlas events that arrive during that work, or during a
 * rebuild, are queued and handled in arrival order when the outermost work ends.
 */
#include "LabelBatchNode.h"

#include "CCConsole.h"
#include "CCDirector.h"
#include "CCEventDispatcher.h"
#include "CCFileUtils.h"
#include "CCFontAtlas.h"
#include "CCFontAtlasCache.h"
#include "CCFontFreeType.h"
#include "CCSprite.h"
#include "LabelBatchString.h"
#include "LabelGlyphPrograms.h"

#include <algorithm>
#include <cstdio>

using namespace cocos2d;

namespace {

// Used both at construction and at reset, so the same key asks the cache for the same atlas shape.
constexpr int kAtlasPageSize = 1024;

std::string format(const char* pattern, const std::string& text, float size) {
    // A null buffer makes snprintf return the needed length; a negative error result gives an
    // empty key.
    const int length = std::snprintf(nullptr, 0, pattern, text.c_str(), "HUD_FONT_KEY", size);
    std::string key(static_cast<size_t>(std::max(length, 0)), '\0');
    // size()+1 lets snprintf write its terminator into the string's own terminator slot.
    std::snprintf(key.data(), key.size() + 1, pattern, text.c_str(), "HUD_FONT_KEY", size);
    return key;
}

EventDispatcher* dispatcher() {
    return Director::getInstance()->getEventDispatcher();
}

} // namespace

std::string LabelBatchNode::atlasKey(const std::string& fontFilePath, float fontSize,
                                     int outlineSize) {
    // For example "font.ttf" at 20 gives "font.ttf_HUD_FONT_KEY_20"; size 8 gives " 8", padded to
    // two places.
    std::string key = format("%s_%s_%2.0f", fontFilePath, fontSize);
    // Outlined glyphs are other pixels: never the plain font's atlas.
    if (outlineSize > 0)
        key += "_outline_" + std::to_string(outlineSize);
    return key;
}

LabelBatchNode* LabelBatchNode::create(const std::string& fontFilePath, float fontSize,
                                       int outlineSize) {
    if (!FileUtils::getInstance()->isFileExist(fontFilePath))
        return nullptr;
    if (outlineSize > FontFreeType::MAX_OUTLINE_SIZE) {
        log("LabelBatchNode: outline size %d of %s is larger than %d", outlineSize,
            fontFilePath.c_str(), FontFreeType::MAX_OUTLINE_SIZE);
        return nullptr;
    }
    return new LabelBatchNode(fontFilePath, fontSize, outlineSize);
}

LabelBatchNode::LabelBatchNode(const std::string& fontFilePath, float fontSize, int outlineSize) {
    _config.fontFilePath = fontFilePath;
    _config.fontSize = fontSize;
    _config.glyphs = GlyphCollection::DYNAMIC;
    _outline = outlineSize > 0;
    // A negative outline counts as none.
    _config.outlineSize = _outline ? outlineSize : 0;
    _atlasKey = atlasKey(fontFilePath, fontSize, _config.outlineSize);
    // Thousands of glyphs, few of which change in a frame.
    setKeepsChildQuads(true);
    // Looked up by key, so nodes with the same path, size and outline ask for the same atlas.
    _atlas = FontAtlasCache::getFontAtlasTTF(&_config, _atlasKey, kAtlasPageSize, kAtlasPageSize);

    _purgeListener =
        EventListenerCustom::create(FontAtlas::CMD_PURGE_FONTATLAS, [this](EventCustom* event) {
            // The lambdas capture this; the destructor removes both listeners before the node is
            // gone.
            onAtlasEvent(false, event->getUserData());
        });
    _purgeListener->retain();
    dispatcher()->addEventListenerWithFixedPriority(_purgeListener, 1);
    _resetListener =
        EventListenerCustom::create(FontAtlas::CMD_RESET_FONTATLAS, [this](EventCustom* event) {
            onAtlasEvent(true, event->getUserData());
        });
    _resetListener->retain();
    dispatcher()->addEventListenerWithFixedPriority(_resetListener, 2);
}

LabelBatchNode::~LabelBatchNode() {
    for (EventListenerCustom* listener : {_purgeListener, _resetListener}) {
        if (listener == nullptr)
            continue;
        dispatcher()->removeEventListener(listener);
        listener->release();
    }
    std::vector<LabelBatchString*> strings;
    // The list is swapped out and each string's links are cleared before deletion, so nothing a
    // string does while going can reach this node's list.
    strings.swap(_strings);
    for (LabelBatchString* string : strings) {
        string->_list = nullptr;
        string->_owner = nullptr;
        if (string->_madeByNode)
            delete string;
        else
            string->removeGlyphs();
    }
}

LabelBatchString* LabelBatchNode::createLabelString(int hAlignment, int vAlignment) {
    auto* string = new LabelBatchString(hAlignment, vAlignment);
    // This flag makes destroyLabelString and the destructor delete the string rather than just
    // unlist it.
    string->_madeByNode = true;
    addLabelString(string);
    return string;
}

void LabelBatchNode::unlist(LabelBatchString* string) {
    auto found = std::find(_strings.begin(), _strings.end(), string);
    if (found != _strings.end())
        _strings.erase(found);
    // _owner is left alone; the callers decide it.
    string->_list = nullptr;
}

bool LabelBatchNode::destroyLabelString(LabelBatchString* string) {
    if (string == nullptr || string->_list != this)
        return false;
    if (string->_madeByNode) {
        delete string;
    } else {
        unlist(string);
        string->_owner = nullptr;
        string->removeGlyphs();
    }
    return true;
}

bool LabelBatchNode::removeLabelString(LabelBatchString* string) {
    if (string == nullptr || string->_list != this)
        return false;
    // Hidden and applied now because once unlisted, visit no longer reaches the string to update
    // its glyphs.
    string->setVisible(false);
    beginWork();
    string->applyDirtyFlags();
    unlist(string);
    endWork();
    return true;
}

void LabelBatchNode::addLabelString(LabelBatchString* string) {
    if (string == nullptr)
        return;
    LabelBatchNode* previous = string->_list;
    // Adding a string that is already listed here only sets _owner again.
    if (previous != this) {
        if (previous != nullptr) {
            previous->unlist(string);
            // The glyphs follow the string; they are not rebuilt.
            for (Sprite* glyph : string->_glyphs) {
                // Removed without cleanup, so the glyph's actions and schedules keep running after
                // the move.
                glyph->removeFromParentAndCleanup(false);
                addChild(glyph);
            }
        }
        _strings.push_back(string);
        string->_list = this;
    }
    string->_owner = this;
}

void LabelBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // An invisible node skips the flag work; the flags wait until it is visible.
    if (!_visible)
        return;
    beginWork();
    for (LabelBatchString* string : _strings) {
        // Most strings are steady.
        if (string->_dirty != 0)
            string->applyDirtyFlags();
    }
    endWork();
    Node::visit(renderer, parentTransform, parentFlags);
}

void LabelBatchNode::endWork() {
    // Only the outermost endWork drains the queue.
    if (--_busy > 0)
        return;
    while (!_pendingEvents.empty()) {
        // Copied before erase, because the handler can reenter endWork and drain the rest itself.
        const PendingEvent event = _pendingEvents.front();
        _pendingEvents.erase(_pendingEvents.begin());
        onAtlasEvent(event.reset, event.atlas);
    }
}

void LabelBatchNode::onAtlasEvent(bool reset, void* atlas) {
    if (_busy > 0) {
        // Queued so glyphs are not removed or rebuilt while a loop over _strings is updating them.
        _pendingEvents.push_back({reset, atlas});
        return;
    }
    if (reset)
        this->reset(atlas);
    else
        purge(atlas);
}

void LabelBatchNode::purge(void* atlas) {
    // Events for other atlases are ignored; each node uses one atlas.
    if (_atlas == nullptr || atlas != _atlas)
        return;
    for (LabelBatchString* string : _strings)
        string->removeGlyphs();
    if (!_strings.empty())
        LabelGlyphPrograms::release();
    FontAtlasCache::releaseFontAtlas(_atlas);
    // Only the identity is kept, to match the later reset; no reference is held after the release.
    _purgedAtlas = _atlas;
    _atlas = nullptr;
}

void LabelBatchNode::reset(void* atlas) {
    // Only the reset of the atlas this node purged rebuilds its glyphs.
    if (_purgedAtlas == nullptr || atlas != _purgedAtlas)
        return;
    _purgedAtlas = nullptr;
    // Fetched again with the same config and key, then every listed string rebuilds under
    // beginWork.
    _atlas = FontAtlasCache::getFontAtlasTTF(&_config, _atlasKey, kAtlasPageSize, kAtlasPageSize);
    beginWork();
    for (LabelBatchString* string : _strings)
        string->rebuildGlyphs();
    endWork();
}
