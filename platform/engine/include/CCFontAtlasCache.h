#pragma once

#include "CCTTFConfig.h"

#include <string>

namespace cocos2d {

class FontAtlas;

// Atlases by key, shared by everything that looks up the same key. Main thread only.
class FontAtlasCache {
public:
    // The atlas of key, made from config with pages of the given size when there is none yet.
    // Every lookup adds a reference, which releaseFontAtlas gives back. Null when the font
    // cannot be opened.
    static FontAtlas* getFontAtlasTTF(const TTFConfig* config, const std::string& key,
                                      int pageWidth, int pageHeight);
    // Gives one reference back; the last one takes the atlas out of the cache. False for an
    // atlas the cache does not hold.
    static bool releaseFontAtlas(FontAtlas* atlas);
    // Every cached atlas drops its pages: listeners hear its purge event, then its reset event,
    // and the atlas stays alive across both.
    static void purgeCachedData();
};

} // namespace cocos2d
