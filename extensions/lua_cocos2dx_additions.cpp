#include "lua_cocos2dx_additions.h"

#include "LuaBinding.h"
#include "LuaRegistrationHooks.h"
#include "cocos2d.h"
#include "lua_cocos2dx_additions_modules.h"

using namespace cocos2d;
using namespace luabinding;

namespace {

const BoundClass kRef("cc.Ref", "Ref", "lua_cocos2dx_Ref_");
const BoundClass kFileUtils("cc.FileUtils", "FileUtils", "lua_cocos2dx_FileUtils_");

// With arguments it does nothing. An object that the pool already releases as often as it is
// referenced is left alone: one more release would free it twice.
int lua_cocos2dx_Ref_autorelease(lua_State* L) {
    return bind(L, kRef, __func__, [](Call& call) {
        Ref* object = call.object<Ref>();
        if (call.count() != 0 || object == nullptr)
            return call.returnNothing();
        if (PoolManager::getInstance()->getCurrentPool()->count(object) >=
            object->getReferenceCount()) {
            log("cc.Ref:autorelease: the object is already autoreleased as often as it is "
                "referenced");
            return call.returnNothing();
        }
        object->autorelease();
        return call.returnNothing();
    });
}

// The file's bytes with their exact length, or nil.
int lua_cocos2dx_FileUtils_getDataFromFileEx(lua_State* L) {
    return bind(L, kFileUtils, __func__, [L](Call& call) {
        std::string name;
        if (call.count() != 1 || !luaval_to_std_string(L, 2, &name))
            return call.wrongCount(1, CountMessage::Plain);
        const Data data = call.object<FileUtils>()->getDataFromFileEx(name);
        if (data.isNull())
            lua_pushnil(L);
        else
            lua_pushlstring(L, reinterpret_cast<const char*>(data.getBytes()),
                            static_cast<size_t>(data.getSize()));
        return call.returnValues(1);
    });
}

} // namespace

int register_cocos2dx_additions(lua_State* L) {
    addMethods(L, kRef.luaName(), {{"autorelease", lua_cocos2dx_Ref_autorelease}});
    return 0;
}

int register_cocos2dx_manual_additions(lua_State* L) {
    addMethods(L, kFileUtils.luaName(),
               {{"getDataFromFileEx", lua_cocos2dx_FileUtils_getDataFromFileEx}});
    return 0;
}

void install_cocos2dx_lua_additions() {
    addLuaRegistration(LuaRegistrationHook::Cocos2dx, register_cocos2dx_additions);
    addLuaRegistration(LuaRegistrationHook::Cocos2dxManual, register_cocos2dx_manual_additions);
    addLuaRegistration(LuaRegistrationHook::Extension, register_assets_manager_ex_additions);
}
