/*
 * Binds textures, the texture cache, shader programs with their program state, and a
 * screen-capture utility to Lua, using the same bind and Call pattern: check the count, convert
 * arguments from stack index 2, call the engine object, reply. Two bindings take a Lua function
 * that the engine calls later. functionArgument turns that function into a registry reference
 * owned by a OneShotHandler inside a shared_ptr. The engine callback holds a copy of that pointer,
 * so the reference is released once the last copy is destroyed. register_cocos2dx_textures adds
 * the four classes under cc.Ref, then a utils module holding captureScreen.
 */
#include "lua_cocos2dx_textures.h"

#include "CCLuaEngine.h"
#include "cocos2d.h"
#include "engine_binding.h"

#include <memory>

using namespace cocos2d;
using namespace luabinding;
using engine_binding::engineClass;

namespace {

const BoundClass kTexture2D = engineClass("Texture2D");
const BoundClass kTextureCache = engineClass("TextureCache");
const BoundClass kGLProgram = engineClass("GLProgram");
const BoundClass kGLProgramState = engineClass("GLProgramState");
// Unlike the other descriptors, this one is not built through engineClass, and utils is registered
// at the end as a plain module rather than through registerClass.
const BoundClass kUtils("cc.utils", "utils", "lua_cocos2dx_utils_");

// A Lua function called once; its id is released after the call, or when the call never
// comes.
class OneShotHandler {
public:
    // Takes ownership of a handler id returned by toluafix_ref_function. The object is the only
    // holder of that id.
    explicit OneShotHandler(int handler) : _handler(handler) {}
    // The id is removed from the engine when the object dies. Because copying is deleted, this
    // happens exactly once, and sharing goes through shared_ptr instead.
    ~OneShotHandler() { LuaEngine::getInstance()->removeScriptHandler(_handler); }
    OneShotHandler(const OneShotHandler&) = delete;
    OneShotHandler& operator=(const OneShotHandler&) = delete;

    // Runs the function with what push put on the current stack, in the state current now.
    template <class Push> void operator()(int argumentCount, Push push) const {
        // Uses the engine's current stack at call time rather than one captured when the binding
        // ran. argumentCount must match the number of values push leaves: addImageAsync passes 1
        // and captureScreen passes 2.
        LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
        push(stack);
        stack->executeFunctionByHandler(_handler, argumentCount);
        // Clears the stack after the call so the pushed arguments and any results do not pile up
        // across later callbacks.
        stack->clean();
    }

private:
    int _handler;
};

// A Lua function argument as a one-shot handler; null when the value is not a function.
std::shared_ptr<OneShotHandler> functionArgument(lua_State* L, int index) {
    tolua_Error err;
    // Checks the type before taking a reference, so a non-function value creates no reference and
    // yields null. Callers treat null as invalidArguments.
    if (!toluafix_isfunction(L, index, "LUA_FUNCTION", 0, &err))
        return nullptr;
    return std::make_shared<OneShotHandler>(toluafix_ref_function(L, index, 0));
}

// ---- cc.Texture2D

int lua_cocos2dx_Texture2D_getPixelsWide(lua_State* L) {
    return bind(L, kTexture2D, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnNumber(call.object<Texture2D>()->getPixelsWide());
    });
}

int lua_cocos2dx_Texture2D_getPixelsHigh(lua_State* L) {
    return bind(L, kTexture2D, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnNumber(call.object<Texture2D>()->getPixelsHigh());
    });
}

int lua_cocos2dx_Texture2D_getContentSize(lua_State* L) {
    return bind(L, kTexture2D, __func__, [L](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        size_to_luaval(L, call.object<Texture2D>()->getContentSize());
        return call.returnValues(1);
    });
}

int lua_cocos2dx_Texture2D_hasPremultipliedAlpha(lua_State* L) {
    return bind(L, kTexture2D, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnBoolean(call.object<Texture2D>()->hasPremultipliedAlpha());
    });
}

int lua_cocos2dx_Texture2D_setAntiAliasTexParameters(lua_State* L) {
    return bind(L, kTexture2D, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        call.object<Texture2D>()->setAntiAliasTexParameters();
        return call.returnSelf();
    });
}

int lua_cocos2dx_Texture2D_setAliasTexParameters(lua_State* L) {
    return bind(L, kTexture2D, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        call.object<Texture2D>()->setAliasTexParameters();
        return call.returnSelf();
    });
}

int lua_cocos2dx_Texture2D_getName(lua_State* L) {
    return bind(L, kTexture2D, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // Returns the texture's GL object name as a Lua number. GLProgram's getProgram below does
        // the same for its program id.
        return call.returnNumber(call.object<Texture2D>()->getName());
    });
}

// ---- cc.TextureCache

// A TextureCache method of one file name or key.
template <class Use> Reply withKey(Call& call, Use use) {
    // Unlike withName in the sprite-frame bindings, this returns whatever use returns, so each
    // caller's lambda picks its own reply. Those lambdas capture call by reference, which holds
    // because use runs before withKey returns.
    if (call.count() != 1)
        return call.wrongCount(1);
    std::string key;
    if (!luaval_to_std_string(call.state(), 2, &key))
        return call.invalidArguments();
    return use(call.object<TextureCache>(), key);
}

int lua_cocos2dx_TextureCache_addImage(lua_State* L) {
    return bind(L, kTextureCache, __func__, [](Call& call) {
        return withKey(call, [&](TextureCache* cache, const std::string& path) {
            return call.returnObject(cache->addImage(path), "cc.Texture2D");
        });
    });
}

// addImageAsync(path, function(texture)): the function runs once, texture nil on failure.
int lua_cocos2dx_TextureCache_addImageAsync(lua_State* L) {
    return bind(L, kTextureCache, __func__, [L](Call& call) {
        if (call.count() != 2)
            return call.wrongCount(2);
        std::string path;
        // The function reference is taken before the path is checked. If the path conversion
        // fails, the shared_ptr is dropped on return and its destructor releases the reference at
        // once.
        std::shared_ptr<OneShotHandler> handler = functionArgument(L, 3);
        if (!luaval_to_std_string(L, 2, &path) || handler == nullptr)
            return call.invalidArguments();
        // The callback keeps its own copy of the shared_ptr, so the reference outlives this
        // binding until the engine drops the callback. Lua then receives one argument: the
        // texture, or nil when the engine passes null.
        call.object<TextureCache>()->addImageAsync(path, [handler](Texture2D* texture) {
            (*handler)(1, [texture](LuaStack* stack) {
                if (texture != nullptr)
                    stack->pushObject(texture, "cc.Texture2D");
                else
                    stack->pushNil();
            });
        });
        return call.returnSelf();
    });
}

int lua_cocos2dx_TextureCache_getTextureForKey(lua_State* L) {
    return bind(L, kTextureCache, __func__, [](Call& call) {
        return withKey(call, [&](TextureCache* cache, const std::string& key) {
            // Same shape as addImage, but a lookup by key; a null result goes to returnObject
            // unchanged.
            return call.returnObject(cache->getTextureForKey(key), "cc.Texture2D");
        });
    });
}

int lua_cocos2dx_TextureCache_removeTextureForKey(lua_State* L) {
    return bind(L, kTextureCache, __func__, [](Call& call) {
        return withKey(call, [&](TextureCache* cache, const std::string& key) {
            cache->removeTextureForKey(key);
            return call.returnSelf();
        });
    });
}

int lua_cocos2dx_TextureCache_removeTexture(lua_State* L) {
    return bind(L, kTextureCache, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        Texture2D* texture = nullptr;
        if (!luaval_to_object<Texture2D>(L, 2, "cc.Texture2D", &texture))
            return call.invalidArguments();
        call.object<TextureCache>()->removeTexture(texture);
        return call.returnSelf();
    });
}

int lua_cocos2dx_TextureCache_removeUnusedTextures(lua_State* L) {
    return bind(L, kTextureCache, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        call.object<TextureCache>()->removeUnusedTextures();
        return call.returnSelf();
    });
}

int lua_cocos2dx_TextureCache_removeAllTextures(lua_State* L) {
    return bind(L, kTextureCache, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        call.object<TextureCache>()->removeAllTextures();
        return call.returnSelf();
    });
}

// ---- cc.GLProgram

// createWithByteArrays(vertex source, fragment source): nil when it does not compile or link.
int lua_cocos2dx_GLProgram_createWithByteArrays(lua_State* L) {
    return bind(L, kGLProgram, __func__, [L](Call& call) {
        if (call.count() != 2)
            return call.wrongStaticCount(2);
        std::string vertex;
        std::string fragment;
        if (!luaval_to_std_string(L, 2, &vertex) || !luaval_to_std_string(L, 3, &fragment))
            return call.invalidArguments();
        // The c_str pointers stay valid for the whole engine call, because both strings live until
        // the lambda returns.
        return call.returnObject(GLProgram::createWithByteArrays(vertex.c_str(), fragment.c_str()),
                                 "cc.GLProgram");
    });
}

int lua_cocos2dx_GLProgram_getProgram(lua_State* L) {
    return bind(L, kGLProgram, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnNumber(call.object<GLProgram>()->getProgram());
    });
}

// ---- cc.GLProgramState

int lua_cocos2dx_GLProgramState_getOrCreateWithGLProgram(lua_State* L) {
    return bind(L, kGLProgramState, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongStaticCount(1);
        GLProgram* program = nullptr;
        if (!luaval_to_object<GLProgram>(L, 2, "cc.GLProgram", &program))
            return call.invalidArguments();
        // Static, like the other constructors. The program read from index 2 is forwarded as
        // converted, with no null check here.
        return call.returnObject(GLProgramState::getOrCreateWithGLProgram(program),
                                 "cc.GLProgramState");
    });
}

int lua_cocos2dx_GLProgramState_getGLProgram(lua_State* L) {
    return bind(L, kGLProgramState, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnObject(call.object<GLProgramState>()->getGLProgram(), "cc.GLProgram");
    });
}

int lua_cocos2dx_GLProgramState_setUniformFloat(lua_State* L) {
    return bind(L, kGLProgramState, __func__, [L](Call& call) {
        if (call.count() != 2)
            return call.wrongCount(2);
        std::string name;
        float value = 0.0f;
        // luaval_to_number writes into a float here, so the Lua number is narrowed to single
        // precision before reaching setUniformFloat.
        if (!luaval_to_std_string(L, 2, &name) || !luaval_to_number(L, 3, &value))
            return call.invalidArguments();
        call.object<GLProgramState>()->setUniformFloat(name, value);
        return call.returnSelf();
    });
}

// ---- cc.utils

// captureScreen(function(succeeded, path), file name).
int lua_cocos2dx_utils_captureScreen(lua_State* L) {
    return bind(L, kUtils, __func__, [L](Call& call) {
        if (call.count() != 2)
            return call.wrongStaticCount(2);
        // The argument order is the reverse of addImageAsync's: the function comes first, at index
        // 2, and the file name second, at index 3.
        std::shared_ptr<OneShotHandler> handler = functionArgument(L, 2);
        std::string file;
        if (handler == nullptr || !luaval_to_std_string(L, 3, &file))
            return call.invalidArguments();
        utils::captureScreen(
            [handler](bool succeeded, const std::string& path) {
                (*handler)(2, [&](LuaStack* stack) {
                    stack->pushBoolean(succeeded);
                    stack->pushString(path.c_str());
                });
            },
            file);
        // Reports no return values, unlike the cache methods, which answer with their receiver.
        return call.returnNothing();
    });
}

} // namespace

void register_cocos2dx_textures(lua_State* L) {
    registerClass<Texture2D>(
        L, kTexture2D, "cc.Ref",
        {{"getPixelsWide", lua_cocos2dx_Texture2D_getPixelsWide},
         {"getPixelsHigh", lua_cocos2dx_Texture2D_getPixelsHigh},
         {"getContentSize", lua_cocos2dx_Texture2D_getContentSize},
         {"hasPremultipliedAlpha", lua_cocos2dx_Texture2D_hasPremultipliedAlpha},
         {"setAntiAliasTexParameters", lua_cocos2dx_Texture2D_setAntiAliasTexParameters},
         {"setAliasTexParameters", lua_cocos2dx_Texture2D_setAliasTexParameters},
         {"getName", lua_cocos2dx_Texture2D_getName}});
    registerClass<TextureCache>(
        L, kTextureCache, "cc.Ref",
        {{"addImage", lua_cocos2dx_TextureCache_addImage},
         {"addImageAsync", lua_cocos2dx_TextureCache_addImageAsync},
         {"getTextureForKey", lua_cocos2dx_TextureCache_getTextureForKey},
         {"removeTextureForKey", lua_cocos2dx_TextureCache_removeTextureForKey},
         {"removeTexture", lua_cocos2dx_TextureCache_removeTexture},
         {"removeUnusedTextures", lua_cocos2dx_TextureCache_removeUnusedTextures},
         {"removeAllTextures", lua_cocos2dx_TextureCache_removeAllTextures}});
    registerClass<GLProgram>(
        L, kGLProgram, "cc.Ref",
        {{"createWithByteArrays", lua_cocos2dx_GLProgram_createWithByteArrays, MethodKind::Static},
         {"getProgram", lua_cocos2dx_GLProgram_getProgram}});
    registerClass<GLProgramState>(
        L, kGLProgramState, "cc.Ref",
        {{"getOrCreateWithGLProgram", lua_cocos2dx_GLProgramState_getOrCreateWithGLProgram,
          MethodKind::Static},
         {"getGLProgram", lua_cocos2dx_GLProgramState_getGLProgram},
         {"setUniformFloat", lua_cocos2dx_GLProgramState_setUniformFloat}});
    // Declares utils inside whichever module is currently open, opens it, adds captureScreen as a
    // plain function, then closes it so any later registration lands back in the enclosing module.
    tolua_module(L, "utils", 0);
    tolua_beginmodule(L, "utils");
    tolua_function(L, "captureScreen", lua_cocos2dx_utils_captureScreen);
    tolua_endmodule(L);
}
