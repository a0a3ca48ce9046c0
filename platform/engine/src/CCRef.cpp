#include "CCRef.h"

#include "CCScriptSupport.h"

#include <algorithm>
#include <cassert>

namespace cocos2d {

namespace {
unsigned int s_nextObjectId = 0;
}

Ref::Ref() : _ID(++s_nextObjectId) {}

Ref::~Ref() {
    if (_luaID != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
            engine->removeScriptObjectByObject(this);
    }
}

void Ref::retain() {
    assert(_referenceCount > 0);
    ++_referenceCount;
}

void Ref::release() {
    assert(_referenceCount > 0);
    if (--_referenceCount == 0)
        delete this;
}

Ref* Ref::autorelease() {
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

void AutoreleasePool::clear() {
    // Releasing may autorelease further objects; they wait for the next drain.
    std::vector<Ref*> releasing;
    releasing.swap(_managedObjects);
    for (Ref* object : releasing)
        object->release();
    // The list keeps its storage from frame to frame, unless releasing refilled it meanwhile.
    if (_managedObjects.empty()) {
        releasing.clear();
        _managedObjects.swap(releasing);
    }
}

size_t AutoreleasePool::count(const Ref* object) const {
    return static_cast<size_t>(std::count(_managedObjects.begin(), _managedObjects.end(), object));
}

PoolManager* PoolManager::getInstance() {
    static PoolManager* instance = new PoolManager();
    return instance;
}

} // namespace cocos2d
