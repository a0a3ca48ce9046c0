/*
 * Exposes the tileSceneManager singleton to Lua as a class. Every binding checks the argument
 * count, converts the Lua values that follow self, then calls the manager or its loader; most of
 * them return the manager so that script calls can be chained. Shared templates such as plain,
 * withInts, withRect and withStrings hold this check, convert and return pattern, so each
 * lua_mmorpg_... binding supplies only its action. Script functions given to the callback setters
 * are stored as LuaCallback handler ids, and the manager may run them later. Running one clears
 * the Lua stack, so returnManager pushes the manager again when self is gone. The register
 * function maps Lua names to these bindings, two of them static.
 */
#include "lua_tile_scene_manager.h"

#include "CCLuaEngine.h"
#include "CheckedSelf.h"
#include "LuaBindingSupport.h"
#include "mapData2DTile.h"
#include "tileSceneLoader.h"
#include "tileSceneManager.h"

#include <string>

using namespace luabinding;

namespace {

// Class descriptor passed to every binding here; its luaName() is also the type name under which
// Inst and returnManager push the manager.
const BoundClass kManager = clientClass("tile_scene_manager", "tileSceneManager");

// A script function kept by its handler id; id 0 (a value that was no function) runs nothing.
// Each call pushes its arguments on the engine's current stack, runs it and clears the stack.
class LuaCallback {
public:
    // An id of 0 is stored as is and turns every later call into a no-op.
    explicit LuaCallback(int id) : _id(id) {}

    // The fold pushes the arguments left to right, so the script function receives them in the
    // order given. sizeof...(Args) gives the engine the argument count, for example 2 for one
    // string and one int.
    template <class... Args> void operator()(const Args&... args) const {
        if (_id == 0)
            return;
        // This is the same shared stack the calling binding uses, so the clean() below also
        // removes that binding's self; returnManager has to allow for that.
        cocos2d::LuaStack* stack = cocos2d::LuaEngine::getInstance()->getLuaStack();
        lua_State* L = stack->getLuaState();
        (push(L, args), ...);
        stack->executeFunctionByHandler(_id, static_cast<int>(sizeof...(Args)));
        // Clearing after each run stops the script function's results from piling up on the shared
        // stack.
        stack->clean();
    }

private:
    // Pushes with an explicit length, so a string containing zero bytes reaches Lua whole.
    static void push(lua_State* L, const std::string& value) {
        lua_pushlstring(L, value.data(), value.size());
    }
    // Ints reach Lua as plain numbers; only string and int arguments have a push overload.
    static void push(lua_State* L, int value) { tolua_pushnumber(L, value); }

    // Handler id from toluafix_ref_function, or 0 when the script passed something that was not a
    // function.
    int _id;
};

// Self, or the manager pushed again when a script callback run inside the method cleared the
// Lua stack, self with it.
Reply returnManager(const Call& call, tileSceneManager* manager) {
    // A stack top of 1 or more means self is still at index 1. A top of 0, left by a callback's
    // clean(), takes the second branch, which pushes the manager pointer afresh so the script
    // still gets it back.
    if (lua_gettop(call.state()) >= 1)
        return call.returnSelf();
    return call.returnObject(manager, kManager.luaName());
}

// Reads count signed 32-bit integers from index 2 on.
bool toInts(lua_State* L, int count, int* values) {
    // Index 1 holds self, so for a count of 3 the values come from indexes 2, 3 and 4.
    for (int i = 0; i < count; ++i) {
        // Stops at the first value that fails to convert. Entries written before it remain, but
        // every caller answers false with invalidArguments and discards them.
        if (!luaval_to_int32(L, 2 + i, &values[i]))
            return false;
    }
    return true;
}

// Binds a non-static tileSceneManager method; body receives the Call and the manager pointer for
// self and returns the binding's reply.
template <class Body> int method(lua_State* L, const char* bindingName, Body&& body) {
    return bindMethod<tileSceneManager>(L, kManager, bindingName, body);
}

// A method without arguments that returns the manager.
template <class Action> int plain(lua_State* L, const char* bindingName, Action action) {
    // The action is captured by reference. Any count other than zero returns through wrongCount
    // before the action runs, so the manager is not touched.
    return method(L, bindingName, [&](Call& call, tileSceneManager* manager) {
        if (call.count() != 0)
            return call.wrongCount(0);
        action(*manager);
        return returnManager(call, manager);
    });
}

// A method of the loader without arguments; nothing while there is no loader.
template <class Action> int loaderPlain(lua_State* L, const char* bindingName, Action action) {
    return plain(L, bindingName, [&](tileSceneManager& manager) {
        // Without a loader the action is skipped, yet plain still returns the manager, so the
        // script cannot tell whether anything ran.
        if (tileSceneLoader* loader = manager.GetLoader())
            action(manager, *loader);
    });
}

// A method of (integers...) that returns the manager.
template <int Count, class Action>
int withInts(lua_State* L, const char* bindingName, Action action) {
    return method(L, bindingName, [&](Call& call, tileSceneManager* manager) {
        if (call.count() != Count)
            return call.wrongCount(Count);
        // Count must be at least 1, because an array of zero ints is not valid C++.
        int values[Count];
        if (!toInts(call.state(), Count, values))
            return call.invalidArguments();
        // values holds the ints in argument order; for example, LoadOneTile receives v[0], v[1]
        // and v[2] from Lua arguments 2, 3 and 4.
        action(*manager, values);
        return returnManager(call, manager);
    });
}

// A method of (x, y, flag).
template <class Action> int withCellFlag(lua_State* L, const char* bindingName, Action action) {
    return method(L, bindingName, [&](Call& call, tileSceneManager* manager) {
        if (call.count() != 3)
            return call.wrongCount(3);
        int xy[2];
        bool flag = false;
        // x and y come from indexes 2 and 3 and the flag from index 4. The || short-circuits, so a
        // bad x leaves the flag unread and the action is never called.
        if (!toInts(call.state(), 2, xy) || !luaval_to_boolean(call.state(), 4, &flag))
            return call.invalidArguments();
        action(*manager, xy[0], xy[1], flag);
        return returnManager(call, manager);
    });
}

// A method of one rectangle {x, y, width, height}.
template <class Action> int withRect(lua_State* L, const char* bindingName, Action action) {
    return method(L, bindingName, [&](Call& call, tileSceneManager* manager) {
        if (call.count() != 1)
            return call.wrongCount(1);
        cocos2d::Rect rect;
        // A failed conversion returns before the action, so the manager never sees a
        // default-constructed rectangle.
        if (!luaval_to_rect(call.state(), 2, &rect))
            return call.invalidArguments();
        action(*manager, rect);
        return returnManager(call, manager);
    });
}

// A method of one point {x, y}.
template <class Action> int withPoint(lua_State* L, const char* bindingName, Action action) {
    return method(L, bindingName, [&](Call& call, tileSceneManager* manager) {
        if (call.count() != 1)
            return call.wrongCount(1);
        cocos2d::Vec2 point;
        // Same as withRect: the point must convert, or the call ends with invalidArguments.
        if (!luaval_to_vec2(call.state(), 2, &point))
            return call.invalidArguments();
        action(*manager, point);
        return returnManager(call, manager);
    });
}

// A method of count strings.
template <int Count, class Action>
int withStrings(lua_State* L, const char* bindingName, Action action) {
    return method(L, bindingName, [&](Call& call, tileSceneManager* manager) {
        if (call.count() != Count)
            return call.wrongCount(Count);
        // The strings are read from indexes 2 to Count+1. The first value that is not a string
        // ends the call; for example, LoadMap called with (a, b, {}) fails at index 4 and LoadMap
        // never runs.
        std::string values[Count];
        for (int i = 0; i < Count; ++i) {
            if (!luaval_to_std_string(call.state(), 2 + i, &values[i]))
                return call.invalidArguments();
        }
        action(*manager, values);
        return returnManager(call, manager);
    });
}

// Whether a name is out of date.
int expiredQuery(lua_State* L, const char* bindingName) {
    // Returns a boolean rather than the manager, so this call cannot be chained.
    // CheckMapDataExpired and CheckMiniExpired share it and differ only in the bindingName passed
    // on.
    return method(L, bindingName, [](Call& call, tileSceneManager* manager) {
        if (call.count() != 1)
            return call.wrongCount(1);
        std::string name;
        if (!luaval_to_std_string(call.state(), 2, &name))
            return call.invalidArguments();
        return call.returnBoolean(manager->IsExpired(name));
    });
}

// A callback setter: the argument is not tested for being a function.
template <class Setter> int callbackSetter(lua_State* L, const char* bindingName, Setter setter) {
    // toluafix_ref_function registers the value at index 2 and yields its handler id, or 0 when
    // the value is no function. The setter receives a LuaCallback wrapping that id, which the
    // manager may later call with string or int arguments.
    return method(L, bindingName, [&](Call& call, tileSceneManager* manager) {
        if (call.count() != 1)
            return call.wrongCount(1);
        (manager->*setter)(LuaCallback(toluafix_ref_function(call.state(), 2, 0)));
        return returnManager(call, manager);
    });
}

// A number giving the manager's value.
template <class Query> int numberQuery(lua_State* L, const char* bindingName, Query query) {
    // Query is a pointer to a manager member that takes no arguments. Its result is returned as a
    // Lua number in place of the manager.
    return method(L, bindingName, [&](Call& call, tileSceneManager* manager) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnNumber((manager->*query)());
    });
}

// ---- Set-up and life cycle

int lua_mmorpg_tile_scene_manager_tileSceneManager_Inst(lua_State* L) {
    // Static, so there is no self: it uses bind rather than method, and a wrong count is reported
    // through wrongStaticCount.
    return bind(L, kManager, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongStaticCount(0);
        // This is how scripts obtain the object that every other method needs as self.
        return call.returnObject(tileSceneManager::Inst(), kManager.luaName());
    });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_Init(lua_State* L) {
    return method(L, __func__, [](Call& call, tileSceneManager* manager) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // The success flag from Init is returned in place of the manager.
        return call.returnBoolean(manager->Init());
    });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_SetRootNode(lua_State* L) {
    return method(L, __func__, [L](Call& call, tileSceneManager* manager) {
        if (call.count() != 5)
            return call.wrongCount(5);
        // Zero-initialised, so each slot holds nullptr until its argument converts.
        cocos2d::Node* nodes[5] = {};
        // Arguments 2 to 6 must all convert to cc.Node. The first failure abandons the call before
        // SetRootNode, so the manager never receives a partial set.
        for (int i = 0; i < 5; ++i) {
            if (!luaval_to_object<cocos2d::Node>(L, 2 + i, "cc.Node", &nodes[i]))
                return call.invalidArguments();
        }
        // The nodes are passed in the same order as the Lua arguments.
        manager->SetRootNode(nodes[0], nodes[1], nodes[2], nodes[3], nodes[4]);
        return returnManager(call, manager);
    });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_SetCamera(lua_State* L) {
    return method(L, __func__, [L](Call& call, tileSceneManager* manager) {
        if (call.count() != 1)
            return call.wrongCount(1);
        cocos2d::Camera* camera = nullptr;
        // A value that does not convert to cc.Camera ends the call before SetCamera, so the
        // current camera is kept.
        if (!luaval_to_object<cocos2d::Camera>(L, 2, "cc.Camera", &camera))
            return call.invalidArguments();
        manager->SetCamera(camera);
        return returnManager(call, manager);
    });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_Cleanup(lua_State* L) {
    return plain(L, __func__, [](tileSceneManager& manager) { manager.Cleanup(); });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_UnloadAll(lua_State* L) {
    return plain(L, __func__, [](tileSceneManager& manager) { manager.UnloadAll(); });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_TestInfo(lua_State* L) {
    return plain(L, __func__, [](tileSceneManager& manager) { manager.TestInfo(); });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_UnloadDebugTile(lua_State* L) {
    // Only checks that no arguments were given and returns the manager; the lambda does nothing
    // with it.
    return plain(L, __func__, [](tileSceneManager&) {});
}

// ---- Loader settings

int lua_mmorpg_tile_scene_manager_tileSceneManager_SetLoadParam(lua_State* L) {
    return method(L, __func__, [L](Call& call, tileSceneManager* manager) {
        if (call.count() != 2)
            return call.wrongCount(2);
        unsigned atlases = 0;
        unsigned tiles = 0;
        // Both values must convert as unsigned 32-bit integers. They reach the loader only when
        // one exists; otherwise the call still returns the manager.
        if (!luaval_to_uint32(L, 2, &atlases) || !luaval_to_uint32(L, 3, &tiles))
            return call.invalidArguments();
        if (tileSceneLoader* loader = manager->GetLoader())
            loader->SetLoadParam(atlases, tiles);
        return returnManager(call, manager);
    });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_SetAtlasSplit(lua_State* L) {
    return method(L, __func__, [L](Call& call, tileSceneManager* manager) {
        if (call.count() != 3)
            return call.wrongCount(3);
        int layer = 0;
        unsigned library = 0;
        unsigned short split = 0;
        if (!luaval_to_int32(L, 2, &layer) || !luaval_to_uint32(L, 3, &library) ||
            !luaval_to_ushort(L, 4, &split))
            return call.invalidArguments();
        if (tileSceneLoader* loader = manager->GetLoader())
            loader->SetAtlasSplit(layer, static_cast<uint8_t>(library), split);
        return returnManager(call, manager);
    });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_Tick(lua_State* L) {
    return method(L, __func__, [L](Call& call, tileSceneManager* manager) {
        if (call.count() != 1)
            return call.wrongCount(1);
        double dt = 0;
        if (!luaval_to_number(L, 2, &dt))
            return call.invalidArguments();
        // With no loader, the call does nothing beyond returning the manager.
        if (tileSceneLoader* loader = manager->GetLoader())
            loader->Tick();
        return returnManager(call, manager);
    });
}

// ---- Maps and their files

int lua_mmorpg_tile_scene_manager_tileSceneManager_LoadMap(lua_State* L) {
    // The three strings go to LoadMap in argument order, s[0] first.
    return withStrings<3>(L, __func__, [](tileSceneManager& manager, std::string* s) {
        manager.LoadMap(s[0], s[1], s[2]);
    });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_LoadMapData(lua_State* L) {
    return withStrings<2>(L, __func__, [](tileSceneManager& manager, std::string* s) {
        manager.LoadMapData(s[0], s[1]);
    });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_LoadMiniTex(lua_State* L) {
    return withStrings<2>(L, __func__, [](tileSceneManager& manager, std::string* s) {
        manager.LoadMiniTex(s[0], s[1]);
    });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_LoadMapDataCompleted(lua_State* L) {
    return method(L, __func__, [L](Call& call, tileSceneManager* manager) {
        if (call.count() != 2)
            return call.wrongCount(2);
        std::string name;
        mapData2D* data = nullptr;
        // The value is read as a mapData2D under the type name "mapData2DTile", the same name
        // GetMapData2DPtr uses when it pushes map objects.
        if (!luaval_to_std_string(L, 2, &name) ||
            !luaval_to_object<mapData2D>(L, 3, "mapData2DTile", &data))
            return call.invalidArguments();
        // The static_cast does not check the dynamic type, so the object passed in must really be
        // a mapData2DTile.
        manager->LoadMapDataCompleted(name, static_cast<mapData2DTile*>(data));
        return returnManager(call, manager);
    });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_LoadMiniTexCompleted(lua_State* L) {
    return method(L, __func__, [L](Call& call, tileSceneManager* manager) {
        if (call.count() != 2)
            return call.wrongCount(2);
        std::string name;
        cocos2d::Sprite* sprite = nullptr;
        // Both the name and a cc.Sprite must convert before LoadMiniTexCompleted is called.
        if (!luaval_to_std_string(L, 2, &name) ||
            !luaval_to_object<cocos2d::Sprite>(L, 3, "cc.Sprite", &sprite))
            return call.invalidArguments();
        manager->LoadMiniTexCompleted(name, sprite);
        return returnManager(call, manager);
    });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_CheckMapDataExpired(lua_State* L) {
    return expiredQuery(L, __func__);
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_CheckMiniExpired(lua_State* L) {
    return expiredQuery(L, __func__);
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_UnloadMapData(lua_State* L) {
    // Going through loaderPlain means UnloadMapData is called only while the manager has a loader.
    // UnloadMiniTex below runs whenever the count is zero.
    return loaderPlain(
        L, __func__, [](tileSceneManager& manager, tileSceneLoader&) { manager.UnloadMapData(); });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_UnloadMiniTex(lua_State* L) {
    return plain(L, __func__, [](tileSceneManager& manager) { manager.UnloadMiniTex(); });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_GetMapData2DPtr(lua_State* L) {
    return method(L, __func__, [](Call& call, tileSceneManager* manager) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // Map objects reach Lua as mapData2D pointers, whatever their kind.
        return call.returnObject<mapData2D>(manager->GetMapData2DPtr(), "mapData2DTile");
    });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_GetMapWidthInPixel(lua_State* L) {
    // Width and height share numberQuery and differ only in the member pointer.
    return numberQuery(L, __func__, &tileSceneManager::GetMapWidthInPixel);
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_GetMapHeightInPixel(lua_State* L) {
    return numberQuery(L, __func__, &tileSceneManager::GetMapHeightInPixel);
}

// ---- View and tiles

int lua_mmorpg_tile_scene_manager_tileSceneManager_SetViewCenterOffset(lua_State* L) {
    return method(L, __func__, [L](Call& call, tileSceneManager* manager) {
        if (call.count() != 2)
            return call.wrongCount(2);
        float x = 0;
        float y = 0;
        // Both offsets are read as floats, from indexes 2 and 3.
        if (!luaval_to_number(L, 2, &x) || !luaval_to_number(L, 3, &y))
            return call.invalidArguments();
        manager->SetViewCenterOffset(x, y);
        return returnManager(call, manager);
    });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_followPlayer(lua_State* L) {
    // The position is a single {x, y} argument, not two numbers.
    return withPoint(L, __func__, [](tileSceneManager& manager, const cocos2d::Vec2& position) {
        manager.followPlayer(position);
    });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_calcScreenAreaRect(lua_State* L) {
    return withPoint(L, __func__, [](tileSceneManager& manager, const cocos2d::Vec2& position) {
        manager.calcScreenAreaRect(position);
    });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_calcScreenTiles(lua_State* L) {
    return plain(L, __func__, [](tileSceneManager& manager) { manager.calcScreenTiles(); });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_loadScreenTile(lua_State* L) {
    return plain(L, __func__, [](tileSceneManager& manager) { manager.loadScreenTile(); });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_reloadAllTile(lua_State* L) {
    return plain(L, __func__, [](tileSceneManager& manager) { manager.reloadAllTile(); });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_LoadTilesInRect(lua_State* L) {
    // LoadTilesInRect, LoadObjsInRect and UnloadObjsInRect each take one rectangle argument and
    // return the manager.
    return withRect(L, __func__, [](tileSceneManager& manager, const cocos2d::Rect& rect) {
        manager.LoadTilesInRect(rect);
    });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_LoadObjsInRect(lua_State* L) {
    return withRect(L, __func__, [](tileSceneManager& manager, const cocos2d::Rect& rect) {
        manager.LoadObjsInRect(rect);
    });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_UnloadObjsInRect(lua_State* L) {
    return withRect(L, __func__, [](tileSceneManager& manager, const cocos2d::Rect& rect) {
        manager.UnloadObjsInRect(rect);
    });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_LoadOneTile(lua_State* L) {
    // The three ints are forwarded unchanged; UnloadOneTile below takes the same three.
    return withInts<3>(L, __func__, [](tileSceneManager& manager, const int* v) {
        manager.LoadOneTile(v[0], v[1], v[2]);
    });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_UnloadOneTile(lua_State* L) {
    return withInts<3>(L, __func__, [](tileSceneManager& manager, const int* v) {
        manager.UnloadOneTile(v[0], v[1], v[2]);
    });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_UnloadOneTileByIdx(lua_State* L) {
    // Two ints from indexes 2 and 3.
    return withInts<2>(L, __func__, [](tileSceneManager& manager, const int* v) {
        manager.UnloadOneTileByIdx(v[0], v[1]);
    });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_UnloadAllTile(lua_State* L) {
    // One int from index 2.
    return withInts<1>(
        L, __func__, [](tileSceneManager& manager, const int* v) { manager.UnloadAllTile(v[0]); });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_GenTileIdx(lua_State* L) {
    // Static and free of self: it uses bind, and the result comes from the free function
    // GenTileIdx rather than from the manager. x and y are still read from indexes 2 and 3, the
    // same slots the methods read after self.
    return bind(L, kManager, __func__, [L](Call& call) {
        if (call.count() != 2)
            return call.wrongCount(2);
        int xy[2];
        if (!toInts(L, 2, xy))
            return call.invalidArguments();
        // The index is returned as a number, so this call cannot be chained.
        return call.returnNumber(GenTileIdx(xy[0], xy[1]));
    });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_SetIgnoreAnim(lua_State* L) {
    return method(L, __func__, [L](Call& call, tileSceneManager* manager) {
        if (call.count() != 2)
            return call.wrongCount(2);
        std::string name;
        bool ignore = false;
        // The name must be a string and the second value must convert as a boolean, or
        // SetIgnoreAnim is not called.
        if (!luaval_to_std_string(L, 2, &name) || !luaval_to_boolean(L, 3, &ignore))
            return call.invalidArguments();
        manager->SetIgnoreAnim(name, ignore);
        return returnManager(call, manager);
    });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_SetFrameAnimOffset(lua_State* L) {
    return method(L, __func__, [L](Call& call, tileSceneManager* manager) {
        if (call.count() != 4)
            return call.wrongCount(4);
        unsigned area = 0;
        unsigned short image = 0;
        float x = 0;
        float y = 0;
        if (!luaval_to_uint32(L, 2, &area) || !luaval_to_ushort(L, 3, &image) ||
            !luaval_to_number(L, 4, &x) || !luaval_to_number(L, 5, &y))
            return call.invalidArguments();
        // The cast keeps the low 8 bits of area, so 257 becomes 1; image keeps all 16 bits.
        manager->SetFrameAnimOffset(static_cast<uint8_t>(area), image, x, y);
        return returnManager(call, manager);
    });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_SetObjEnlargeY(lua_State* L) {
    return method(L, __func__, [L](Call& call, tileSceneManager* manager) {
        if (call.count() != 2)
            return call.wrongCount(2);
        std::string name;
        int value = 0;
        // The value is read as a signed 32-bit integer.
        if (!luaval_to_std_string(L, 2, &name) || !luaval_to_int32(L, 3, &value))
            return call.invalidArguments();
        manager->SetObjEnlargeY(name, value);
        return returnManager(call, manager);
    });
}

// ---- Doors and walkability

int lua_mmorpg_tile_scene_manager_tileSceneManager_canOpenDoor(lua_State* L) {
    return method(L, __func__, [L](Call& call, tileSceneManager* manager) {
        if (call.count() != 2)
            return call.wrongCount(2);
        int xy[2];
        if (!toInts(L, 2, xy))
            return call.invalidArguments();
        // Returns the boolean from canOpenDoor, so unlike openDoor this call does not return the
        // manager.
        return call.returnBoolean(manager->canOpenDoor(xy[0], xy[1]));
    });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_openDoor(lua_State* L) {
    // openDoor and closeDoor each take x and y and return the manager.
    return withInts<2>(
        L, __func__, [](tileSceneManager& manager, const int* v) { manager.openDoor(v[0], v[1]); });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_closeDoor(lua_State* L) {
    return withInts<2>(L, __func__, [](tileSceneManager& manager, const int* v) {
        manager.closeDoor(v[0], v[1]);
    });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_changeGateState(lua_State* L) {
    // changeGateState and MarkCanWalk share withCellFlag; each receives the flag unchanged.
    return withCellFlag(L, __func__, [](tileSceneManager& manager, int x, int y, bool open) {
        manager.changeGateState(x, y, open);
    });
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_MarkCanWalk(lua_State* L) {
    return withCellFlag(L, __func__, [](tileSceneManager& manager, int x, int y, bool walkable) {
        manager.MarkCanWalk(x, y, walkable);
    });
}

// ---- Script callbacks

int lua_mmorpg_tile_scene_manager_tileSceneManager_SetLoadMapDataCallback(lua_State* L) {
    // Each of the four setters stores a LuaCallback around the script function's handler id.
    // Passing a non-function stores id 0, and later runs of that callback do nothing.
    return callbackSetter(L, __func__, &tileSceneManager::SetLoadMapDataCallback);
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_SetLoadMiniCallback(lua_State* L) {
    return callbackSetter(L, __func__, &tileSceneManager::SetLoadMiniCallback);
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_SetOnOpenDoorFunc(lua_State* L) {
    return callbackSetter(L, __func__, &tileSceneManager::SetOnOpenDoorFunc);
}

int lua_mmorpg_tile_scene_manager_tileSceneManager_SetOnCloseDoorFunc(lua_State* L) {
    return callbackSetter(L, __func__, &tileSceneManager::SetOnCloseDoorFunc);
}

} // namespace

int lua_register_mmorpg_tile_scene_manager_tileSceneManager(lua_State* L) {
    // Each entry pairs a Lua name with its binding. Only Inst and GenTileIdx are marked
    // MethodKind::Static; they are the two bindings built with bind instead of method, so they
    // take no self.
    registerClass<tileSceneManager>(
        L, kManager, "",
        {{"LoadMiniTex", lua_mmorpg_tile_scene_manager_tileSceneManager_LoadMiniTex},
         {"UnloadMapData", lua_mmorpg_tile_scene_manager_tileSceneManager_UnloadMapData},
         {"SetFrameAnimOffset", lua_mmorpg_tile_scene_manager_tileSceneManager_SetFrameAnimOffset},
         {"changeGateState", lua_mmorpg_tile_scene_manager_tileSceneManager_changeGateState},
         {"LoadObjsInRect", lua_mmorpg_tile_scene_manager_tileSceneManager_LoadObjsInRect},
         {"LoadMapData", lua_mmorpg_tile_scene_manager_tileSceneManager_LoadMapData},
         {"Init", lua_mmorpg_tile_scene_manager_tileSceneManager_Init},
         {"openDoor", lua_mmorpg_tile_scene_manager_tileSceneManager_openDoor},
         {"UnloadOneTile", lua_mmorpg_tile_scene_manager_tileSceneManager_UnloadOneTile},
         {"Cleanup", lua_mmorpg_tile_scene_manager_tileSceneManager_Cleanup},
         {"SetIgnoreAnim", lua_mmorpg_tile_scene_manager_tileSceneManager_SetIgnoreAnim},
         {"UnloadDebugTile", lua_mmorpg_tile_scene_manager_tileSceneManager_UnloadDebugTile},
         {"LoadMapDataCompleted",
          lua_mmorpg_tile_scene_manager_tileSceneManager_LoadMapDataCompleted},
         {"calcScreenTiles", lua_mmorpg_tile_scene_manager_tileSceneManager_calcScreenTiles},
         {"UnloadAll", lua_mmorpg_tile_scene_manager_tileSceneManager_UnloadAll},
         {"SetOnCloseDoorFunc", lua_mmorpg_tile_scene_manager_tileSceneManager_SetOnCloseDoorFunc},
         {"MarkCanWalk", lua_mmorpg_tile_scene_manager_tileSceneManager_MarkCanWalk},
         {"UnloadObjsInRect", lua_mmorpg_tile_scene_manager_tileSceneManager_UnloadObjsInRect},
         {"CheckMiniExpired", lua_mmorpg_tile_scene_manager_tileSceneManager_CheckMiniExpired},
         {"LoadMap", lua_mmorpg_tile_scene_manager_tileSceneManager_LoadMap},
         {"reloadAllTile", lua_mmorpg_tile_scene_manager_tileSceneManager_reloadAllTile},
         {"SetLoadMapDataCallback",
          lua_mmorpg_tile_scene_manager_tileSceneManager_SetLoadMapDataCallback},
         {"SetViewCenterOffset",
          lua_mmorpg_tile_scene_manager_tileSceneManager_SetViewCenterOffset},
         {"CheckMapDataExpired",
          lua_mmorpg_tile_scene_manager_tileSceneManager_CheckMapDataExpired},
         {"LoadMiniTexCompleted",
          lua_mmorpg_tile_scene_manager_tileSceneManager_LoadMiniTexCompleted},
         {"GetMapWidthInPixel", lua_mmorpg_tile_scene_manager_tileSceneManager_GetMapWidthInPixel},
         {"SetCamera", lua_mmorpg_tile_scene_manager_tileSceneManager_SetCamera},
         {"TestInfo", lua_mmorpg_tile_scene_manager_tileSceneManager_TestInfo},
         {"SetObjEnlargeY", lua_mmorpg_tile_scene_manager_tileSceneManager_SetObjEnlargeY},
         {"UnloadOneTileByIdx", lua_mmorpg_tile_scene_manager_tileSceneManager_UnloadOneTileByIdx},
         {"SetOnOpenDoorFunc", lua_mmorpg_tile_scene_manager_tileSceneManager_SetOnOpenDoorFunc},
         {"GetMapHeightInPixel",
          lua_mmorpg_tile_scene_manager_tileSceneManager_GetMapHeightInPixel},
         {"SetLoadParam", lua_mmorpg_tile_scene_manager_tileSceneManager_SetLoadParam},
         {"followPlayer", lua_mmorpg_tile_scene_manager_tileSceneManager_followPlayer},
         {"canOpenDoor", lua_mmorpg_tile_scene_manager_tileSceneManager_canOpenDoor},
         {"UnloadMiniTex", lua_mmorpg_tile_scene_manager_tileSceneManager_UnloadMiniTex},
         {"loadScreenTile", lua_mmorpg_tile_scene_manager_tileSceneManager_loadScreenTile},
         {"SetLoadMiniCallback",
          lua_mmorpg_tile_scene_manager_tileSceneManager_SetLoadMiniCallback},
         {"Tick", lua_mmorpg_tile_scene_manager_tileSceneManager_Tick},
         {"LoadOneTile", lua_mmorpg_tile_scene_manager_tileSceneManager_LoadOneTile},
         {"calcScreenAreaRect", lua_mmorpg_tile_scene_manager_tileSceneManager_calcScreenAreaRect},
         {"UnloadAllTile", lua_mmorpg_tile_scene_manager_tileSceneManager_UnloadAllTile},
         {"closeDoor", lua_mmorpg_tile_scene_manager_tileSceneManager_closeDoor},
         {"LoadTilesInRect", lua_mmorpg_tile_scene_manager_tileSceneManager_LoadTilesInRect},
         {"GenTileIdx", lua_mmorpg_tile_scene_manager_tileSceneManager_GenTileIdx,
          MethodKind::Static},
         {"SetRootNode", lua_mmorpg_tile_scene_manager_tileSceneManager_SetRootNode},
         {"SetAtlasSplit", lua_mmorpg_tile_scene_manager_tileSceneManager_SetAtlasSplit},
         {"GetMapData2DPtr", lua_mmorpg_tile_scene_manager_tileSceneManager_GetMapData2DPtr},
         {"Inst", lua_mmorpg_tile_scene_manager_tileSceneManager_Inst, MethodKind::Static}});
    return 1;
}
