#pragma once

#include "CCSpriteFrameCache.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// The sprite-frame cache's answer for an image of a layer and library, remembered until the
// cache next changes, so that a tile of a known image neither formats its frame name nor hashes
// it. Misses are remembered too: a frame added since moves the cache's change count.
class FrameMemo {
public:
    FrameMemo();
    ~FrameMemo();
    FrameMemo(const FrameMemo&) = delete;
    FrameMemo& operator=(const FrameMemo&) = delete;

    // The cached frame of the image on a layer of 0 to 2, or null.
    cocos2d::SpriteFrame* find(int layer, uint8_t library, uint16_t image) {
        if (const PageTable* table = _tables[layer * 256 + library].get()) {
            if (const Page* page = (*table)[image >> kPageBits].get()) {
                const Entry& entry = (*page)[image & kPageMask];
                if (entry.stamp == cocos2d::SpriteFrameCache::getChangeCount())
                    return entry.frame;
            }
        }
        return lookUp(layer, library, image);
    }

private:
    // The frame pointer is only used while the cache's change count equals the stamp: until
    // then the cache holds the frame, so it cannot have been freed.
    struct Entry {
        cocos2d::SpriteFrame* frame = nullptr;
        // 0, never a change count, for an entry not looked up yet.
        uint64_t stamp = 0;
    };
    static constexpr int kPageBits = 6;
    static constexpr unsigned kPageMask = (1u << kPageBits) - 1;
    using Page = std::array<Entry, size_t{1} << kPageBits>;
    // The pages of one layer and library, made as images of them are asked for.
    using PageTable = std::array<std::unique_ptr<Page>, size_t{1} << (16 - kPageBits)>;

    // Asks the cache by name and remembers the answer.
    cocos2d::SpriteFrame* lookUp(int layer, uint8_t library, uint16_t image);

    std::unique_ptr<PageTable> _tables[3 * 256];
    // Reused, so that a lookup by name does not allocate.
    std::string _name;
};
