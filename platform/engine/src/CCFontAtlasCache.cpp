/*
 * Keeps one shared font atlas per key in a map that lives for the whole process. getFontAtlasTTF
 * adds a reference on each hit and builds a new atlas only when a config is given.
 * releaseFontAtlas gives a reference back and drops the map entry when it is the last one.
 */
#include "CCFontAtlasCache.h"

#include "CCFontAtlas.h"
#include "CCFontFreeType.h"

#include <unordered_map>
#include <vector>

namespace cocos2d {

namespace {

std::unordered_map<std::string, FontAtlas*>& atlases() {
    // Allocated once and never destroyed, so lookups still work while other statics are torn down.
    static auto* instance = new std::unordered_map<std::string, FontAtlas*>();
    return *instance;
}

} // namespace

FontAtlas* FontAtlasCache::getFontAtlasTTF(const TTFConfig* config, const std::string& key,
                                           int pageWidth, int pageHeight) {
    auto found = atlases().find(key);
    if (found != atlases().end()) {
        // A hit adds the caller's reference. A new atlas below is returned with the reference it
        // was made with, and the map shares that pointer.
        found->second->retain();
        return found->second;
    }
    if (config == nullptr)
        return nullptr;
    FontFreeType* font =
        FontFreeType::create(config->fontFilePath, config->fontSize, config->outlineSize);
    if (font == nullptr)
        return nullptr;
    auto* atlas = new FontAtlas(font, pageWidth, pageHeight);
    atlases().emplace(key, atlas);
    return atlas;
}

bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas) {
    for (auto it = atlases().begin(); it != atlases().end(); ++it) {
        if (it->second != atlas)
            continue;
        // At count 1 the release below frees the atlas, so the entry goes first and leaves no
        // dangling pointer in the map.
        if (atlas->getReferenceCount() == 1)
            atlases().erase(it);
        atlas->release();
        return true;
    }
    return false;
}

void FontAtlasCache::purgeCachedData() {
    std::vector<FontAtlas*> purging;
    for (auto& entry : atlases()) {
        // The extra reference keeps each atlas alive through the purge, and releaseFontAtlas then
        // gives it back.
        entry.second->retain();
        purging.push_back(entry.second);
    }
    for (FontAtlas* atlas : purging)
        atlas->purgeTexturesAtlas();
    for (FontAtlas* atlas : purging)
        releaseFontAtlas(atlas);
}

} // namespace cocos2d
