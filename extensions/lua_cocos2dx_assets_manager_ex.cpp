/*
 * Adds eight methods to the Lua class "cc.AssetsManagerEx": the static "new" and "create", which
 * build a manager, and six instance methods that forward to it. Each binding passes the shared
 * class descriptor and its own name to bind, checks the argument count, converts arguments from
 * stack index 2 on, calls the native manager, and returns self, a value or a new object.
 * Construction holds the constructor parameters for both builders, so their conversions and
 * defaults stay in one place. register_assets_manager_ex_additions attaches the eight functions to
 * the class by its Lua name.
 */
#include "lua_cocos2dx_additions_modules.h"

#include "LuaBinding.h"
#include "cocos-ext.h"

#include <cmath>

using namespace cocos2d;
using namespace cocos2d::extension;
using namespace luabinding;

namespace {

// The third argument is the prefix that every binding's __func__ in this file starts with.
const BoundClass kAssetsManagerEx("cc.AssetsManagerEx", "AssetsManagerEx",
                                  "lua_cocos2dx_extension_AssetsManagerEx_");

// The eight construction parameters; the defaults stand for those not given.
struct Construction {
    std::string manifestUrl;
    std::string storagePath;
    bool setSearchPaths = false;
    // tempManifestName is read only when there are four or more parameters, and tempSuffix only
    // when there are five or more; with three, the manager gets these two defaults.
    std::string tempManifestName = "project.manifest.temp";
    std::string tempSuffix = "_temp";
    std::string packageUrl;
    std::string remoteManifestUrl;
    std::string remoteVersionUrl;

    // Reads the first count parameters from index 2 on.
    bool read(lua_State* L, int count) {
        // One slot per parameter, in the order create takes them. The null slot marks the boolean,
        // which goes to setSearchPaths instead. With count 3, index 2 fills manifestUrl, index 3
        // fills storagePath and index 4 fills setSearchPaths.
        std::string* texts[] = {&manifestUrl,       &storagePath,     nullptr,
                                &tempManifestName,  &tempSuffix,      &packageUrl,
                                &remoteManifestUrl, &remoteVersionUrl};
        // Callers pass only 3, 4, 5 or 8, so i stays within the eight slots.
        for (int i = 0; i < count; ++i) {
            const bool ok = texts[i] != nullptr ? luaval_to_std_string(L, i + 2, texts[i])
                                                : luaval_to_boolean(L, i + 2, &setSearchPaths);
            // Stops at the first failed conversion; the caller then drops the whole Construction
            // and builds nothing.
            if (!ok)
                return false;
        }
        return true;
    }

    AssetsManagerEx* create() const {
        return AssetsManagerEx::create(manifestUrl, storagePath, setSearchPaths, tempManifestName,
                                       tempSuffix, packageUrl, remoteManifestUrl, remoteVersionUrl);
    }
};

int lua_cocos2dx_extension_AssetsManagerEx_constructor(lua_State* L) {
    return bind(L, kAssetsManagerEx, __func__, [L](Call& call) {
        // Unlike create, "new" takes exactly the three leading parameters.
        if (call.count() != 3)
            return call.wrongCount(3);
        Construction construction;
        if (!construction.read(L, 3))
            return call.invalidArguments();
        AssetsManagerEx* manager = construction.create();
        // Pushed directly as an engine object rather than through returnObject, as create does;
        // returnValues(1) then reports the one pushed value.
        toluafix_pushusertype_ccobject(L, static_cast<int>(manager->_ID), &manager->_luaID, manager,
                                       kAssetsManagerEx.luaName());
        return call.returnValues(1);
    });
}

int lua_cocos2dx_extension_AssetsManagerEx_create(lua_State* L) {
    return bind(L, kAssetsManagerEx, __func__, [L](Call& call) {
        const int count = call.count();
        // Allows three, four, five or all eight parameters, so a count of 6 or 7 is rejected. With
        // 5, both temp names are read and the three URLs stay empty.
        if (count != 3 && count != 4 && count != 5 && count != 8)
            return call.wrongStaticCount(3);
        Construction construction;
        if (!construction.read(L, count))
            return call.invalidArguments();
        return call.returnObject(construction.create(), kAssetsManagerEx.luaName());
    });
}

int lua_cocos2dx_extension_AssetsManagerEx_startUpdateManually(lua_State* L) {
    return bind(L, kAssetsManagerEx, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        call.object<AssetsManagerEx>()->startUpdateManually();
        return call.returnSelf();
    });
}

int lua_cocos2dx_extension_AssetsManagerEx_setManualUpdate(lua_State* L) {
    return bind(L, kAssetsManagerEx, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        int manual = 0;
        if (!luaval_to_int32(L, 2, &manual))
            return call.invalidArguments();
        // Any non-zero integer turns manual update on, so 2 acts like 1.
        call.object<AssetsManagerEx>()->setManualUpdate(manual != 0);
        return call.returnSelf();
    });
}

// The whole byte count: sizes past 2 GiB must not wrap.
int lua_cocos2dx_extension_AssetsManagerEx_getTotalDiffFileSize(lua_State* L) {
    return bind(L, kAssetsManagerEx, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // std::trunc drops any fractional part, so Lua always sees a whole number.
        return call.returnNumber(
            std::trunc(call.object<AssetsManagerEx>()->getTotalDiffFileSize()));
    });
}

int lua_cocos2dx_extension_AssetsManagerEx_setResourceVer(lua_State* L) {
    return bind(L, kAssetsManagerEx, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        std::string version;
        if (!luaval_to_std_string(L, 2, &version))
            return call.invalidArguments();
        // version lives until the end of the lambda, so the pointer stays valid throughout the
        // call.
        call.object<AssetsManagerEx>()->setResourceVer(version.c_str());
        return call.returnSelf();
    });
}

int lua_cocos2dx_extension_AssetsManagerEx_isInterrupted(lua_State* L) {
    return bind(L, kAssetsManagerEx, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnBoolean(call.object<AssetsManagerEx>()->isInterrupted());
    });
}

int lua_cocos2dx_extension_AssetsManagerEx_setInterruptFlag(lua_State* L) {
    return bind(L, kAssetsManagerEx, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        bool interrupted = false;
        if (!luaval_to_boolean(L, 2, &interrupted))
            return call.invalidArguments();
        call.object<AssetsManagerEx>()->setInterruptFlag(interrupted);
        return call.returnSelf();
    });
}

} // namespace

int register_assets_manager_ex_additions(lua_State* L) {
    // Adds the methods to the class found under its Lua name; the two builders are the entries
    // marked Static.
    addMethods(
        L, kAssetsManagerEx.luaName(),
        {{"new", lua_cocos2dx_extension_AssetsManagerEx_constructor, MethodKind::Static},
         {"create", lua_cocos2dx_extension_AssetsManagerEx_create, MethodKind::Static},
         {"startUpdateManually", lua_cocos2dx_extension_AssetsManagerEx_startUpdateManually},
         {"setManualUpdate", lua_cocos2dx_extension_AssetsManagerEx_setManualUpdate},
         {"getTotalDiffFileSize", lua_cocos2dx_extension_AssetsManagerEx_getTotalDiffFileSize},
         {"setResourceVer", lua_cocos2dx_extension_AssetsManagerEx_setResourceVer},
         {"isInterrupted", lua_cocos2dx_extension_AssetsManagerEx_isInterrupted},
         {"setInterruptFlag", lua_cocos2dx_extension_AssetsManagerEx_setInterruptFlag}});
    return 0;
}
