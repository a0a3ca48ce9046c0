#include "lua_userdata.h"

#include "LuaBindingSupport.h"
#include "UserData.h"

#include <string>

using namespace luabinding;

namespace {

const char kDefaultFileName[] = "UserData";

template <class Value> using Conversion = bool (*)(lua_State*, int, Value*, const char*);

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
Result setForKey(lua_State* L, const char* luaName, const char* bindingName,
                 Conversion<Value> convert, void (UserData::*set)(const std::string&, Parameter)) {
    if (argumentCount(L) != 2)
        return Result::wrongCount(luaName, argumentCount(L), 2);
    std::string key;
    Value value{};
    if (!luaval_to_std_string(L, 2, &key) || !convert(L, 3, &value, ""))
        return Result::invalidArguments(bindingName);
    (self<UserData>(L)->*set)(key, value);
    return Result::self();
}

// A getter: a key and an optional default. It has no conversion error: a key or default that
// does not convert gives the wrong-count error.
template <class Value, class Parameter, class Stored>
Result getForKey(lua_State* L, const char* luaName, Conversion<Value> convert,
                 Stored (UserData::*get)(const std::string&, Parameter)) {
    const int count = argumentCount(L);
    std::string key;
    Value defaultValue{};
    if ((count != 1 && count != 2) || !luaval_to_std_string(L, 2, &key) ||
        (count == 2 && !convert(L, 3, &defaultValue, "")))
        return Result::wrongCount(luaName, count, 1);
    pushValue(L, (self<UserData>(L)->*get)(key, defaultValue));
    return Result::values(1);
}

int lua_mmorpg_userdata_UserData_constructor(lua_State* L) {
    return run(L, [L] {
        const int count = argumentCount(L);
        if (count != 0 && count != 1)
            return Result::wrongCount("UserData:UserData", count, 0);
        std::string fileName = kDefaultFileName;
        if (count == 1 && !luaval_to_std_string(L, 2, &fileName))
            return Result::invalidArguments("lua_mmorpg_userdata_UserData_constructor");
        auto* data = new UserData(fileName);
        data->autorelease();
        pushObject(L, data, "UserData");
        return Result::values(1);
    });
}

int lua_mmorpg_userdata_UserData_setVersionPath(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 1)
            return Result::wrongCount("UserData:setVersionPath", argumentCount(L), 1);
        std::string path;
        if (!luaval_to_std_string(L, 2, &path))
            return Result::invalidArguments("lua_mmorpg_userdata_UserData_setVersionPath");
        UserData::setVersionPath(path);
        return Result::self();
    });
}

int lua_mmorpg_userdata_UserData_Cleanup(lua_State*) {
    UserData::Cleanup();
    return 0;
}

int lua_mmorpg_userdata_UserData_readFileDataToMap(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 0)
            return Result::wrongCount("UserData:readFileDataToMap", argumentCount(L), 0);
        self<UserData>(L)->readFileDataToMap();
        return Result::self();
    });
}

int lua_mmorpg_userdata_UserData_writeMapDataToFile(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 0)
            return Result::wrongCount("UserData:writeMapDataToFile", argumentCount(L), 0);
        self<UserData>(L)->writeMapDataToFile();
        return Result::self();
    });
}

int lua_mmorpg_userdata_UserData_setStringForKey(lua_State* L) {
    return run(L, [L] {
        return setForKey<std::string>(L, "UserData:setStringForKey",
                                      "lua_mmorpg_userdata_UserData_setStringForKey",
                                      luaval_to_std_string, &UserData::setStringForKey);
    });
}

int lua_mmorpg_userdata_UserData_setIntegerForKey(lua_State* L) {
    return run(L, [L] {
        return setForKey<int>(L, "UserData:setIntegerForKey",
                              "lua_mmorpg_userdata_UserData_setIntegerForKey", luaval_to_int32,
                              &UserData::setIntegerForKey);
    });
}

int lua_mmorpg_userdata_UserData_setFloatForKey(lua_State* L) {
    return run(L, [L] {
        return setForKey<float>(L, "UserData:setFloatForKey",
                                "lua_mmorpg_userdata_UserData_setFloatForKey", luaval_to_number,
                                &UserData::setFloatForKey);
    });
}

int lua_mmorpg_userdata_UserData_setDoubleForKey(lua_State* L) {
    return run(L, [L] {
        return setForKey<double>(L, "UserData:setDoubleForKey",
                                 "lua_mmorpg_userdata_UserData_setDoubleForKey", luaval_to_number,
                                 &UserData::setDoubleForKey);
    });
}

int lua_mmorpg_userdata_UserData_setBoolForKey(lua_State* L) {
    return run(L, [L] {
        return setForKey<bool>(L, "UserData:setBoolForKey",
                               "lua_mmorpg_userdata_UserData_setBoolForKey", luaval_to_boolean,
                               &UserData::setBoolForKey);
    });
}

int lua_mmorpg_userdata_UserData_getStringForKey(lua_State* L) {
    return run(L, [L] {
        return getForKey<std::string>(L, "UserData:getStringForKey", luaval_to_std_string,
                                      &UserData::getStringForKey);
    });
}

int lua_mmorpg_userdata_UserData_getIntegerForKey(lua_State* L) {
    return run(L, [L] {
        return getForKey<int>(L, "UserData:getIntegerForKey", luaval_to_int32,
                              &UserData::getIntegerForKey);
    });
}

int lua_mmorpg_userdata_UserData_getFloatForKey(lua_State* L) {
    return run(L, [L] {
        return getForKey<float>(L, "UserData:getFloatForKey", luaval_to_number,
                                &UserData::getFloatForKey);
    });
}

int lua_mmorpg_userdata_UserData_getDoubleForKey(lua_State* L) {
    return run(L, [L] {
        return getForKey<double>(L, "UserData:getDoubleForKey", luaval_to_number,
                                 &UserData::getDoubleForKey);
    });
}

int lua_mmorpg_userdata_UserData_getBoolForKey(lua_State* L) {
    return run(L, [L] {
        return getForKey<bool>(L, "UserData:getBoolForKey", luaval_to_boolean,
                               &UserData::getBoolForKey);
    });
}

} // namespace

int lua_register_UserData(lua_State* L) {
    registerClass<UserData>(
        L, "UserData", "cc.Ref",
        {{"new", lua_mmorpg_userdata_UserData_constructor},
         {"setVersionPath", lua_mmorpg_userdata_UserData_setVersionPath},
         {"Cleanup", lua_mmorpg_userdata_UserData_Cleanup},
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
