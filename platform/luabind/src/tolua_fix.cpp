#include "tolua_fix.h"

#include "CCRef.h"
#include "LuaBasicConversions.h"

namespace {
int s_functionRefId = 0;

// The registry tables are reached by the address of a static rather than by name: a hot path
// (every engine object pushed, every handler called) then hashes no string.
char s_functionsKey; // handler id -> function
char s_rootKey;      // object address -> its userdata, kept alive while the object lives
char s_uboxNameKey;  // the string "tolua_ubox"

void pushRegistryValue(lua_State* L, const void* key) {
    lua_pushlightuserdata(L, const_cast<void*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
}

void newRegistryTable(lua_State* L, const char* key, const char* name) {
    lua_newtable(L);
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_setfield(L, LUA_REGISTRYINDEX, name);
}

// Pushes the weak box in which tolua++ keeps the userdata of the class whose metatable is at the
// absolute index mt: the class's own, else the common one.
void pushUboxOf(lua_State* L, int mt) {
    pushRegistryValue(L, &s_uboxNameKey);
    lua_rawget(L, mt);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    pushRegistryValue(L, &s_uboxNameKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// Pushes the box of the userdata at the absolute index ud.
void pushUbox(lua_State* L, int ud) {
    if (lua_getmetatable(L, ud)) {
        pushUboxOf(L, lua_gettop(L));
        lua_remove(L, -2);
        return;
    }
    pushRegistryValue(L, &s_uboxNameKey);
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

// The same through the slot's tables of this state: {metatable, box}, found by name the first
// time and kept in the registry under the slot's address.
bool pushUserType(lua_State* L, void* ptr, const toluafix_typeslot& slot) {
    const int top = lua_gettop(L);
    pushRegistryValue(L, &slot);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        luaL_getmetatable(L, slot.luaType);
        if (!lua_istable(L, -1)) {
            lua_settop(L, top);
            return false;
        }
        lua_createtable(L, 2, 0);
        lua_pushvalue(L, top + 1);
        lua_rawseti(L, -2, 1);
        pushUboxOf(L, top + 1);
        lua_rawseti(L, -2, 2);
        lua_pushlightuserdata(L, const_cast<toluafix_typeslot*>(&slot));
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
        lua_replace(L, top + 1);
    }
    lua_rawgeti(L, top + 1, 1);
    lua_rawgeti(L, top + 1, 2);
    lua_remove(L, top + 1);
    pushBoxedUserType(L, ptr, slot.luaType, top);
    return true;
}

// The engine object's part of a push: it keeps the id of its first push, so that its destruction
// reaches every state, and its userdata (and peer table) stay alive while it lives.
void keepCcobject(lua_State* L, int refid, int* p_refid, void* ptr) {
    if (*p_refid == 0)
        *p_refid = refid;
    pushRegistryValue(L, &s_rootKey);
    lua_pushlightuserdata(L, ptr);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}
} // namespace

void toluafix_open(lua_State* L) {
    newRegistryTable(L, &s_functionsKey, TOLUA_REFID_FUNCTION_MAPPING);
    newRegistryTable(L, &s_rootKey, TOLUA_VALUE_ROOT);
    lua_pushlightuserdata(L, &s_uboxNameKey);
    lua_pushliteral(L, "tolua_ubox");
    lua_rawset(L, LUA_REGISTRYINDEX);
}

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

int toluafix_remove_ccobject(lua_State* L, void* ptr) {
    const int top = lua_gettop(L);
    pushRegistryValue(L, &s_rootKey);
    const int root = lua_gettop(L);
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, root);
    if (!lua_isuserdata(L, -1)) {
        lua_settop(L, top);
        return -2;
    }
    const int ud = lua_gettop(L);
    *static_cast<void**>(lua_touserdata(L, ud)) = nullptr;
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    lua_setfenv(L, ud);
    pushUbox(L, ud);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, ptr);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, root);
    lua_settop(L, top);
    return 0;
}

int toluafix_ref_function(lua_State* L, int lo, int def) {
    (void)def;
    if (!lua_isfunction(L, lo))
        return 0;
    if (lo < 0)
        lo = lua_gettop(L) + lo + 1;
    const int refid = ++s_functionRefId;
    pushRegistryValue(L, &s_functionsKey);
    lua_pushinteger(L, refid);
    lua_pushvalue(L, lo);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return refid;
}

void toluafix_get_function_by_refid(lua_State* L, int refid) {
    pushRegistryValue(L, &s_functionsKey);
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void toluafix_remove_function_by_refid(lua_State* L, int refid) {
    pushRegistryValue(L, &s_functionsKey);
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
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
