#include "tolua_fix.h"

#include "CCRef.h"
#include "LuaBasicConversions.h"

namespace {
int s_functionRefId = 0;

void pushRegistryTable(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

void newRegistryTable(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

bool metatableExists(lua_State* L, const char* type) {
    luaL_getmetatable(L, type);
    const bool exists = lua_istable(L, -1);
    lua_pop(L, 1);
    return exists;
}

// Pushes the weak userdata box that tolua++ keeps for the userdata's class.
void pushUbox(lua_State* L, int udIndex) {
    if (lua_getmetatable(L, udIndex)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (lua_istable(L, -1))
            return;
        lua_pop(L, 1);
    }
    pushRegistryTable(L, "tolua_ubox");
}
} // namespace

void toluafix_open(lua_State* L) {
    newRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
    newRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
    newRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    newRegistryTable(L, TOLUA_VALUE_ROOT);
}

int toluafix_pushusertype_ccobject(lua_State* L, int refid, int* p_refid, void* ptr,
                                   const char* type) {
    if (ptr == nullptr || p_refid == nullptr) {
        lua_pushnil(L);
        return -1;
    }
    auto* object = static_cast<cocos2d::Ref*>(ptr);
    const char* luaType = getLuaTypeName(object, type);
    if (!metatableExists(L, luaType)) {
        // tolua++ pushes nothing for a type it does not know; keep the stack balanced.
        if (!metatableExists(L, type)) {
            lua_pushnil(L);
            return -1;
        }
        luaType = type;
    }
    if (*p_refid == 0)
        *p_refid = refid;

    // Track the object in this state, whichever state saw it first.
    pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
    lua_pushinteger(L, *p_refid);
    lua_rawget(L, -2);
    const bool tracked = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!tracked) {
        lua_pushinteger(L, *p_refid);
        lua_pushlightuserdata(L, ptr);
        lua_rawset(L, -3);
        pushRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
        lua_pushinteger(L, *p_refid);
        lua_pushstring(L, luaType);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);

    tolua_pushusertype(L, ptr, luaType);
    // Keep the userdata (and its peer table) alive while the object lives.
    pushRegistryTable(L, TOLUA_VALUE_ROOT);
    lua_pushlightuserdata(L, ptr);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return 0;
}

int toluafix_remove_ccobject_by_refid(lua_State* L, int refid) {
    if (refid == 0)
        return -1;
    const int top = lua_gettop(L);
    pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    void* ptr = lua_touserdata(L, -1);
    lua_pop(L, 1);
    if (ptr == nullptr) {
        lua_settop(L, top);
        return -2;
    }
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    pushRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);

    // The userdata: from the root table, else from the box of its class.
    pushRegistryTable(L, TOLUA_VALUE_ROOT);
    const int root = lua_gettop(L);
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, root);
    if (lua_isuserdata(L, -1)) {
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
    pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_pushinteger(L, refid);
    lua_pushvalue(L, lo);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return refid;
}

void toluafix_get_function_by_refid(lua_State* L, int refid) {
    pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void toluafix_remove_function_by_refid(lua_State* L, int refid) {
    pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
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
