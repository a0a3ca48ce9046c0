/*
 * Exposes the engine's sprite frames and their shared frame cache to Lua as cc.SpriteFrame and
 * cc.SpriteFrameCache. Each binding passes its body to bind along with the class descriptor and
 * its own function name. The body checks the argument count, converts the Lua values starting at
 * stack index 2, calls the engine object that call.object yields, and answers through one of the
 * Call reply helpers. Constructors and getInstance are registered as static methods. Setters and
 * cache mutators answer with returnSelf. register_cocos2dx_spriteframes registers both classes
 * with cc.Ref as their parent.
 */
#include "lua_cocos2dx_spriteframes.h"

#include "cocos2d.h"
#include "engine_binding.h"

#include <string>

using namespace cocos2d;
using namespace luabinding;
using engine_binding::engineClass;

namespace {

// Each descriptor is passed both to bind in every binding of its class and to registerClass at the
// end, so one constant per class serves the whole file.
const BoundClass kSpriteFrame = engineClass("SpriteFrame");
const BoundClass kSpriteFrameCache = engineClass("SpriteFrameCache");

// The fields after the rectangle of a frame's create: rotated, offset and original size, all
// three or none.
struct FrameExtras {
    // These defaults only matter in the five-argument form. The two-argument form calls the engine
    // overload without extras, so they are never forwarded there.
    bool rotated = false;
    Vec2 offset;
    Size originalSize;
};

// Reads the three extras from stack indices 4, 5 and 6. With count 2 the || short-circuits,
// nothing past index 3 is read, and the result is true. Otherwise all three conversions must
// succeed, and any failure makes the caller answer invalidArguments. The caller has already
// limited count to 2 or 5.
bool toFrameExtras(lua_State* L, int count, FrameExtras& extras) {
    return count == 2 ||
           (luaval_to_boolean(L, 4, &extras.rotated) && luaval_to_vec2(L, 5, &extras.offset) &&
            luaval_to_size(L, 6, &extras.originalSize));
}

// ---- cc.SpriteFrame

int lua_cocos2dx_SpriteFrame_create(lua_State* L) {
    return bind(L, kSpriteFrame, __func__, [L](Call& call) {
        const int count = call.count();
        // Only the bare form and the full form with all three extras exist. A call with 3 or 4
        // arguments, which would be a partial set of extras, is rejected here.
        if (count != 2 && count != 5)
            return call.wrongStaticCount(2);
        std::string filename;
        Rect rect;
        FrameExtras extras;
        if (!luaval_to_std_string(L, 2, &filename) || !luaval_to_rect(L, 3, &rect) ||
            !toFrameExtras(L, count, extras))
            return call.invalidArguments();
        // The overload is chosen by count. For example, create("hero.png", rect) has count 2 and
        // calls create(filename, rect). Adding rotated, offset and size makes count 5, which
        // forwards the three converted extras.
        SpriteFrame* frame = count == 2 ? SpriteFrame::create(filename, rect)
                                        : SpriteFrame::create(filename, rect, extras.rotated,
                                                              extras.offset, extras.originalSize);
        return call.returnObject(frame, "cc.SpriteFrame");
    });
}

int lua_cocos2dx_SpriteFrame_createWithTexture(lua_State* L) {
    return bind(L, kSpriteFrame, __func__, [L](Call& call) {
        const int count = call.count();
        if (count != 2 && count != 5)
            return call.wrongStaticCount(2);
        Texture2D* texture = nullptr;
        Rect rect;
        FrameExtras extras;
        // A null texture is rejected even when the conversion itself reports success, so the
        // engine's createWithTexture never receives null from this binding.
        if (!luaval_to_object<Texture2D>(L, 2, "cc.Texture2D", &texture) || texture == nullptr ||
            !luaval_to_rect(L, 3, &rect) || !toFrameExtras(L, count, extras))
            return call.invalidArguments();
        SpriteFrame* frame =
            count == 2 ? SpriteFrame::createWithTexture(texture, rect)
                       : SpriteFrame::createWithTexture(texture, rect, extras.rotated,
                                                        extras.offset, extras.originalSize);
        return call.returnObject(frame, "cc.SpriteFrame");
    });
}

int lua_cocos2dx_SpriteFrame_clone(lua_State* L) {
    return bind(L, kSpriteFrame, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // The clone from the engine is handed straight to returnObject and typed as
        // cc.SpriteFrame, the same as the two constructors.
        return call.returnObject(call.object<SpriteFrame>()->clone(), "cc.SpriteFrame");
    });
}

int lua_cocos2dx_SpriteFrame_getTexture(lua_State* L) {
    return bind(L, kSpriteFrame, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnObject(call.object<SpriteFrame>()->getTexture(), "cc.Texture2D");
    });
}

int lua_cocos2dx_SpriteFrame_setTexture(lua_State* L) {
    return bind(L, kSpriteFrame, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        Texture2D* texture = nullptr;
        if (!luaval_to_object<Texture2D>(L, 2, "cc.Texture2D", &texture))
            return call.invalidArguments();
        call.object<SpriteFrame>()->setTexture(texture);
        return call.returnSelf();
    });
}

int lua_cocos2dx_SpriteFrame_getRect(lua_State* L) {
    return bind(L, kSpriteFrame, __func__, [L](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // rect_to_luaval pushes the rectangle as one Lua value, and returnValues(1) reports that
        // single pushed value as the result. getOffset and getOriginalSize follow the same
        // pattern.
        rect_to_luaval(L, call.object<SpriteFrame>()->getRect());
        return call.returnValues(1);
    });
}

int lua_cocos2dx_SpriteFrame_setRect(lua_State* L) {
    return bind(L, kSpriteFrame, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        Rect rect;
        if (!luaval_to_rect(L, 2, &rect))
            return call.invalidArguments();
        call.object<SpriteFrame>()->setRect(rect);
        return call.returnSelf();
    });
}

int lua_cocos2dx_SpriteFrame_isRotated(lua_State* L) {
    return bind(L, kSpriteFrame, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // The flag is pushed as a Lua boolean. setRotated below reads it back with
        // luaval_to_boolean from index 2.
        return call.returnBoolean(call.object<SpriteFrame>()->isRotated());
    });
}

int lua_cocos2dx_SpriteFrame_setRotated(lua_State* L) {
    return bind(L, kSpriteFrame, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        bool rotated = false;
        if (!luaval_to_boolean(L, 2, &rotated))
            return call.invalidArguments();
        call.object<SpriteFrame>()->setRotated(rotated);
        return call.returnSelf();
    });
}

int lua_cocos2dx_SpriteFrame_getOffset(lua_State* L) {
    return bind(L, kSpriteFrame, __func__, [L](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        vec2_to_luaval(L, call.object<SpriteFrame>()->getOffset());
        return call.returnValues(1);
    });
}

int lua_cocos2dx_SpriteFrame_setOffset(lua_State* L) {
    return bind(L, kSpriteFrame, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        Vec2 offset;
        if (!luaval_to_vec2(L, 2, &offset))
            return call.invalidArguments();
        call.object<SpriteFrame>()->setOffset(offset);
        return call.returnSelf();
    });
}

int lua_cocos2dx_SpriteFrame_getOriginalSize(lua_State* L) {
    return bind(L, kSpriteFrame, __func__, [L](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        size_to_luaval(L, call.object<SpriteFrame>()->getOriginalSize());
        return call.returnValues(1);
    });
}

int lua_cocos2dx_SpriteFrame_setOriginalSize(lua_State* L) {
    return bind(L, kSpriteFrame, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        Size size;
        if (!luaval_to_size(L, 2, &size))
            return call.invalidArguments();
        call.object<SpriteFrame>()->setOriginalSize(size);
        return call.returnSelf();
    });
}

// ---- cc.SpriteFrameCache

int lua_cocos2dx_SpriteFrameCache_getInstance(lua_State* L) {
    return bind(L, kSpriteFrameCache, __func__, [](Call& call) {
        // getInstance takes no arguments and is registered as static, so the count error uses
        // wrongStaticCount.
        if (call.count() != 0)
            return call.wrongStaticCount(0);
        // Hands back the engine's shared cache. The instance methods below then run on whatever
        // object call.object resolves as the receiver.
        return call.returnObject(SpriteFrameCache::getInstance(), "cc.SpriteFrameCache");
    });
}

// addSpriteFrames(sheet), (sheet, texture file name) or (sheet, texture).
int lua_cocos2dx_SpriteFrameCache_addSpriteFrames(lua_State* L) {
    return bind(L, kSpriteFrameCache, __func__, [L](Call& call) {
        const int count = call.count();
        if (count != 1 && count != 2)
            return call.wrongCount(1);
        std::string sheet;
        std::string textureFileName;
        Texture2D* texture = nullptr;
        if (!luaval_to_std_string(L, 2, &sheet))
            return call.invalidArguments();
        // A userdata in the third slot selects the texture form, and it must convert to a non-null
        // cc.Texture2D. Any other value in that slot must convert to a texture file name. With
        // count 1 neither branch runs, so texture stays null and textureFileName is never
        // assigned.
        if (count == 2 && lua_isuserdata(L, 3)) {
            if (!luaval_to_object<Texture2D>(L, 3, "cc.Texture2D", &texture) || texture == nullptr)
                return call.invalidArguments();
        } else if (count == 2 && !luaval_to_std_string(L, 3, &textureFileName)) {
            return call.invalidArguments();
        }
        SpriteFrameCache* cache = call.object<SpriteFrameCache>();
        // Dispatch rests on texture alone. addSpriteFrames(sheet, tex) goes to
        // addSpriteFramesWithTextureExt. addSpriteFrames(sheet) and addSpriteFrames(sheet,
        // "atlas.png") both go to addSpriteFramesWithFile, passing whatever name was read.
        if (texture != nullptr)
            cache->addSpriteFramesWithTextureExt(sheet, texture);
        else
            cache->addSpriteFramesWithFile(sheet, textureFileName);
        return call.returnSelf();
    });
}

int lua_cocos2dx_SpriteFrameCache_addSpriteFrame(lua_State* L) {
    return bind(L, kSpriteFrameCache, __func__, [L](Call& call) {
        if (call.count() != 2)
            return call.wrongCount(2);
        SpriteFrame* frame = nullptr;
        std::string name;
        // The frame comes first and must be non-null; the name under which the cache stores it is
        // the second argument, at index 3.
        if (!luaval_to_object<SpriteFrame>(L, 2, "cc.SpriteFrame", &frame) || frame == nullptr ||
            !luaval_to_std_string(L, 3, &name))
            return call.invalidArguments();
        call.object<SpriteFrameCache>()->addSpriteFrame(frame, name);
        return call.returnSelf();
    });
}

int lua_cocos2dx_SpriteFrameCache_getSpriteFrame(lua_State* L) {
    return bind(L, kSpriteFrameCache, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        std::string name;
        if (!luaval_to_std_string(L, 2, &name))
            return call.invalidArguments();
        // The lookup result goes directly to returnObject; this binding itself does not check
        // whether the name was found.
        return call.returnObject(call.object<SpriteFrameCache>()->getSpriteFrameByName(name),
                                 "cc.SpriteFrame");
    });
}

// Methods of one text argument that return the cache itself.
template <class Op> Reply withName(Call& call, Op op) {
    // Shared body for cache methods that take a single string. It reads index 2 through
    // call.state() because it receives no captured lua_State, runs op on the receiver, and always
    // answers with returnSelf. Whatever op returns is discarded.
    if (call.count() != 1)
        return call.wrongCount(1);
    std::string name;
    if (!luaval_to_std_string(call.state(), 2, &name))
        return call.invalidArguments();
    op(call.object<SpriteFrameCache>(), name);
    return call.returnSelf();
}

int lua_cocos2dx_SpriteFrameCache_removeSpriteFrameByName(lua_State* L) {
    return bind(L, kSpriteFrameCache, __func__, [](Call& call) {
        // The lambda only forwards the name; withName handles the count check, the conversion and
        // the reply.
        return withName(call, [](SpriteFrameCache* cache, const std::string& name) {
            cache->removeSpriteFrameByName(name);
        });
    });
}

int lua_cocos2dx_SpriteFrameCache_removeSpriteFramesFromFile(lua_State* L) {
    return bind(L, kSpriteFrameCache, __func__, [](Call& call) {
        return withName(call, [](SpriteFrameCache* cache, const std::string& sheet) {
            cache->removeSpriteFramesFromFile(sheet);
        });
    });
}

int lua_cocos2dx_SpriteFrameCache_isSpriteFramesWithFileLoaded(lua_State* L) {
    return bind(L, kSpriteFrameCache, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        std::string sheet;
        if (!luaval_to_std_string(L, 2, &sheet))
            return call.invalidArguments();
        // The engine's answer for this sheet name is returned to Lua as a boolean.
        return call.returnBoolean(
            call.object<SpriteFrameCache>()->isSpriteFramesWithFileLoaded(sheet));
    });
}

int lua_cocos2dx_SpriteFrameCache_removeUnusedSpriteFrames(lua_State* L) {
    return bind(L, kSpriteFrameCache, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // Takes no arguments and answers with self. removeSpriteFrames below has the same shape
        // and differs only in which engine call it makes.
        call.object<SpriteFrameCache>()->removeUnusedSpriteFrames();
        return call.returnSelf();
    });
}

int lua_cocos2dx_SpriteFrameCache_removeSpriteFrames(lua_State* L) {
    return bind(L, kSpriteFrameCache, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        call.object<SpriteFrameCache>()->removeSpriteFrames();
        return call.returnSelf();
    });
}

} // namespace

// The first string in each entry is the name Lua sees. The entries marked MethodKind::Static are
// exactly the bindings that report count errors through wrongStaticCount: create,
// createWithTexture and getInstance.
void register_cocos2dx_spriteframes(lua_State* L) {
    registerClass<SpriteFrame>(
        L, kSpriteFrame, "cc.Ref",
        {{"create", lua_cocos2dx_SpriteFrame_create, MethodKind::Static},
         {"createWithTexture", lua_cocos2dx_SpriteFrame_createWithTexture, MethodKind::Static},
         {"clone", lua_cocos2dx_SpriteFrame_clone},
         {"getTexture", lua_cocos2dx_SpriteFrame_getTexture},
         {"setTexture", lua_cocos2dx_SpriteFrame_setTexture},
         {"getRect", lua_cocos2dx_SpriteFrame_getRect},
         {"setRect", lua_cocos2dx_SpriteFrame_setRect},
         {"isRotated", lua_cocos2dx_SpriteFrame_isRotated},
         {"setRotated", lua_cocos2dx_SpriteFrame_setRotated},
         {"getOffset", lua_cocos2dx_SpriteFrame_getOffset},
         {"setOffset", lua_cocos2dx_SpriteFrame_setOffset},
         {"getOriginalSize", lua_cocos2dx_SpriteFrame_getOriginalSize},
         {"setOriginalSize", lua_cocos2dx_SpriteFrame_setOriginalSize}});
    registerClass<SpriteFrameCache>(
        L, kSpriteFrameCache, "cc.Ref",
        {{"getInstance", lua_cocos2dx_SpriteFrameCache_getInstance, MethodKind::Static},
         {"addSpriteFrames", lua_cocos2dx_SpriteFrameCache_addSpriteFrames},
         {"addSpriteFrame", lua_cocos2dx_SpriteFrameCache_addSpriteFrame},
         {"getSpriteFrame", lua_cocos2dx_SpriteFrameCache_getSpriteFrame},
         {"isSpriteFramesWithFileLoaded",
          lua_cocos2dx_SpriteFrameCache_isSpriteFramesWithFileLoaded},
         {"removeSpriteFrameByName", lua_cocos2dx_SpriteFrameCache_removeSpriteFrameByName},
         {"removeSpriteFramesFromFile", lua_cocos2dx_SpriteFrameCache_removeSpriteFramesFromFile},
         {"removeUnusedSpriteFrames", lua_cocos2dx_SpriteFrameCache_removeUnusedSpriteFrames},
         {"removeSpriteFrames", lua_cocos2dx_SpriteFrameCache_removeSpriteFrames}});
}
