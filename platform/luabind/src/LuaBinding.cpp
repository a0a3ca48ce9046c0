#include "LuaBinding.h"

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

void addMethods(lua_State* L, const char* luaName, std::initializer_list<luaL_Reg> methods) {
    luaL_getmetatable(L, luaName);
    if (lua_istable(L, -1)) {
        for (const luaL_Reg& method : methods)
            tolua_function(L, method.name, method.func);
    }
    lua_pop(L, 1);
}

} // namespace luabinding
