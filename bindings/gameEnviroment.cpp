#include "lua_gameEnviroment.h"

#include "LuaBindingSupport.h"
#include "gameEnviroment.h"

#include <string>

using namespace luabinding;

// Registered by the network module; only pointers to it pass through here.
class netClient;

namespace {

template <class Value> using Conversion = bool (*)(lua_State*, int, Value*, const char*);

void pushValue(lua_State* L, const char* text) {
    tolua_pushstring(L, text);
}
void pushValue(lua_State* L, const cocos2d::Size& size) {
    size_to_luaval(L, size);
}
void pushValue(lua_State* L, int32_t number) {
    tolua_pushnumber(L, number);
}

// A setter: one argument, converted, or the conversion error and nothing stored.
template <class Value, class Parameter>
Result setValue(lua_State* L, const char* luaName, const char* bindingName,
                Conversion<Value> convert, void (gameEnviroment::*set)(Parameter)) {
    if (argumentCount(L) != 1)
        return Result::wrongCount(luaName, argumentCount(L), 1);
    Value value{};
    if (!convert(L, 2, &value, ""))
        return Result::invalidArguments(bindingName);
    (self<gameEnviroment>(L)->*set)(value);
    return Result::self();
}

template <class Stored>
Result getValue(lua_State* L, const char* luaName, Stored (gameEnviroment::*get)() const) {
    if (argumentCount(L) != 0)
        return Result::wrongCount(luaName, argumentCount(L), 0);
    pushValue(L, (self<gameEnviroment>(L)->*get)());
    return Result::values(1);
}

// The binding pair of one field: Set<Field> converts its argument as Value, Get<Field> pushes.
#define FIELD_ACCESSORS(Field, Value, convert)                                                     \
    int lua_mmorpg_gameEnviroment_gameEnviroment_Set##Field(lua_State* L) {                        \
        return run(L, [L] {                                                                        \
            return setValue<Value>(L, "gameEnviroment:Set" #Field,                                 \
                                   "lua_mmorpg_gameEnviroment_gameEnviroment_Set" #Field, convert, \
                                   &gameEnviroment::Set##Field);                                   \
        });                                                                                        \
    }                                                                                              \
    int lua_mmorpg_gameEnviroment_gameEnviroment_Get##Field(lua_State* L) {                        \
        return run(L, [L] {                                                                        \
            return getValue(L, "gameEnviroment:Get" #Field, &gameEnviroment::Get##Field);          \
        });                                                                                        \
    }

FIELD_ACCESSORS(VersionPHPUrl, std::string, luaval_to_std_string)
FIELD_ACCESSORS(BulletinPHPUrl, std::string, luaval_to_std_string)
FIELD_ACCESSORS(PackageVer, std::string, luaval_to_std_string)
FIELD_ACCESSORS(DownloadRootURL, std::string, luaval_to_std_string)
FIELD_ACCESSORS(LoginPHPUrl, std::string, luaval_to_std_string)
FIELD_ACCESSORS(LoginAccount, std::string, luaval_to_std_string)
FIELD_ACCESSORS(LoginServer, std::string, luaval_to_std_string)
FIELD_ACCESSORS(MainDesignSize, cocos2d::Size, luaval_to_size)
FIELD_ACCESSORS(NormalDesignSize, cocos2d::Size, luaval_to_size)
FIELD_ACCESSORS(MainResolutionPolicy, int, luaval_to_int32)
FIELD_ACCESSORS(NormalResolutionPolicy, int, luaval_to_int32)

#undef FIELD_ACCESSORS

int lua_mmorpg_gameEnviroment_gameEnviroment_Inst(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 0)
            return Result::wrongCountStatic("gameEnviroment:Inst", argumentCount(L), 0);
        pushObject(L, gameEnviroment::Inst(), "gameEnviroment");
        return Result::values(1);
    });
}

int lua_mmorpg_gameEnviroment_gameEnviroment_SetNetClient(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 1)
            return Result::wrongCount("gameEnviroment:SetNetClient", argumentCount(L), 1);
        netClient* client = nullptr;
        if (!luaval_to_object<netClient>(L, 2, "netClient", &client))
            return Result::invalidArguments(
                "lua_mmorpg_gameEnviroment_gameEnviroment_SetNetClient");
        self<gameEnviroment>(L)->SetNetClient(client);
        return Result::self();
    });
}

int lua_mmorpg_gameEnviroment_gameEnviroment_GetNetClient(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 0)
            return Result::wrongCount("gameEnviroment:GetNetClient", argumentCount(L), 0);
        // Lua does not own it; netClient has no Lua subclass, so its own type is the most derived.
        netClient* client = self<gameEnviroment>(L)->GetNetClient();
        if (client != nullptr)
            tolua_pushusertype(L, client, "netClient");
        else
            lua_pushnil(L);
        return Result::values(1);
    });
}

} // namespace

int lua_register_gameEnviroment(lua_State* L) {
    registerClass<gameEnviroment>(
        L, "gameEnviroment", "",
        {{"Inst", lua_mmorpg_gameEnviroment_gameEnviroment_Inst},
         {"SetVersionPHPUrl", lua_mmorpg_gameEnviroment_gameEnviroment_SetVersionPHPUrl},
         {"SetBulletinPHPUrl", lua_mmorpg_gameEnviroment_gameEnviroment_SetBulletinPHPUrl},
         {"SetPackageVer", lua_mmorpg_gameEnviroment_gameEnviroment_SetPackageVer},
         {"SetDownloadRootURL", lua_mmorpg_gameEnviroment_gameEnviroment_SetDownloadRootURL},
         {"SetLoginPHPUrl", lua_mmorpg_gameEnviroment_gameEnviroment_SetLoginPHPUrl},
         {"SetLoginAccount", lua_mmorpg_gameEnviroment_gameEnviroment_SetLoginAccount},
         {"SetLoginServer", lua_mmorpg_gameEnviroment_gameEnviroment_SetLoginServer},
         {"GetVersionPHPUrl", lua_mmorpg_gameEnviroment_gameEnviroment_GetVersionPHPUrl},
         {"GetBulletinPHPUrl", lua_mmorpg_gameEnviroment_gameEnviroment_GetBulletinPHPUrl},
         {"GetPackageVer", lua_mmorpg_gameEnviroment_gameEnviroment_GetPackageVer},
         {"GetDownloadRootURL", lua_mmorpg_gameEnviroment_gameEnviroment_GetDownloadRootURL},
         {"GetLoginPHPUrl", lua_mmorpg_gameEnviroment_gameEnviroment_GetLoginPHPUrl},
         {"GetLoginAccount", lua_mmorpg_gameEnviroment_gameEnviroment_GetLoginAccount},
         {"GetLoginServer", lua_mmorpg_gameEnviroment_gameEnviroment_GetLoginServer},
         {"SetMainDesignSize", lua_mmorpg_gameEnviroment_gameEnviroment_SetMainDesignSize},
         {"SetNormalDesignSize", lua_mmorpg_gameEnviroment_gameEnviroment_SetNormalDesignSize},
         {"GetMainDesignSize", lua_mmorpg_gameEnviroment_gameEnviroment_GetMainDesignSize},
         {"GetNormalDesignSize", lua_mmorpg_gameEnviroment_gameEnviroment_GetNormalDesignSize},
         {"SetMainResolutionPolicy",
          lua_mmorpg_gameEnviroment_gameEnviroment_SetMainResolutionPolicy},
         {"SetNormalResolutionPolicy",
          lua_mmorpg_gameEnviroment_gameEnviroment_SetNormalResolutionPolicy},
         {"GetMainResolutionPolicy",
          lua_mmorpg_gameEnviroment_gameEnviroment_GetMainResolutionPolicy},
         {"GetNormalResolutionPolicy",
          lua_mmorpg_gameEnviroment_gameEnviroment_GetNormalResolutionPolicy},
         {"SetNetClient", lua_mmorpg_gameEnviroment_gameEnviroment_SetNetClient},
         {"GetNetClient", lua_mmorpg_gameEnviroment_gameEnviroment_GetNetClient}});
    return 1;
}
