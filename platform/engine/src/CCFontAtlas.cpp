/*
 * Renders glyphs on demand into RGBA pages in memory and mirrors each page to a texture, uploading
 * only the rows that changed. prepareLetterDefinitions adds unknown characters, keeping codes
 * below 128 in a fixed array and the others in a map. addLetter renders the glyph through the
 * font, places it with the packer, copies it in with its coverage in alpha, and records its page,
 * position and metrics. Once a glyph would land beyond MAX_PAGES, no more glyphs are added until
 * purgeTexturesAtlas clears everything between two events.
 */
#include "CCFontAtlas.h"

#include "CCConsole.h"
#include "CCDirector.h"
#include "CCEventDispatcher.h"
#include "CCFontFreeType.h"
#include "CCTexture2D.h"

#include <algorithm>
#include <climits>

namespace cocos2d {

const char* const FontAtlas::CMD_PURGE_FONTATLAS = "__cc_PURGE_FONTATLAS";
const char* const FontAtlas::CMD_RESET_FONTATLAS = "__cc_RESET_FONTATLAS";

namespace {

constexpr int kBytesPerPixel = 4;
// Empty pixels around each glyph, so that filtering never reads a neighbour.
constexpr int kGlyphPadding = 2;

} // namespace

FontAtlas::FontAtlas(FontFreeType* font, int pageWidth, int pageHeight)
    : _font(font), _pageWidth(std::max(pageWidth, 1)), _pageHeight(std::max(pageHeight, 1)),
      _lineHeight(static_cast<float>(font->getFontMaxHeight())),
      _packer(_pageWidth, _pageHeight, kGlyphPadding) {
    _font->retain();
    // The first page is uploaded at once, so page 0 has a texture before any glyph is added.
    addPage();
    uploadPages();
}

FontAtlas::~FontAtlas() {
    releasePages();
    _font->release();
}

void FontAtlas::addPage() {
    Page page;
    page.pixels.assign(static_cast<size_t>(_pageWidth) * _pageHeight * kBytesPerPixel, 0);
    // Rows dirtyTop up to dirtyBottom (exclusive) still need uploading; a new page is dirty in
    // full.
    page.dirtyTop = 0;
    page.dirtyBottom = _pageHeight;
    _pages.push_back(std::move(page));
}

void FontAtlas::releasePages() {
    for (Page& page : _pages) {
        if (page.texture != nullptr)
            page.texture->release();
    }
    _pages.clear();
}

void FontAtlas::uploadPages() {
    for (Page& page : _pages) {
        // A clean page is held as INT_MAX to 0, so the min and max in addLetter widen the range
        // from nothing.
        if (page.dirtyTop >= page.dirtyBottom)
            continue;
        if (page.texture == nullptr) {
            page.texture = new Texture2D();
            page.texture->initWithData(
                page.pixels.data(), static_cast<ssize_t>(page.pixels.size()),
                Texture2D::PixelFormat::RGBA8888, _pageWidth, _pageHeight,
                Size(static_cast<float>(_pageWidth), static_cast<float>(_pageHeight)));
        } else {
            const size_t rowBytes = static_cast<size_t>(_pageWidth) * kBytesPerPixel;
            // Only the dirty rows are sent, at full width. For example, a glyph at y 10 with
            // height 12 sends rows 10 to 21.
            page.texture->updateWithData(page.pixels.data() + page.dirtyTop * rowBytes, 0,
                                         page.dirtyTop, _pageWidth,
                                         page.dirtyBottom - page.dirtyTop);
        }
        page.dirtyTop = INT_MAX;
        page.dirtyBottom = 0;
    }
}

const FontAtlas::Letter* FontAtlas::findOtherLetter(char32_t c) const {
    auto found = _letters.find(c);
    return found != _letters.end() ? &found->second : nullptr;
}

void FontAtlas::prepareLetterDefinitions(const std::u32string& text) {
    bool added = false;
    for (char32_t c : text) {
        // operator[] creates a default entry for a character not seen before.
        Letter& letter = c < 128 ? _ascii[c] : _letters[c];
        // known is set even when the glyph fails, so a failed character is not tried again until a
        // purge.
        if (!letter.known) {
            addLetter(c, letter);
            added = true;
        }
    }
    // All new glyphs of one call share a single upload.
    if (added)
        uploadPages();
}

void FontAtlas::addLetter(char32_t c, Letter& letter) {
    letter.known = true;
    letter.definition = FontLetterDefinition();
    if (_full)
        return;
    GlyphBitmap glyph;
    // The glyph must fit a page with padding on both sides.
    if (!_font->renderGlyph(c, _pageWidth - 2 * kGlyphPadding, _pageHeight - 2 * kGlyphPadding,
                            glyph)) {
        if (_font->hasGlyph(c))
            log("FontAtlas: the glyph of U+%04X does not fit a %d x %d page",
                static_cast<unsigned>(c), _pageWidth, _pageHeight);
        else
            log("FontAtlas: no glyph for U+%04X", static_cast<unsigned>(c));
        return;
    }
    FontAtlasPacker::Slot slot;
    // A glyph with no pixels, such as a space, takes no room in the atlas but still gets a valid
    // definition with its metrics and advance.
    if (glyph.width > 0 && glyph.height > 0) {
        // When the packer cannot place the glyph, the definition stays invalid.
        if (!_packer.place(glyph.width, glyph.height, slot))
            return;
        if (slot.page >= MAX_PAGES) {
            _full = true;
            log("FontAtlas: all %d pages are full; U+%04X and characters after it get no glyph",
                MAX_PAGES, static_cast<unsigned>(c));
            return;
        }
        // Pages are added up to the one the packer chose.
        while (slot.page >= static_cast<int>(_pages.size()))
            addPage();
        Page& page = _pages[slot.page];
        for (int row = 0; row < glyph.height; ++row) {
            uint8_t* dst =
                page.pixels.data() +
                (static_cast<size_t>(slot.y + row) * _pageWidth + slot.x) * kBytesPerPixel;
            const uint8_t* src =
                glyph.pixels.data() + static_cast<size_t>(row) * glyph.width * glyph.channels;
            for (int col = 0; col < glyph.width; ++col, dst += kBytesPerPixel) {
                // Coverage comes from the glyph's last channel. With 2 channels the first gives
                // the gray level; otherwise the color is white, so 1 channel gives white with
                // alpha src[col].
                const uint8_t fill = src[col * glyph.channels + glyph.channels - 1];
                const uint8_t rgb = glyph.channels == 2 ? src[col * glyph.channels] : 255;
                dst[0] = dst[1] = dst[2] = rgb;
                dst[3] = fill;
            }
        }
        page.dirtyTop = std::min(page.dirtyTop, slot.y);
        page.dirtyBottom = std::max(page.dirtyBottom, slot.y + glyph.height);
    }
    FontLetterDefinition& definition = letter.definition;
    definition.U = static_cast<float>(slot.x);
    definition.V = static_cast<float>(slot.y);
    definition.width = static_cast<float>(glyph.width);
    definition.height = static_cast<float>(glyph.height);
    definition.offsetX = static_cast<float>(glyph.offsetX);
    definition.offsetY = static_cast<float>(glyph.offsetY);
    definition.textureID = slot.page;
    definition.xAdvance = glyph.advance;
    definition.validDefinition = true;
}

bool FontAtlas::getLetterDefinitionForChar(char32_t c, FontLetterDefinition& out) const {
    const FontLetterDefinition* definition = findLetterDefinition(c);
    if (definition == nullptr)
        return false;
    out = *definition;
    return true;
}

const uint8_t* FontAtlas::getPagePixels(int slot) const {
    // A slot outside the pages gives null.
    if (slot < 0 || slot >= static_cast<int>(_pages.size()))
        return nullptr;
    return _pages[slot].pixels.data();
}

void FontAtlas::purgeTexturesAtlas() {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // The purge event goes out while the old textures still exist; the reset event goes out after
    // a fresh first page is uploaded.
    dispatcher->dispatchCustomEvent(CMD_PURGE_FONTATLAS, this);
    releasePages();
    // Every letter goes back to unknown, so it is rendered again into the new pages when it is
    // next needed.
    for (Letter& letter : _ascii)
        letter = Letter();
    _letters.clear();
    _packer.reset();
    _full = false;
    addPage();
    uploadPages();
    dispatcher->dispatchCustomEvent(CMD_RESET_FONTATLAS, this);
}

} // namespace cocos2d
