#include "lua_cocos2dx_auto.hpp"

#include "LuaRegistrationHooks.h"
#include "cocos2d.h"
#include "engine_binding.h"
#include "lua_cocos2dx_actions.h"
#include "lua_cocos2dx_spriteframes.h"

using namespace cocos2d;
using namespace luabinding;
using engine_binding::engineClass;

namespace {

const BoundClass kRef = engineClass("Ref");
const BoundClass kNode = engineClass("Node");
const BoundClass kScene = engineClass("Scene");
const BoundClass kDirector = engineClass("Director");
const BoundClass kFileUtils = engineClass("FileUtils");

// ---- cc.Ref

int lua_cocos2dx_Ref_retain(lua_State* L) {
    return bind(L, kRef, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        call.object<Ref>()->retain();
        return call.returnSelf();
    });
}

int lua_cocos2dx_Ref_release(lua_State* L) {
    return bind(L, kRef, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        call.object<Ref>()->release();
        return call.returnNothing();
    });
}

int lua_cocos2dx_Ref_getReferenceCount(lua_State* L) {
    return bind(L, kRef, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnNumber(call.object<Ref>()->getReferenceCount());
    });
}

// ---- cc.Node

int lua_cocos2dx_Node_create(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongStaticCount(0);
        return call.returnObject(Node::create(), "cc.Node");
    });
}

int lua_cocos2dx_Node_addChild(lua_State* L) {
    return bind(L, kNode, __func__, [L](Call& call) {
        const int count = call.count();
        if (count < 1 || count > 3)
            return call.wrongCount(1);
        Node* child = nullptr;
        int localZOrder = 0;
        int tag = 0;
        if (!luaval_to_object<Node>(L, 2, "cc.Node", &child) || child == nullptr ||
            (count >= 2 && !luaval_to_int32(L, 3, &localZOrder)) ||
            (count == 3 && !luaval_to_int32(L, 4, &tag)))
            return call.invalidArguments();
        Node* node = call.object<Node>();
        if (count == 1)
            node->addChild(child);
        else if (count == 2)
            node->addChild(child, localZOrder);
        else
            node->addChild(child, localZOrder, tag);
        return call.returnSelf();
    });
}

int lua_cocos2dx_Node_removeFromParent(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        call.object<Node>()->removeFromParent();
        return call.returnSelf();
    });
}

int lua_cocos2dx_Node_removeAllChildren(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        call.object<Node>()->removeAllChildren();
        return call.returnSelf();
    });
}

int lua_cocos2dx_Node_setPosition(lua_State* L) {
    return bind(L, kNode, __func__, [L](Call& call) {
        const int count = call.count();
        if (count != 1 && count != 2)
            return call.wrongCount(1);
        Vec2 position;
        const bool converted =
            count == 1 ? luaval_to_vec2(L, 2, &position)
                       : luaval_to_number(L, 2, &position.x) && luaval_to_number(L, 3, &position.y);
        if (!converted)
            return call.invalidArguments();
        call.object<Node>()->setPosition(position);
        return call.returnSelf();
    });
}

int lua_cocos2dx_Node_getPosition(lua_State* L) {
    return bind(L, kNode, __func__, [L](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        const Vec2& position = call.object<Node>()->getPosition();
        tolua_pushnumber(L, position.x);
        tolua_pushnumber(L, position.y);
        return call.returnValues(2);
    });
}

int lua_cocos2dx_Node_setVisible(lua_State* L) {
    return bind(L, kNode, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        bool visible = false;
        if (!luaval_to_boolean(L, 2, &visible))
            return call.invalidArguments();
        call.object<Node>()->setVisible(visible);
        return call.returnSelf();
    });
}

int lua_cocos2dx_Node_setLocalZOrder(lua_State* L) {
    return bind(L, kNode, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        int order = 0;
        if (!luaval_to_int32(L, 2, &order))
            return call.invalidArguments();
        call.object<Node>()->setLocalZOrder(order);
        return call.returnSelf();
    });
}

int lua_cocos2dx_Node_setTag(lua_State* L) {
    return bind(L, kNode, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        int tag = 0;
        if (!luaval_to_int32(L, 2, &tag))
            return call.invalidArguments();
        call.object<Node>()->setTag(tag);
        return call.returnSelf();
    });
}

int lua_cocos2dx_Node_getTag(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnNumber(call.object<Node>()->getTag());
    });
}

int lua_cocos2dx_Node_getChildrenCount(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnNumber(call.object<Node>()->getChildrenCount());
    });
}

// ---- cc.Scene

int lua_cocos2dx_Scene_create(lua_State* L) {
    return bind(L, kScene, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongStaticCount(0);
        return call.returnObject(Scene::create(), "cc.Scene");
    });
}

// ---- cc.Director

int lua_cocos2dx_Director_getInstance(lua_State* L) {
    return bind(L, kDirector, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongStaticCount(0);
        return call.returnObject(Director::getInstance(), "cc.Director");
    });
}

int lua_cocos2dx_Director_getScheduler(lua_State* L) {
    return bind(L, kDirector, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnObject(call.object<Director>()->getScheduler(), "cc.Scheduler");
    });
}

int lua_cocos2dx_Director_getRunningScene(lua_State* L) {
    return bind(L, kDirector, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnObject(call.object<Director>()->getRunningScene(), "cc.Scene");
    });
}

// The one scene argument of a Director method, handed to op; the object itself is returned.
Reply withScene(Call& call, void (Director::*op)(Scene*)) {
    if (call.count() != 1)
        return call.wrongCount(1);
    Scene* scene = nullptr;
    if (!luaval_to_object<Scene>(call.state(), 2, "cc.Scene", &scene))
        return call.invalidArguments();
    (call.object<Director>()->*op)(scene);
    return call.returnSelf();
}

int lua_cocos2dx_Director_runWithScene(lua_State* L) {
    return bind(L, kDirector, __func__,
                [](Call& call) { return withScene(call, &Director::runWithScene); });
}

int lua_cocos2dx_Director_replaceScene(lua_State* L) {
    return bind(L, kDirector, __func__,
                [](Call& call) { return withScene(call, &Director::replaceScene); });
}

int lua_cocos2dx_Director_getWinSize(lua_State* L) {
    return bind(L, kDirector, __func__, [L](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        size_to_luaval(L, call.object<Director>()->getWinSize());
        return call.returnValues(1);
    });
}

int lua_cocos2dx_Director_getOpenGLView(lua_State* L) {
    return bind(L, kDirector, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnObject(call.object<Director>()->getOpenGLView(), "cc.GLView");
    });
}

// ---- cc.FileUtils

int lua_cocos2dx_FileUtils_getInstance(lua_State* L) {
    return bind(L, kFileUtils, __func__, [L](Call& call) {
        if (call.count() != 0)
            return call.wrongStaticCount(0);
        tolua_pushusertype(L, FileUtils::getInstance(), "cc.FileUtils");
        return call.returnValues(1);
    });
}

// A text result as a Lua string of its exact length.
Reply returnText(Call& call, const std::string& text) {
    lua_pushlstring(call.state(), text.data(), text.size());
    return call.returnValues(1);
}

// A FileUtils method of one file name; query pushes its result.
template <class Query> Reply withFileName(Call& call, Query query) {
    if (call.count() != 1)
        return call.wrongCount(1);
    if (!lua_isstring(call.state(), 2))
        return call.invalidArguments();
    return query(call.object<FileUtils>(), lua_tostring(call.state(), 2));
}

int lua_cocos2dx_FileUtils_isFileExist(lua_State* L) {
    return bind(L, kFileUtils, __func__, [](Call& call) {
        return withFileName(call, [&](FileUtils* files, const char* name) {
            return call.returnBoolean(files->isFileExist(name));
        });
    });
}

int lua_cocos2dx_FileUtils_getStringFromFile(lua_State* L) {
    return bind(L, kFileUtils, __func__, [](Call& call) {
        return withFileName(call, [&](FileUtils* files, const char* name) {
            return returnText(call, files->getStringFromFile(name));
        });
    });
}

int lua_cocos2dx_FileUtils_fullPathForFilename(lua_State* L) {
    return bind(L, kFileUtils, __func__, [](Call& call) {
        return withFileName(call, [&](FileUtils* files, const char* name) {
            return returnText(call, files->fullPathForFilename(name));
        });
    });
}

int lua_cocos2dx_FileUtils_getWritablePath(lua_State* L) {
    return bind(L, kFileUtils, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return returnText(call, call.object<FileUtils>()->getWritablePath());
    });
}

} // namespace

int register_all_cocos2dx(lua_State* L) {
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");

    registerClass<Ref>(L, kRef, "",
                       {{"retain", lua_cocos2dx_Ref_retain},
                        {"release", lua_cocos2dx_Ref_release},
                        {"getReferenceCount", lua_cocos2dx_Ref_getReferenceCount}});
    registerClass<Node>(L, kNode, "cc.Ref",
                        {{"create", lua_cocos2dx_Node_create},
                         {"addChild", lua_cocos2dx_Node_addChild},
                         {"removeFromParent", lua_cocos2dx_Node_removeFromParent},
                         {"removeAllChildren", lua_cocos2dx_Node_removeAllChildren},
                         {"setPosition", lua_cocos2dx_Node_setPosition},
                         {"getPosition", lua_cocos2dx_Node_getPosition},
                         {"setVisible", lua_cocos2dx_Node_setVisible},
                         {"setLocalZOrder", lua_cocos2dx_Node_setLocalZOrder},
                         {"setTag", lua_cocos2dx_Node_setTag},
                         {"getTag", lua_cocos2dx_Node_getTag},
                         {"getChildrenCount", lua_cocos2dx_Node_getChildrenCount}});
    registerClass<Scene>(L, kScene, "cc.Node", {{"create", lua_cocos2dx_Scene_create}});
    registerClass<Sprite>(L, engineClass("Sprite"), "cc.Node", {});
    registerClass<DrawNode>(L, engineClass("DrawNode"), "cc.Node", {});
    registerClass<Texture2D>(L, engineClass("Texture2D"), "cc.Ref", {});
    registerClass<FontAtlas>(L, engineClass("FontAtlas"), "cc.Ref", {});
    register_cocos2dx_actions(L);
    register_cocos2dx_spriteframes(L);
    registerClass<GLView>(L, engineClass("GLView"), "cc.Ref", {});
    registerClass<GLViewImpl>(L, engineClass("GLViewImpl"), "cc.GLView", {});
    registerClass<Scheduler>(L, engineClass("Scheduler"), "cc.Ref", {});
    registerClass<Director>(L, kDirector, "cc.Ref",
                            {{"getInstance", lua_cocos2dx_Director_getInstance},
                             {"getScheduler", lua_cocos2dx_Director_getScheduler},
                             {"getRunningScene", lua_cocos2dx_Director_getRunningScene},
                             {"runWithScene", lua_cocos2dx_Director_runWithScene},
                             {"replaceScene", lua_cocos2dx_Director_replaceScene},
                             {"getWinSize", lua_cocos2dx_Director_getWinSize},
                             {"getOpenGLView", lua_cocos2dx_Director_getOpenGLView}});
    registerClass<FileUtils>(L, kFileUtils, "",
                             {{"getInstance", lua_cocos2dx_FileUtils_getInstance},
                              {"isFileExist", lua_cocos2dx_FileUtils_isFileExist},
                              {"getStringFromFile", lua_cocos2dx_FileUtils_getStringFromFile},
                              {"getWritablePath", lua_cocos2dx_FileUtils_getWritablePath},
                              {"fullPathForFilename", lua_cocos2dx_FileUtils_fullPathForFilename}});

    tolua_endmodule(L);
    tolua_endmodule(L);
    runLuaRegistrations(LuaRegistrationHook::Cocos2dx, L);
    return 1;
}
