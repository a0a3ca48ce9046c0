/*
 * Exposes the gameEnviroment object to Lua. Inst fetches the object, and every other function
 * reads or writes one value on it. The string, size and resolution-policy pairs share two
 * templates, setValue and getValue, which take the converter and the member function as
 * parameters, so each of those bindings is one line. A setter checks for exactly one argument and
 * converts it, and only then calls the member. A getter checks for none and pushes the member's
 * result through the pushValue overload that the result's type selects. SetNetClient and
 * GetNetClient are written out because their value is a userdata of another bound class.
 */
#include "lua_gameEnviroment.h"

#include "LuaBindingSupport.h"
#include "gameEnviroment.h"

#include <string>

using namespace luabinding;

// Registered by the network module; only pointers to it pass through here.
class netClient;

namespace {

// Its Lua name is also the type that Inst pushes under, and its binding-name prefix is
// lua_mmorpg_gameEnviroment_gameEnviroment_.
const BoundClass kEnviroment = clientClass("gameEnviroment", "gameEnviroment");

// This is the shape of the luaval_to_* converters used here: state, stack index, output pointer
// and a trailing string. setValue must be handed a converter whose output type is exactly its
// Value.
template <class Value> using Conversion = bool (*)(lua_State*, int, Value*, const char*);

// getValue picks among these overloads by the getter's return type, so a Size result goes through
// size_to_luaval and an integer result through tolua_pushnumber.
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
Reply setValue(Call& call, Conversion<Value> convert, void (gameEnviroment::*set)(Parameter)) {
    // Value is named at each call site, while Parameter is deduced from the member pointer.
    // Exactly one argument is accepted, read from stack index 2.
    if (call.count() != 1)
        return call.wrongCount(1);
    // Value-initialised, so an int starts at 0 and a Size at its default before the converter
    // fills it.
    Value value{};
    // If the conversion fails the member is never called, so the stored setting keeps its old
    // value. The empty string goes as the converter's last argument.
    if (!convert(call.state(), 2, &value, ""))
        return call.invalidArguments();
    (call.object<gameEnviroment>()->*set)(value);
    return call.returnSelf();
}

// Only const member functions fit this template, and they must take exactly zero arguments.
template <class Stored> Reply getValue(Call& call, Stored (gameEnviroment::*get)() const) {
    if (call.count() != 0)
        return call.wrongCount(0);
    // The value is pushed first, so that returnValues(1) reports one result already on the stack.
    pushValue(call.state(), (call.object<gameEnviroment>()->*get)());
    return call.returnValues(1);
}

int lua_mmorpg_gameEnviroment_gameEnviroment_Inst(lua_State* L) {
    return bind(L, kEnviroment, __func__, [](Call& call) {
        // Inst is registered as static, so a wrong count is reported through wrongStaticCount
        // instead of wrongCount.
        if (call.count() != 0)
            return call.wrongStaticCount(0);
        // Pushes whatever gameEnviroment::Inst() returns under this class's Lua name. The instance
        // functions below are then called on that userdata.
        return call.returnObject(gameEnviroment::Inst(), kEnviroment.luaName());
    });
}

int lua_mmorpg_gameEnviroment_gameEnviroment_SetVersionPHPUrl(lua_State* L) {
    return bind(L, kEnviroment, __func__, [](Call& call) {
        // Accepts only what luaval_to_std_string can convert. Any other value gives the
        // invalid-arguments error and leaves the URL unchanged.
        return setValue<std::string>(call, luaval_to_std_string, &gameEnviroment::SetVersionPHPUrl);
    });
}

int lua_mmorpg_gameEnviroment_gameEnviroment_GetVersionPHPUrl(lua_State* L) {
    return bind(L, kEnviroment, __func__,
                [](Call& call) { return getValue(call, &gameEnviroment::GetVersionPHPUrl); });
}

int lua_mmorpg_gameEnviroment_gameEnviroment_SetBulletinPHPUrl(lua_State* L) {
    return bind(L, kEnviroment, __func__, [](Call& call) {
        return setValue<std::string>(call, luaval_to_std_string,
                                     &gameEnviroment::SetBulletinPHPUrl);
    });
}

int lua_mmorpg_gameEnviroment_gameEnviroment_GetBulletinPHPUrl(lua_State* L) {
    return bind(L, kEnviroment, __func__,
                [](Call& call) { return getValue(call, &gameEnviroment::GetBulletinPHPUrl); });
}

int lua_mmorpg_gameEnviroment_gameEnviroment_SetPackageVer(lua_State* L) {
    return bind(L, kEnviroment, __func__, [](Call& call) {
        // The package version is stored as converted text, and GetPackageVer hands it back through
        // the text overload of pushValue.
        return setValue<std::string>(call, luaval_to_std_string, &gameEnviroment::SetPackageVer);
    });
}

int lua_mmorpg_gameEnviroment_gameEnviroment_GetPackageVer(lua_State* L) {
    return bind(L, kEnviroment, __func__,
                [](Call& call) { return getValue(call, &gameEnviroment::GetPackageVer); });
}

int lua_mmorpg_gameEnviroment_gameEnviroment_SetDownloadRootURL(lua_State* L) {
    return bind(L, kEnviroment, __func__, [](Call& call) {
        return setValue<std::string>(call, luaval_to_std_string,
                                     &gameEnviroment::SetDownloadRootURL);
    });
}

int lua_mmorpg_gameEnviroment_gameEnviroment_GetDownloadRootURL(lua_State* L) {
    return bind(L, kEnviroment, __func__,
                [](Call& call) { return getValue(call, &gameEnviroment::GetDownloadRootURL); });
}

int lua_mmorpg_gameEnviroment_gameEnviroment_SetLoginPHPUrl(lua_State* L) {
    return bind(L, kEnviroment, __func__, [](Call& call) {
        return setValue<std::string>(call, luaval_to_std_string, &gameEnviroment::SetLoginPHPUrl);
    });
}

int lua_mmorpg_gameEnviroment_gameEnviroment_GetLoginPHPUrl(lua_State* L) {
    return bind(L, kEnviroment, __func__,
                [](Call& call) { return getValue(call, &gameEnviroment::GetLoginPHPUrl); });
}

int lua_mmorpg_gameEnviroment_gameEnviroment_SetLoginAccount(lua_State* L) {
    return bind(L, kEnviroment, __func__, [](Call& call) {
        return setValue<std::string>(call, luaval_to_std_string, &gameEnviroment::SetLoginAccount);
    });
}

int lua_mmorpg_gameEnviroment_gameEnviroment_GetLoginAccount(lua_State* L) {
    return bind(L, kEnviroment, __func__,
                [](Call& call) { return getValue(call, &gameEnviroment::GetLoginAccount); });
}

int lua_mmorpg_gameEnviroment_gameEnviroment_SetLoginServer(lua_State* L) {
    return bind(L, kEnviroment, __func__, [](Call& call) {
        return setValue<std::string>(call, luaval_to_std_string, &gameEnviroment::SetLoginServer);
    });
}

int lua_mmorpg_gameEnviroment_gameEnviroment_GetLoginServer(lua_State* L) {
    return bind(L, kEnviroment, __func__,
                [](Call& call) { return getValue(call, &gameEnviroment::GetLoginServer); });
}

int lua_mmorpg_gameEnviroment_gameEnviroment_SetMainDesignSize(lua_State* L) {
    return bind(L, kEnviroment, __func__, [](Call& call) {
        // The argument is read by luaval_to_size into a cocos2d::Size before SetMainDesignSize
        // sees it. A value that does not convert stores nothing.
        return setValue<cocos2d::Size>(call, luaval_to_size, &gameEnviroment::SetMainDesignSize);
    });
}

int lua_mmorpg_gameEnviroment_gameEnviroment_GetMainDesignSize(lua_State* L) {
    return bind(L, kEnviroment, __func__,
                [](Call& call) { return getValue(call, &gameEnviroment::GetMainDesignSize); });
}

int lua_mmorpg_gameEnviroment_gameEnviroment_SetNormalDesignSize(lua_State* L) {
    return bind(L, kEnviroment, __func__, [](Call& call) {
        // This is the same path as the main design size, but it goes to the normal pair of
        // settings, which are kept apart from the main ones.
        return setValue<cocos2d::Size>(call, luaval_to_size, &gameEnviroment::SetNormalDesignSize);
    });
}

int lua_mmorpg_gameEnviroment_gameEnviroment_GetNormalDesignSize(lua_State* L) {
    return bind(L, kEnviroment, __func__,
                [](Call& call) { return getValue(call, &gameEnviroment::GetNormalDesignSize); });
}

int lua_mmorpg_gameEnviroment_gameEnviroment_SetMainResolutionPolicy(lua_State* L) {
    return bind(L, kEnviroment, __func__, [](Call& call) {
        // The policy is read as an int through luaval_to_int32. The setter then receives it as
        // whatever parameter type its signature declares.
        return setValue<int>(call, luaval_to_int32, &gameEnviroment::SetMainResolutionPolicy);
    });
}

int lua_mmorpg_gameEnviroment_gameEnviroment_GetMainResolutionPolicy(lua_State* L) {
    // The pushValue overload is chosen by GetMainResolutionPolicy's return type, not by the int
    // used when setting.
    return bind(L, kEnviroment, __func__, [](Call& call) {
        return getValue(call, &gameEnviroment::GetMainResolutionPolicy);
    });
}

int lua_mmorpg_gameEnviroment_gameEnviroment_SetNormalResolutionPolicy(lua_State* L) {
    return bind(L, kEnviroment, __func__, [](Call& call) {
        return setValue<int>(call, luaval_to_int32, &gameEnviroment::SetNormalResolutionPolicy);
    });
}

int lua_mmorpg_gameEnviroment_gameEnviroment_GetNormalResolutionPolicy(lua_State* L) {
    return bind(L, kEnviroment, __func__, [](Call& call) {
        return getValue(call, &gameEnviroment::GetNormalResolutionPolicy);
    });
}

int lua_mmorpg_gameEnviroment_gameEnviroment_SetNetClient(lua_State* L) {
    return bind(L, kEnviroment, __func__, [L](Call& call) {
        // Written by hand because the argument is a userdata of the netClient class, which none of
        // the converters above cover.
        if (call.count() != 1)
            return call.wrongCount(1);
        // Starts null. If the conversion fails, the function returns before SetNetClient, so the
        // stored client stays as it was.
        netClient* client = nullptr;
        // The type name netClient is what the value at index 2 is matched against before client is
        // filled.
        if (!luaval_to_object<netClient>(L, 2, "netClient", &client))
            return call.invalidArguments();
        call.object<gameEnviroment>()->SetNetClient(client);
        return call.returnSelf();
    });
}

int lua_mmorpg_gameEnviroment_gameEnviroment_GetNetClient(lua_State* L) {
    return bind(L, kEnviroment, __func__, [L](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // Lua does not own it; netClient has no Lua subclass, so its own type is the most derived.
        netClient* client = call.object<gameEnviroment>()->GetNetClient();
        // A null client is pushed as nil, not as a userdata around a null pointer.
        if (client != nullptr)
            tolua_pushusertype(L, client, "netClient");
        else
            lua_pushnil(L);
        return call.returnValues(1);
    });
}

} // namespace

int lua_register_gameEnviroment(lua_State* L) {
    // Inst is the only static entry, and every other name is an instance function called on the
    // object Inst returns.
    registerClass<gameEnviroment>(
        L, kEnviroment, "",
        {{"Inst", lua_mmorpg_gameEnviroment_gameEnviroment_Inst, MethodKind::Static},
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
