#pragma once

// The read-only data of a skeleton: its setup pose, skins, constraints, events and animations.
// A skeleton data is shared by every skeleton made from it.
#include "spine/Animation.h"
#include "spine/Attachments.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct spBoneData {
    std::string name;
    int index = 0;
    // Always defined before its children, so its index is smaller.
    const spBoneData* parent = nullptr;
    float length = 0;
    float x = 0;
    float y = 0;
    float rotation = 0;
    float scaleX = 1;
    float scaleY = 1;
    bool flipX = false;
    bool flipY = false;
    bool inheritScale = true;
    bool inheritRotation = true;
};

enum class spBlendMode { Normal, Additive };

struct spSlotData {
    std::string name;
    int index = 0;
    const spBoneData* boneData = nullptr;
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;
    // The setup attachment; empty for none.
    std::string attachmentName;
    spBlendMode blendMode = spBlendMode::Normal;
};

struct spIkConstraintData {
    std::string name;
    // One bone, or a parent and its child.
    std::vector<const spBoneData*> bones;
    const spBoneData* target = nullptr;
    int bendDirection = 1;
    float mix = 1;
};

struct spEventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

// Attachments by slot index and name.
class spSkin {
public:
    explicit spSkin(std::string name) : name(std::move(name)) {}

    void addAttachment(int slotIndex, const std::string& name,
                       std::unique_ptr<spAttachment> attachment);
    const spAttachment* getAttachment(int slotIndex, const std::string& name) const;
    // Calls visit(slotIndex, name, attachment) for every attachment.
    template <class Visit> void forEach(Visit&& visit) const {
        for (const Entry& entry : _entries)
            visit(entry.slotIndex, entry.name, entry.attachment.get());
    }

    const std::string name;

private:
    struct Entry {
        int slotIndex;
        std::string name;
        std::unique_ptr<spAttachment> attachment;
    };
    std::vector<Entry> _entries;
    std::unordered_map<std::string, std::vector<size_t>> _byName;
};

// Items in the order they were defined, found by name in constant time; of items that share
// a name, the first is found. Names do not change once an item is added.
template <class T> class spNamedList {
public:
    using const_iterator = typename std::vector<std::unique_ptr<T>>::const_iterator;

    void add(std::unique_ptr<T> item) {
        _byName.emplace(item->name, item.get());
        _items.push_back(std::move(item));
    }
    const T* find(const std::string& name) const {
        const auto found = _byName.find(name);
        return found == _byName.end() ? nullptr : found->second;
    }

    size_t size() const { return _items.size(); }
    bool empty() const { return _items.empty(); }
    const std::unique_ptr<T>& operator[](size_t index) const { return _items[index]; }
    const_iterator begin() const { return _items.begin(); }
    const_iterator end() const { return _items.end(); }

private:
    std::vector<std::unique_ptr<T>> _items;
    std::unordered_map<std::string, const T*> _byName;
};

struct spSkeletonData {
    spSkeletonData() = default;
    spSkeletonData(const spSkeletonData&) = delete;
    spSkeletonData& operator=(const spSkeletonData&) = delete;

    const spBoneData* findBone(const std::string& name) const;
    const spSlotData* findSlot(const std::string& name) const;
    const spSkin* findSkin(const std::string& name) const;
    const spEventData* findEvent(const std::string& name) const;
    const spAnimation* findAnimation(const std::string& name) const;
    const spIkConstraintData* findIkConstraint(const std::string& name) const;

    spNamedList<spBoneData> bones;
    spNamedList<spSlotData> slots;
    spNamedList<spSkin> skins;
    const spSkin* defaultSkin = nullptr;
    spNamedList<spEventData> events;
    spNamedList<spAnimation> animations;
    spNamedList<spIkConstraintData> ikConstraints;
    float width = 0;
    float height = 0;
};
