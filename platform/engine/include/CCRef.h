#pragma once

#include <cstddef>
#include <vector>

namespace cocos2d {

// Intrusive reference count shared by every engine object.
class Ref {
public:
    virtual ~Ref();

    void retain();
    void release();
    Ref* autorelease();
    unsigned int getReferenceCount() const { return _referenceCount; }

    // Script side: the object's id and the reference id of its first push into Lua.
    unsigned int _ID;
    int _luaID = 0;

protected:
    Ref();

private:
    unsigned int _referenceCount = 1;
};

// Points slot at value, retaining the new object before releasing the old one.
template <typename T> void assignRetained(T*& slot, T* value) {
    if (value == slot)
        return;
    if (value != nullptr)
        value->retain();
    if (slot != nullptr)
        slot->release();
    slot = value;
}

// Objects released at the end of the current frame.
class AutoreleasePool {
public:
    void addObject(Ref* object) { _managedObjects.push_back(object); }
    void clear();
    size_t size() const { return _managedObjects.size(); }
    // How many releases of the object the pool holds.
    size_t count(const Ref* object) const;

private:
    std::vector<Ref*> _managedObjects;
};

class PoolManager {
public:
    static PoolManager* getInstance();
    AutoreleasePool* getCurrentPool() { return &_pool; }

private:
    AutoreleasePool _pool;
};

} // namespace cocos2d
