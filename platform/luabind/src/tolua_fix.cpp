#include "tolua_fix.h"

#include "CCRef.h"
#include "LuaBasicConversions.h"

namespace {
int s_functionRefId = 0;
int s_cacheSlots = 0;

// What every handler call and every engine object pushed needs sits at the registry's first
// integer keys, which toluafix_open fills in a fresh state: they live in the registry's array
// part and are read without hashing.
enum RegistrySlot : int {
    kFunctions = 1, // handler id -> function
    kRoot,          // object address -> its userdata, kept alive while the object lives
    kUboxName,      // the string "tolua_ubox"
    kCache,         // the values of toluafix_newcacheslots
};

void pushRegistrySlot(lua_State* L, RegistrySlot slot) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, slot);
}

// A new table in the slot and under its name.
void newRegistryTable(lua_State* L, RegistrySlot slot, const char* name) {
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_rawseti(L, LUA_REGISTRYINDEX, slot);
    lua_setfield(L, LUA_REGISTRYINDEX, name);
}

// Pushes the weak box in which tolua++ keeps the userdata of the class whose metatable is at the
// absolute index mt: the class's own, else the common one.
void pushUboxOf(lua_State* L, int mt) {
    pushRegistrySlot(L, kUboxName);
    lua_rawget(L, mt);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    pushRegistrySlot(L, kUboxName);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// Pushes the box of the userdata at the absolute index ud.
void pushUbox(lua_State* L, int ud) {
    if (lua_getmetatable(L, ud)) {
        pushUboxOf(L, lua_gettop(L));
        lua_remove(L, -2);
        return;
    }
    pushRegistrySlot(L, kUboxName);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// With the metatable of luaType at top + 1 and its box at top + 2, leaves the userdata of ptr in
// their place as tolua_pushusertype does, with fewer lookups by name: a new userdata is made here
// the way tolua++ makes one (in the box of its class, with no peer), one that has the class's
// metatable already is pushed as it is, and only one of another class is left to tolua++, which
// decides which metatable it keeps.
void pushBoxedUserType(lua_State* L, void* ptr, const char* luaType, int top) {
    const int mt = top + 1;
    const int box = top + 2;
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, box);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        *static_cast<void**>(lua_newuserdata(L, sizeof(void*))) = ptr;
        lua_pushlightuserdata(L, ptr);
        lua_pushvalue(L, -2);
        lua_rawset(L, box);
        lua_pushvalue(L, mt);
        lua_setmetatable(L, -2);
        lua_pushvalue(L, LUA_REGISTRYINDEX);
        lua_setfenv(L, -2);
    } else if (!lua_getmetatable(L, -1) || !lua_rawequal(L, -1, mt)) {
        lua_settop(L, top);
        tolua_pushusertype(L, ptr, luaType);
        return;
    } else {
        lua_pop(L, 1);
    }
    lua_replace(L, mt);
    lua_settop(L, mt);
}

// False, with nothing pushed, when luaType has no metatable.
bool pushUserType(lua_State* L, void* ptr, const char* luaType) {
    const int top = lua_gettop(L);
    luaL_getmetatable(L, luaType);
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return false;
    }
    pushUboxOf(L, top + 1);
    pushBoxedUserType(L, ptr, luaType, top);
    return true;
}

// The same through the slot's cached metatable and box, found by name the first time.
bool pushUserType(lua_State* L, void* ptr, const toluafix_typeslot& slot) {
    const int top = lua_gettop(L);
    const int cache = top + 1;
    pushRegistrySlot(L, kCache);
    lua_rawgeti(L, cache, slot.metatableSlot());
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        luaL_getmetatable(L, slot.luaType());
        if (!lua_istable(L, -1)) {
            lua_settop(L, top);
            return false;
        }
        lua_pushvalue(L, -1);
        lua_rawseti(L, cache, slot.metatableSlot());
        pushUboxOf(L, cache + 1);
        lua_rawseti(L, cache, slot.boxSlot());
    }
    lua_rawgeti(L, cache, slot.boxSlot());
    lua_remove(L, cache);
    pushBoxedUserType(L, ptr, slot.luaType(), top);
    return true;
}

// The engine object's part of a push: it keeps the id of its first push, so that its destruction
// reaches every state, and its userdata (and peer table) stay alive while it lives.
void keepCcobject(lua_State* L, int refid, int* p_refid, void* ptr) {
    if (*p_refid == 0)
        *p_refid = refid;
    pushRegistrySlot(L, kRoot);
    lua_pushlightuserdata(L, ptr);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}
} // namespace

void toluafix_open(lua_State* L) {
    // Its slots are the registry's first integer keys: nothing may have taken a reference yet.
    if (lua_objlen(L, LUA_REGISTRYINDEX) != 0)
        luaL_error(L, "toluafix_open needs a state whose registry holds no references");
    newRegistryTable(L, kFunctions, TOLUA_REFID_FUNCTION_MAPPING);
    newRegistryTable(L, kRoot, TOLUA_VALUE_ROOT);
    lua_pushliteral(L, "tolua_ubox");
    lua_rawseti(L, LUA_REGISTRYINDEX, kUboxName);
    // Room for every slot handed out so far, so that they all sit in the array part.
    lua_createtable(L, s_cacheSlots, 0);
    lua_rawseti(L, LUA_REGISTRYINDEX, kCache);
}

int toluafix_newcacheslots(int count) {
    const int first = s_cacheSlots + 1;
    s_cacheSlots += count;
    return first;
}

void toluafix_pushcache(lua_State* L) {
    pushRegistrySlot(L, kCache);
}

toluafix_typeslot::toluafix_typeslot(const char* luaType)
    : _luaType(luaType), _firstSlot(toluafix_newcacheslots(2)) {}

int toluafix_pushusertype_ccobject(lua_State* L, int refid, int* p_refid, void* ptr,
                                   const char* type) {
    if (ptr == nullptr || p_refid == nullptr) {
        lua_pushnil(L);
        return -1;
    }
    // A type without a metatable gives way to the fallback type, and that one to nil.
    if (!pushUserType(L, ptr, getLuaTypeName(static_cast<cocos2d::Ref*>(ptr), type)) &&
        !pushUserType(L, ptr, type)) {
        lua_pushnil(L);
        return -1;
    }
    keepCcobject(L, refid, p_refid, ptr);
    return 0;
}

int toluafix_pushusertype_ccobject(lua_State* L, int refid, int* p_refid, void* ptr,
                                   const toluafix_typeslot& slot) {
    if (ptr == nullptr || p_refid == nullptr || !pushUserType(L, ptr, slot)) {
        lua_pushnil(L);
        return -1;
    }
    keepCcobject(L, refid, p_refid, ptr);
    return 0;
}

void toluafix_pushusertype(lua_State* L, void* ptr, const toluafix_typeslot& slot) {
    if (ptr == nullptr || !pushUserType(L, ptr, slot))
        lua_pushnil(L);
}

namespace {
// Cuts the userdata at the absolute index ud off from ptr: its handle holds null, its peer table
// goes, its box forgets ptr.
void cutOff(lua_State* L, int ud, void* ptr) {
    *static_cast<void**>(lua_touserdata(L, ud)) = nullptr;
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    lua_setfenv(L, ud);
    pushUbox(L, ud);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, ptr);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

// tolua++'s collector forgets ptr, so that it never destroys a later object at that address.
void forgetCollected(lua_State* L, void* ptr) {
    lua_pushliteral(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, ptr);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}
} // namespace

int toluafix_remove_ccobject(lua_State* L, void* ptr) {
    const int top = lua_gettop(L);
    pushRegistrySlot(L, kRoot);
    const int root = lua_gettop(L);
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, root);
    if (!lua_isuserdata(L, -1)) {
        lua_settop(L, top);
        return -2;
    }
    cutOff(L, lua_gettop(L), ptr);
    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, root);
    lua_settop(L, top);
    return 0;
}

int toluafix_remove_usertype(lua_State* L, void* ptr, const char* type) {
    const int top = lua_gettop(L);
    luaL_getmetatable(L, type);
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return -2;
    }
    pushUboxOf(L, top + 1);
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, -2);
    const bool seen = lua_isuserdata(L, -1) != 0;
    if (seen) {
        cutOff(L, lua_gettop(L), ptr);
        forgetCollected(L, ptr);
    }
    lua_settop(L, top);
    return seen ? 0 : -2;
}

int toluafix_ref_function(lua_State* L, int lo, int def) {
    (void)def;
    if (!lua_isfunction(L, lo))
        return 0;
    if (lo < 0)
        lo = lua_gettop(L) + lo + 1;
    const int refid = ++s_functionRefId;
    pushRegistrySlot(L, kFunctions);
    lua_pushvalue(L, lo);
    lua_rawseti(L, -2, refid);
    lua_pop(L, 1);
    return refid;
}

void toluafix_get_function_by_refid(lua_State* L, int refid) {
    pushRegistrySlot(L, kFunctions);
    lua_rawgeti(L, -1, refid);
    lua_remove(L, -2);
}

void toluafix_remove_function_by_refid(lua_State* L, int refid) {
    pushRegistrySlot(L, kFunctions);
    lua_pushnil(L);
    lua_rawseti(L, -2, refid);
    lua_pop(L, 1);
}

int toluafix_isfunction(lua_State* L, int lo, const char* type, int def, tolua_Error* err) {
    if (lua_gettop(L) >= abs(lo) && lua_isfunction(L, lo))
        return 1;
    err->index = lo;
    err->array = 0;
    err->type = type;
    (void)def;
    return 0;
}
