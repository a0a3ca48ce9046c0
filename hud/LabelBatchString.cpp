/*
 * Keeps one text's glyph sprites as children of its owning LabelBatchNode, and records attribute
 * changes as dirty flags instead of touching the sprites at once. setString converts the text to
 * UTF-32 and calls rebuildGlyphs, which lays glyphs left to right from the owner's font atlas and
 * reuses existing sprites. updateAlignmentOffset then derives the block's shift from the new
 * content size. applyDirtyFlags, called by the node, pushes the recorded attributes to every glyph
 * and clears the flags. cleanup returns the string to its defaults but leaves it in its node's
 * list.
 */
#include "LabelBatchString.h"

#include "CCFontAtlas.h"
#include "CCFontFreeType.h"
#include "CCSprite.h"
#include "LabelBatchNode.h"
#include "LabelGlyphPrograms.h"
#include "ccUTF8.h"

using namespace cocos2d;

namespace {
// One hook for the whole process; setting it again replaces the previous one, and null turns it
// off.
LabelBatchString::DestroyHook s_destroyHook = nullptr;
}

void LabelBatchString::setDestroyHook(DestroyHook hook) {
    s_destroyHook = hook;
}

LabelBatchString::LabelBatchString(int hAlignment, int vAlignment)
    : _hAlignment(hAlignment), _vAlignment(vAlignment) {
    LabelGlyphPrograms::ensure();
}

LabelBatchString::~LabelBatchString() {
    // The hook runs first, while the string is still listed and still holds its glyphs.
    if (s_destroyHook != nullptr)
        s_destroyHook(this);
    if (_list != nullptr)
        _list->unlist(this);
    removeGlyphs();
}

void LabelBatchString::setString(const std::string& text) {
    // Without an owner nothing is stored, not even _utf8, so the same text set again after an
    // owner exists still rebuilds.
    if (text == _utf8 || _owner == nullptr)
        return;
    _utf8 = text;
    // Left as it was when the text is not UTF-8.
    StringUtils::UTF8ToUTF32(text, _utf32);
    rebuildGlyphs();
    // Done after the rebuild because the offset depends on the _contentSize that the rebuild has
    // just set; the positions use it only when applyDirtyFlags runs.
    updateAlignmentOffset();
}

void LabelBatchString::updateAlignmentOffset() {
    const float w = _contentSize.width;
    const float h = _contentSize.height;
    // For example, width 100 and height 20: H_CENTER gives x -50, H_RIGHT gives -100, V_TOP gives
    // y -20 and V_BOTTOM gives 0.
    _alignmentOffset.x = _hAlignment == H_CENTER ? -w / 2 : _hAlignment == H_RIGHT ? -w : 0.0f;
    _alignmentOffset.y = _vAlignment == V_TOP ? -h : _vAlignment == V_CENTER ? -h / 2 : 0.0f;
}

void LabelBatchString::cleanup() {
    _hAlignment = H_LEFT;
    _vAlignment = V_BOTTOM;
    _alignmentOffset = Vec2::ZERO;
    _localZOrder = 0;
    _visible = true;
    // Nothing is left to push, since the glyphs are removed below.
    _dirty = 0;
    _opacity = 255;
    _color = Color3B::WHITE;
    _position = Vec2::ZERO;
    // The owner is cleared but _list is kept, so the string stays listed.
    _owner = nullptr;
    _utf32.clear();
    _utf8.clear();
    removeGlyphs();
}

void LabelBatchString::setColor(const Color3B& color) {
    _color = color;
    _dirty |= DIRTY_COLOR;
}

void LabelBatchString::setOpacity(uint8_t opacity) {
    _opacity = opacity;
    _dirty |= DIRTY_OPACITY;
}

void LabelBatchString::setPosition(const Vec2& position) {
    _position = position;
    _dirty |= DIRTY_POSITION;
}

void LabelBatchString::setVisible(bool visible) {
    _visible = visible;
    _dirty |= DIRTY_VISIBLE;
}

void LabelBatchString::setLocalZOrder(int localZOrder) {
    _localZOrder = localZOrder;
    _dirty |= DIRTY_LOCAL_Z;
}

void LabelBatchString::setAlignment(int hAlignment, int vAlignment) {
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
}

void LabelBatchString::removeGlyphs() {
    for (Sprite* glyph : _glyphs) {
        // Each glyph was retained once when it was created, and this release balances that;
        // removeFromParent drops the parent's own reference.
        glyph->removeFromParent();
        glyph->release();
    }
    _glyphs.clear();
    _glyphOffsets.clear();
    _contentSize = Size::ZERO;
}

void LabelBatchString::rebuildGlyphs() {
    LabelBatchNode* owner = _owner;
    FontAtlas* atlas = owner != nullptr ? owner->getFontAtlas() : nullptr;
    // An empty text or a missing atlas leaves no glyphs and a zero size.
    if (_utf32.empty() || atlas == nullptr) {
        removeGlyphs();
        return;
    }
    // No return lies between this call and endWork at the end, so the bracket always closes once
    // opened.
    owner->beginWork();
    // All letters of the text are prepared before any of them is looked up.
    atlas->prepareLetterDefinitions(_utf32);
    // Each glyph's y offset is maxHeight minus the letter's offsetY, measured down from the top of
    // the line.
    const float maxHeight = static_cast<float>(atlas->getFont()->getFontMaxHeight());
    GLProgramState* programState = LabelGlyphPrograms::state(owner->hasOutline());

    // Glyph sprites are reused in place; only a longer text makes new ones.
    size_t used = 0;
    float pen = 0.0f;
    _glyphOffsets.clear();
    _contentSize = Size::ZERO;
    for (char32_t c : _utf32) {
        const FontLetterDefinition* definition = atlas->findLetterDefinition(c);
        Texture2D* texture = nullptr;
        // A character without a definition or texture gets no glyph and does not move the pen, so
        // _glyphOffsets stays index-aligned with _glyphs.
        if (definition == nullptr ||
            (texture = atlas->getTexture(definition->textureID)) == nullptr)
            continue;
        const FontLetterDefinition& letter = *definition;
        const Rect rect(letter.U, letter.V, letter.width, letter.height);
        Sprite* glyph;
        if (used < _glyphs.size()) {
            glyph = _glyphs[used];
            if (glyph->getTexture() != texture)
                glyph->setTexture(texture);
            glyph->setTextureRect(rect, false, rect.size);
            // A reused glyph may sit under another parent, for example after the owner changed, so
            // it is moved under the current owner.
            if (glyph->getParent() != owner) {
                glyph->removeFromParent();
                owner->addChild(glyph);
            }
        } else {
            glyph = Sprite::createWithTexture(texture, rect, false);
            glyph->retain();
            glyph->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
            // Hidden while unlisted, where no visit would place it.
            glyph->setVisible(_visible && _list == owner);
            glyph->setGLProgramState(programState);
            owner->addChild(glyph);
            _glyphs.push_back(glyph);
        }
        if (glyph->getGLProgramState() != programState)
            glyph->setGLProgramState(programState);
        ++used;
        // For example, with pen 0, offsetX 1, offsetY 3 and maxHeight 20, the offset is (1, 17).
        _glyphOffsets.emplace_back(pen + letter.offsetX, maxHeight - letter.offsetY);
        // The width ends at the right edge of the last glyph. Two letters of width 8 and xAdvance
        // 10 give 8 and then 18, while the pen ends at 20.
        _contentSize.width = pen + letter.width;
        pen += static_cast<float>(letter.xAdvance);
    }
    // Sprites left over from a longer earlier text are taken off their parent and released.
    for (size_t i = used; i < _glyphs.size(); ++i) {
        _glyphs[i]->removeFromParent();
        _glyphs[i]->release();
    }
    _glyphs.resize(used);
    _contentSize.height = atlas->getLineHeight();
    // Every flag is set so that reused and new glyphs alike take the current attributes on the
    // next apply.
    _dirty = DIRTY_ALL;
    owner->endWork();
}

void LabelBatchString::applyDirtyFlags() {
    const uint8_t dirty = _dirty;
    if (dirty == 0)
        return;
    // The flags are cleared before the loop, so flags set during the loop are not lost.
    _dirty = 0;
    for (size_t i = 0; i < _glyphs.size(); ++i) {
        Sprite* glyph = _glyphs[i];
        // A rebuild flags everything; glyphs reused in place mostly have it already, and
        // setting a value again would recompute their quads.
        if ((dirty & DIRTY_COLOR) && glyph->getColor() != _color)
            glyph->setColor(_color);
        if ((dirty & DIRTY_OPACITY) && glyph->getOpacity() != _opacity)
            glyph->setOpacity(_opacity);
        if (dirty & DIRTY_POSITION)
            glyph->setPosition(_position + _glyphOffsets[i] + _alignmentOffset);
        if ((dirty & DIRTY_VISIBLE) && glyph->isVisible() != _visible)
            glyph->setVisible(_visible);
        // Re-sorting the node's children is only needed for a real change.
        if ((dirty & DIRTY_LOCAL_Z) && glyph->getLocalZOrder() != _localZOrder)
            glyph->setLocalZOrder(_localZOrder);
    }
}
