/*
 * Lookups over skeleton data. A skin stores its attachments in insertion order together with an
 * index from each name to the positions of its entries, and each finder of the skeleton data
 * passes the name on to its named collection.
 */
#include "spine/SkeletonData.h"

void spSkin::addAttachment(int slotIndex, const std::string& name,
                           std::unique_ptr<spAttachment> attachment) {
    // The position is taken before the push, so it equals the new entry's index; one name can list
    // entries for several slots.
    _byName[name].push_back(_entries.size());
    _entries.push_back(Entry{slotIndex, name, std::move(attachment)});
}

// Returns the first attachment added under this name for this slot, or null when there is none.
const spAttachment* spSkin::getAttachment(int slotIndex, const std::string& name) const {
    const auto found = _byName.find(name);
    if (found == _byName.end())
        return nullptr;
    for (size_t index : found->second) {
        if (_entries[index].slotIndex == slotIndex)
            return _entries[index].attachment.get();
    }
    return nullptr;
}

const spBoneData* spSkeletonData::findBone(const std::string& name) const {
    return bones.find(name);
}

const spSlotData* spSkeletonData::findSlot(const std::string& name) const {
    return slots.find(name);
}

const spSkin* spSkeletonData::findSkin(const std::string& name) const {
    return skins.find(name);
}

const spEventData* spSkeletonData::findEvent(const std::string& name) const {
    return events.find(name);
}

const spAnimation* spSkeletonData::findAnimation(const std::string& name) const {
    return animations.find(name);
}

const spIkConstraintData* spSkeletonData::findIkConstraint(const std::string& name) const {
    return ikConstraints.find(name);
}
