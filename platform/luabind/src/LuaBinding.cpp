#include "LuaBinding.h"

#include "CCLuaStack.h"

#include <cstring>
#include <utility>

namespace luabinding {

BoundClass::BoundClass(std::string luaName, std::string className, std::string bindingPrefix)
    : _luaName(std::move(luaName)), _className(std::move(className)),
      _bindingPrefix(std::move(bindingPrefix)) {}

const char* BoundClass::methodOf(const char* bindingName) const {
    if (std::strncmp(bindingName, _bindingPrefix.c_str(), _bindingPrefix.size()) != 0)
        return bindingName;
    return bindingName + _bindingPrefix.size();
}

namespace {

const char* countFormat(CountMessage message) {
    switch (message) {
    case CountMessage::Static:
        return "%s has wrong number of arguments: %d, was expecting %d\n ";
    case CountMessage::Plain:
        return "%s has wrong number of arguments: %d, was expecting %d\n";
    case CountMessage::Instance:
        break;
    }
    return "%s has wrong number of arguments: %d, was expecting %d \n";
}

// "<Lua name>:<method>", a constructor named after its class; left on the Lua stack, which
// owns it while the error is raised.
const char* pushLuaName(const Call& call) {
    const BoundClass& boundClass = call.boundClass();
    const char* method = boundClass.methodOf(call.bindingName());
    if (std::strcmp(method, "constructor") == 0)
        method = boundClass.className();
    return lua_pushfstring(call.state(), "%s:%s", boundClass.luaName(), method);
}

} // namespace

void Call::throwNoObject() {
    throw NoObject{};
}

int Reply::finish(const Call& call) const {
    lua_State* L = call.state();
    switch (_kind) {
    case Kind::Values:
        return _given;
    case Kind::Self:
        lua_settop(L, 1);
        return 1;
    case Kind::WrongCount: {
        const char* name = _text != nullptr ? _text : pushLuaName(call);
        return luaL_error(L, countFormat(_message), name, _given, _expected);
    }
    case Kind::InvalidArguments:
        tolua_error(L, lua_pushfstring(L, "invalid arguments in function '%s'", call.bindingName()),
                    nullptr);
        return 0;
    case Kind::NoObject:
        tolua_error(L, lua_pushfstring(L, "invalid 'cobj' in function '%s'", call.bindingName()),
                    nullptr);
        return 0;
    case Kind::Message:
        return luaL_error(L, "%s", _text);
    case Kind::TypeError: {
        tolua_Error failure = _typeError;
        tolua_error(L, _text, &failure);
        return 0;
    }
    }
    return 0;
}

namespace {

// True when a string key can never read as a number (strtod's leading blanks, signs, digits,
// points, "inf" and "nan" aside): tolua++ then looks it up in the metatables, not through ".geti".
bool isPlainName(const char* key) {
    const char first = key[0];
    const bool letter = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
    return (letter || first == '_') && first != 'i' && first != 'I' && first != 'n' && first != 'N';
}

// The __index event of a class: a method of the object's own class, on an object without a peer
// table, is what nearly every call looks up; it is found here with one rawget. Anything else
// goes to tolua++'s event (upvalue 1), which would have found the same.
int indexEvent(lua_State* L) {
    if (lua_type(L, 1) == LUA_TUSERDATA && lua_type(L, 2) == LUA_TSTRING &&
        isPlainName(lua_tostring(L, 2))) {
        lua_getfenv(L, 1);
        const bool noPeer = lua_rawequal(L, -1, LUA_REGISTRYINDEX) != 0;
        lua_pop(L, 1);
        if (noPeer && lua_getmetatable(L, 1)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (!lua_isnil(L, -1))
                return 1;
            lua_pop(L, 2);
        }
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// The __gc event of a class: the userdata of an object that the engine destroyed (its handle cut
// off) has nothing left to collect, and most collected userdata are such; tolua++'s event
// (upvalue 1) sees the others. A script that calls the event itself (Class.__gc()) may give no
// userdata at all, which tolua++'s event would read through.
int gcEvent(lua_State* L) {
    const auto* handle = static_cast<void* const*>(lua_touserdata(L, 1));
    if (handle == nullptr || *handle == nullptr)
        return 0;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 0);
    return 0;
}

// Puts event in front of the C function under name in the metatable at the top of the stack.
void putInFront(lua_State* L, const char* name, lua_CFunction event) {
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    if (lua_iscfunction(L, -1) && lua_tocfunction(L, -1) != event) {
        lua_pushcclosure(L, event, 1);
        lua_pushstring(L, name);
        lua_insert(L, -2);
        lua_rawset(L, -3);
    } else {
        lua_pop(L, 1);
    }
}

} // namespace

void speedUpEvents(lua_State* L, const char* luaName) {
    luaL_getmetatable(L, luaName);
    if (lua_istable(L, -1)) {
        putInFront(L, "__index", indexEvent);
        putInFront(L, "__gc", gcEvent);
    }
    lua_pop(L, 1);
}

namespace {

// Lists a static method of the usertype luaName in the registry's table of them.
void listStatic(lua_State* L, const char* luaName, const char* method) {
    lua_getfield(L, LUA_REGISTRYINDEX, kStaticMethods);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kStaticMethods);
    }
    lua_getfield(L, -1, luaName);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, luaName);
    }
    lua_pushboolean(L, 1);
    lua_setfield(L, -2, method);
    lua_pop(L, 2);
}

} // namespace

void putMethods(lua_State* L, const char* luaName, std::initializer_list<Method> methods) {
    for (const Method& method : methods) {
        tolua_function(L, method.name, method.func);
        if (method.kind == MethodKind::Static)
            listStatic(L, luaName, method.name);
    }
}

void addMethods(lua_State* L, const char* luaName, std::initializer_list<Method> methods) {
    luaL_getmetatable(L, luaName);
    if (lua_istable(L, -1))
        putMethods(L, luaName, methods);
    lua_pop(L, 1);
}

void cutOffFromLua(void* object, const char* luaType) {
    for (cocos2d::LuaStack* stack : cocos2d::LuaStack::getLiveStacks())
        toluafix_remove_usertype(stack->getLuaState(), object, luaType);
}

} // namespace luabinding
