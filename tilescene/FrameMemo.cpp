#include "FrameMemo.h"

#include "CCSpriteFrameCache.h"
#include "TileNames.h"

FrameMemo::FrameMemo() = default;
FrameMemo::~FrameMemo() = default;

FrameMemo::Entry& FrameMemo::entryOf(int layer, uint8_t library, uint16_t image) {
    std::unique_ptr<PageTable>& table = _tables[layer * 256 + library];
    if (!table)
        table = std::make_unique<PageTable>();
    std::unique_ptr<Page>& page = (*table)[image >> kPageBits];
    if (!page)
        page = std::make_unique<Page>();
    return (*page)[image & ((1u << kPageBits) - 1)];
}

cocos2d::SpriteFrame* FrameMemo::find(int layer, uint8_t library, uint16_t image) {
    Entry& entry = entryOf(layer, library, image);
    const uint64_t now = cocos2d::SpriteFrameCache::getChangeCount();
    if (entry.stamp != now) {
        tilenames::FrameName(layer, library, image, _name);
        entry.frame = cocos2d::SpriteFrameCache::getInstance()->getSpriteFrameByName(_name, true);
        entry.stamp = now;
    }
    return entry.frame;
}
