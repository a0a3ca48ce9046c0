#pragma once

#include "CCGeometry.h"
#include "CCRef.h"
#include "tolua_fix.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

// Binding type maps shared by every binding: a native type's run-time name to its Lua type
// name, and a class name to its Lua type name (used by tolua.cast).
extern std::unordered_map<std::string, std::string> g_luaType;
extern std::unordered_map<std::string, std::string> g_typeCast;

// A Lua number as luaval_to_int32 reads it: fraction cut off, wrapped to 32 bits; NaN and
// magnitudes beyond 2^63 give 0.
int32_t number_to_int32(lua_Number value);

// Argument conversions: false, converting nothing, when the value has the wrong type.
bool luaval_to_int32(lua_State* L, int lo, int* outValue, const char* funcName = "");
bool luaval_to_uint32(lua_State* L, int lo, unsigned int* outValue, const char* funcName = "");
bool luaval_to_ushort(lua_State* L, int lo, unsigned short* outValue, const char* funcName = "");
// Keeps only the number's low 8 bits.
bool luaval_to_uint16(lua_State* L, int lo, uint16_t* outValue, const char* funcName = "");
bool luaval_to_ssize(lua_State* L, int lo, ssize_t* outValue, const char* funcName = "");
bool luaval_to_number(lua_State* L, int lo, double* outValue, const char* funcName = "");
bool luaval_to_number(lua_State* L, int lo, float* outValue, const char* funcName = "");
bool luaval_to_boolean(lua_State* L, int lo, bool* outValue, const char* funcName = "");
bool luaval_to_std_string(lua_State* L, int lo, std::string* outValue, const char* funcName = "");
bool luaval_to_size(lua_State* L, int lo, cocos2d::Size* outValue, const char* funcName = "");
bool luaval_to_vec2(lua_State* L, int lo, cocos2d::Vec2* outValue, const char* funcName = "");
bool luaval_to_rect(lua_State* L, int lo, cocos2d::Rect* outValue, const char* funcName = "");
bool luaval_to_color3b(lua_State* L, int lo, cocos2d::Color3B* outValue, const char* funcName = "");
bool luaval_to_color4b(lua_State* L, int lo, cocos2d::Color4B* outValue, const char* funcName = "");
// Channels 0..1; a missing a counts as 1.
bool luaval_to_color4f(lua_State* L, int lo, cocos2d::Color4F* outValue, const char* funcName = "");
bool luaval_is_usertype(lua_State* L, int lo, const char* type, int def);

// nil, or a userdata of the named Lua type or one derived from it.
template <class T>
bool luaval_to_object(lua_State* L, int lo, const char* type, T** ret, const char* funcName = "") {
    (void)funcName;
    if (L == nullptr || lua_gettop(L) < lo || !luaval_is_usertype(L, lo, type, 0))
        return false;
    *ret = static_cast<T*>(tolua_tousertype(L, lo, nullptr));
    return true;
}

// The same, but the handle of an object that is gone (cut off from it) does not convert.
template <class T> bool luaval_to_live_object(lua_State* L, int lo, const char* type, T** ret) {
    return luaval_to_object(L, lo, type, ret) && (*ret != nullptr || lua_isnil(L, lo));
}

void size_to_luaval(lua_State* L, const cocos2d::Size& size);
void vec2_to_luaval(lua_State* L, const cocos2d::Vec2& vec2);
void rect_to_luaval(lua_State* L, const cocos2d::Rect& rect);
void color3b_to_luaval(lua_State* L, const cocos2d::Color3B& color);

// The Lua type registered for the object's run-time type, else the fallback; null for null.
template <class T> const char* getLuaTypeName(T* ret, const char* type) {
    if (ret == nullptr)
        return nullptr;
    auto found = g_luaType.find(typeid(*ret).name());
    return found != g_luaType.end() ? found->second.c_str() : type;
}

// Pushes an object under its most derived Lua type, or nil.
template <class T> void object_to_luaval(lua_State* L, const char* type, T* ret) {
    if (ret == nullptr) {
        lua_pushnil(L);
        return;
    }
    if constexpr (std::is_base_of_v<cocos2d::Ref, T>) {
        cocos2d::Ref* object = ret;
        toluafix_pushusertype_ccobject(L, static_cast<int>(object->_ID), &object->_luaID,
                                       static_cast<void*>(object), type);
    } else {
        tolua_pushusertype(L, static_cast<void*>(ret), getLuaTypeName(ret, type));
    }
}
