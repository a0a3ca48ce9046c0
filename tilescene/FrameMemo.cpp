/*
 * Fills the frame memo on a miss.
 */
#include "FrameMemo.h"

#include "TileNames.h"

FrameMemo::FrameMemo() = default;
FrameMemo::~FrameMemo() = default;

cocos2d::SpriteFrame* FrameMemo::lookUp(int layer, uint8_t library, uint16_t image) {
    // Tables and pages are made on first use; image 130 lands in page 2, entry 2.
    std::unique_ptr<PageTable>& table = _tables[layer * 256 + library];
    if (!table)
        table = std::make_unique<PageTable>();
    std::unique_ptr<Page>& page = (*table)[image >> kPageBits];
    if (!page)
        page = std::make_unique<Page>();
    Entry& entry = (*page)[image & kPageMask];
    tilenames::FrameName(layer, library, image, _name);
    // A null answer is stored too and stamped like a hit, so it stays a miss until the cache
    // changes.
    entry.frame = cocos2d::SpriteFrameCache::getInstance()->getSpriteFrameByName(_name, true);
    entry.stamp = cocos2d::SpriteFrameCache::getChangeCount();
    return entry.frame;
}
