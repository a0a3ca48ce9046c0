/*
 * Binds the UserData class to Lua. Each exported function passes a lambda to bind, and bind hands
 * it a Call that gives the argument count, the Lua state, the receiver and the reply helpers. The
 * ten typed setters and getters share two templates, each built from a conversion function and a
 * UserData member pointer. The pushValue overloads choose the Lua type of a getter's result. Every
 * function checks the argument count before it converts any argument. lua_register_UserData lists
 * the functions under their Lua names and marks three of them static.
 */
#include "lua_userdata.h"

#include "LuaBindingSupport.h"
#include "UserData.h"

#include <string>

using namespace luabinding;

namespace {

// One BoundClass serves every bind call and the registration. Its Lua name is the tag given to
// objects returned by the constructor.
const BoundClass kUserData = clientClass("userdata", "UserData");
const char kDefaultFileName[] = "UserData";

// Every argument conversion has this shape: state, stack index, output, and a last string that is
// passed empty here. It returns false when the value does not convert.
template <class Value> using Conversion = bool (*)(lua_State*, int, Value*, const char*);

// pushValue picks the Lua type of a getter's result by overload. A float result goes through the
// double overload by promotion, and an int becomes a Lua number.
void pushValue(lua_State* L, const std::string& value) {
    tolua_pushstring(L, value.c_str());
}
void pushValue(lua_State* L, bool value) {
    tolua_pushboolean(L, value);
}
void pushValue(lua_State* L, int value) {
    tolua_pushnumber(L, value);
}
void pushValue(lua_State* L, double value) {
    tolua_pushnumber(L, value);
}

// A setter: a key and a value, both converted, or the conversion error.
template <class Value, class Parameter>
Reply setForKey(Call& call, Conversion<Value> convert,
                void (UserData::*set)(const std::string&, Parameter)) {
    // The count leaves out the receiver at stack index 1, so the key is read from index 2 and the
    // value from index 3.
    if (call.count() != 2)
        return call.wrongCount(2);
    std::string key;
    Value value{};
    // The key converts first, then the value. If either fails, nothing is stored.
    if (!luaval_to_std_string(call.state(), 2, &key) || !convert(call.state(), 3, &value, ""))
        return call.invalidArguments();
    (call.object<UserData>()->*set)(key, value);
    return call.returnSelf();
}

// A getter: a key and an optional default. It has no conversion error: a key or default that
// does not convert gives the wrong-count error.
template <class Value, class Parameter, class Stored>
Reply getForKey(Call& call, Conversion<Value> convert,
                Stored (UserData::*get)(const std::string&, Parameter)) {
    const int count = call.count();
    std::string key;
    // Value-initialised, so a one-argument call passes 0, 0.0, false or an empty string as the
    // default. For example, getIntegerForKey("lives") with no default calls the member with 0.
    Value defaultValue{};
    if ((count != 1 && count != 2) || !luaval_to_std_string(call.state(), 2, &key) ||
        (count == 2 && !convert(call.state(), 3, &defaultValue, "")))
        return call.wrongCount(1);
    // The member's result is pushed as exactly one Lua value.
    pushValue(call.state(), (call.object<UserData>()->*get)(key, defaultValue));
    return call.returnValues(1);
}

int lua_mmorpg_userdata_UserData_constructor(lua_State* L) {
    return bind(L, kUserData, __func__, [L](Call& call) {
        // Zero arguments open the default file name and one argument names the file. The count
        // error still names 0, although 1 is allowed.
        const int count = call.count();
        if (count != 0 && count != 1)
            return call.wrongCount(0);
        std::string fileName = kDefaultFileName;
        if (count == 1 && !luaval_to_std_string(L, 2, &fileName))
            return call.invalidArguments();
        // autorelease hands the reference taken by new to the current pool, so the object is
        // released when that pool drains unless something retains it first.
        auto* data = new UserData(fileName);
        data->autorelease();
        return call.returnObject(data, kUserData.luaName());
    });
}

// Static, yet its count error takes the instance form.
int lua_mmorpg_userdata_UserData_setVersionPath(lua_State* L) {
    return bind(L, kUserData, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        std::string path;
        if (!luaval_to_std_string(L, 2, &path))
            return call.invalidArguments();
        // A static member: no receiver object is read.
        UserData::setVersionPath(path);
        return call.returnSelf();
    });
}

// Checks nothing and returns nothing.
int lua_mmorpg_userdata_UserData_Cleanup(lua_State* L) {
    return bind(L, kUserData, __func__, [](Call& call) {
        UserData::Cleanup();
        return call.returnNothing();
    });
}

int lua_mmorpg_userdata_UserData_readFileDataToMap(lua_State* L) {
    return bind(L, kUserData, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        call.object<UserData>()->readFileDataToMap();
        return call.returnSelf();
    });
}

int lua_mmorpg_userdata_UserData_writeMapDataToFile(lua_State* L) {
    return bind(L, kUserData, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        call.object<UserData>()->writeMapDataToFile();
        return call.returnSelf();
    });
}

int lua_mmorpg_userdata_UserData_setStringForKey(lua_State* L) {
    return bind(L, kUserData, __func__, [](Call& call) {
        return setForKey<std::string>(call, luaval_to_std_string, &UserData::setStringForKey);
    });
}

int lua_mmorpg_userdata_UserData_setIntegerForKey(lua_State* L) {
    return bind(L, kUserData, __func__, [](Call& call) {
        // Integers go through the 32-bit conversion. Floats and doubles both go through
        // luaval_to_number, in the overload for their own type.
        return setForKey<int>(call, luaval_to_int32, &UserData::setIntegerForKey);
    });
}

int lua_mmorpg_userdata_UserData_setFloatForKey(lua_State* L) {
    return bind(L, kUserData, __func__, [](Call& call) {
        return setForKey<float>(call, luaval_to_number, &UserData::setFloatForKey);
    });
}

int lua_mmorpg_userdata_UserData_setDoubleForKey(lua_State* L) {
    return bind(L, kUserData, __func__, [](Call& call) {
        return setForKey<double>(call, luaval_to_number, &UserData::setDoubleForKey);
    });
}

int lua_mmorpg_userdata_UserData_setBoolForKey(lua_State* L) {
    return bind(L, kUserData, __func__, [](Call& call) {
        return setForKey<bool>(call, luaval_to_boolean, &UserData::setBoolForKey);
    });
}

int lua_mmorpg_userdata_UserData_getStringForKey(lua_State* L) {
    return bind(L, kUserData, __func__, [](Call& call) {
        return getForKey<std::string>(call, luaval_to_std_string, &UserData::getStringForKey);
    });
}

int lua_mmorpg_userdata_UserData_getIntegerForKey(lua_State* L) {
    return bind(L, kUserData, __func__, [](Call& call) {
        return getForKey<int>(call, luaval_to_int32, &UserData::getIntegerForKey);
    });
}

int lua_mmorpg_userdata_UserData_getFloatForKey(lua_State* L) {
    return bind(L, kUserData, __func__, [](Call& call) {
        return getForKey<float>(call, luaval_to_number, &UserData::getFloatForKey);
    });
}

int lua_mmorpg_userdata_UserData_getDoubleForKey(lua_State* L) {
    return bind(L, kUserData, __func__, [](Call& call) {
        return getForKey<double>(call, luaval_to_number, &UserData::getDoubleForKey);
    });
}

int lua_mmorpg_userdata_UserData_getBoolForKey(lua_State* L) {
    return bind(L, kUserData, __func__, [](Call& call) {
        return getForKey<bool>(call, luaval_to_boolean, &UserData::getBoolForKey);
    });
}

} // namespace

int lua_register_UserData(lua_State* L) {
    // cc.Ref is the base. new, setVersionPath and Cleanup are static, and every other entry needs
    // a UserData receiver.
    registerClass<UserData>(
        L, kUserData, "cc.Ref",
        {{"new", lua_mmorpg_userdata_UserData_constructor, MethodKind::Static},
         {"setVersionPath", lua_mmorpg_userdata_UserData_setVersionPath, MethodKind::Static},
         {"Cleanup", lua_mmorpg_userdata_UserData_Cleanup, MethodKind::Static},
         {"readFileDataToMap", lua_mmorpg_userdata_UserData_readFileDataToMap},
         {"writeMapDataToFile", lua_mmorpg_userdata_UserData_writeMapDataToFile},
         {"setStringForKey", lua_mmorpg_userdata_UserData_setStringForKey},
         {"setIntegerForKey", lua_mmorpg_userdata_UserData_setIntegerForKey},
         {"setFloatForKey", lua_mmorpg_userdata_UserData_setFloatForKey},
         {"setDoubleForKey", lua_mmorpg_userdata_UserData_setDoubleForKey},
         {"setBoolForKey", lua_mmorpg_userdata_UserData_setBoolForKey},
         {"getStringForKey", lua_mmorpg_userdata_UserData_getStringForKey},
         {"getIntegerForKey", lua_mmorpg_userdata_UserData_getIntegerForKey},
         {"getFloatForKey", lua_mmorpg_userdata_UserData_getFloatForKey},
         {"getDoubleForKey", lua_mmorpg_userdata_UserData_getDoubleForKey},
         {"getBoolForKey", lua_mmorpg_userdata_UserData_getBoolForKey}});
    return 1;
}
