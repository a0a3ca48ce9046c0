#include "lua_cocos2dx_auto.hpp"

#include "LuaRegistrationHooks.h"
#include "cocos2d.h"
#include "engine_binding.h"

using namespace cocos2d;
using namespace engine_binding;

namespace {

int lua_cocos2dx_Ref_retain(lua_State* L) {
    if (argc(L) != 0)
        return wrongCount(L, "cc.Ref:retain", argc(L), 0);
    self<Ref>(L)->retain();
    return returnSelf(L);
}

int lua_cocos2dx_Ref_release(lua_State* L) {
    if (argc(L) != 0)
        return wrongCount(L, "cc.Ref:release", argc(L), 0);
    self<Ref>(L)->release();
    return 0;
}

int lua_cocos2dx_Ref_getReferenceCount(lua_State* L) {
    if (argc(L) != 0)
        return wrongCount(L, "cc.Ref:getReferenceCount", argc(L), 0);
    tolua_pushnumber(L, self<Ref>(L)->getReferenceCount());
    return 1;
}

int lua_cocos2dx_Node_create(lua_State* L) {
    if (argc(L) != 0)
        return wrongCountStatic(L, "cc.Node:create", argc(L), 0);
    object_to_luaval<Node>(L, "cc.Node", Node::create());
    return 1;
}

int lua_cocos2dx_Node_addChild(lua_State* L) {
    const int count = argc(L);
    if (count < 1 || count > 3)
        return wrongCount(L, "cc.Node:addChild", count, 1);
    Node* child = nullptr;
    int localZOrder = 0;
    int tag = 0;
    bool ok = luaval_to_object<Node>(L, 2, "cc.Node", &child) && child != nullptr;
    if (ok && count >= 2)
        ok = luaval_to_int32(L, 3, &localZOrder);
    if (ok && count == 3)
        ok = luaval_to_int32(L, 4, &tag);
    if (!ok)
        return invalidArguments(L, "lua_cocos2dx_Node_addChild");
    Node* node = self<Node>(L);
    if (count == 1)
        node->addChild(child);
    else if (count == 2)
        node->addChild(child, localZOrder);
    else
        node->addChild(child, localZOrder, tag);
    return returnSelf(L);
}

int lua_cocos2dx_Node_removeFromParent(lua_State* L) {
    if (argc(L) != 0)
        return wrongCount(L, "cc.Node:removeFromParent", argc(L), 0);
    self<Node>(L)->removeFromParent();
    return returnSelf(L);
}

int lua_cocos2dx_Node_removeAllChildren(lua_State* L) {
    if (argc(L) != 0)
        return wrongCount(L, "cc.Node:removeAllChildren", argc(L), 0);
    self<Node>(L)->removeAllChildren();
    return returnSelf(L);
}

int lua_cocos2dx_Node_setPosition(lua_State* L) {
    const int count = argc(L);
    Vec2 position;
    if (count == 1) {
        if (!luaval_to_vec2(L, 2, &position))
            return invalidArguments(L, "lua_cocos2dx_Node_setPosition");
    } else if (count == 2) {
        if (!luaval_to_number(L, 2, &position.x) || !luaval_to_number(L, 3, &position.y))
            return invalidArguments(L, "lua_cocos2dx_Node_setPosition");
    } else {
        return wrongCount(L, "cc.Node:setPosition", count, 1);
    }
    self<Node>(L)->setPosition(position);
    return returnSelf(L);
}

int lua_cocos2dx_Node_getPosition(lua_State* L) {
    if (argc(L) != 0)
        return wrongCount(L, "cc.Node:getPosition", argc(L), 0);
    const Vec2& position = self<Node>(L)->getPosition();
    tolua_pushnumber(L, position.x);
    tolua_pushnumber(L, position.y);
    return 2;
}

int lua_cocos2dx_Node_setVisible(lua_State* L) {
    if (argc(L) != 1)
        return wrongCount(L, "cc.Node:setVisible", argc(L), 1);
    bool visible = false;
    if (!luaval_to_boolean(L, 2, &visible))
        return invalidArguments(L, "lua_cocos2dx_Node_setVisible");
    self<Node>(L)->setVisible(visible);
    return returnSelf(L);
}

int lua_cocos2dx_Node_setLocalZOrder(lua_State* L) {
    if (argc(L) != 1)
        return wrongCount(L, "cc.Node:setLocalZOrder", argc(L), 1);
    int order = 0;
    if (!luaval_to_int32(L, 2, &order))
        return invalidArguments(L, "lua_cocos2dx_Node_setLocalZOrder");
    self<Node>(L)->setLocalZOrder(order);
    return returnSelf(L);
}

int lua_cocos2dx_Node_setTag(lua_State* L) {
    if (argc(L) != 1)
        return wrongCount(L, "cc.Node:setTag", argc(L), 1);
    int tag = 0;
    if (!luaval_to_int32(L, 2, &tag))
        return invalidArguments(L, "lua_cocos2dx_Node_setTag");
    self<Node>(L)->setTag(tag);
    return returnSelf(L);
}

int lua_cocos2dx_Node_getTag(lua_State* L) {
    if (argc(L) != 0)
        return wrongCount(L, "cc.Node:getTag", argc(L), 0);
    tolua_pushnumber(L, self<Node>(L)->getTag());
    return 1;
}

int lua_cocos2dx_Node_getChildrenCount(lua_State* L) {
    if (argc(L) != 0)
        return wrongCount(L, "cc.Node:getChildrenCount", argc(L), 0);
    tolua_pushnumber(L, static_cast<lua_Number>(self<Node>(L)->getChildrenCount()));
    return 1;
}

int lua_cocos2dx_Scene_create(lua_State* L) {
    if (argc(L) != 0)
        return wrongCountStatic(L, "cc.Scene:create", argc(L), 0);
    object_to_luaval<Scene>(L, "cc.Scene", Scene::create());
    return 1;
}

int lua_cocos2dx_Director_getInstance(lua_State* L) {
    if (argc(L) != 0)
        return wrongCountStatic(L, "cc.Director:getInstance", argc(L), 0);
    object_to_luaval<Director>(L, "cc.Director", Director::getInstance());
    return 1;
}

int lua_cocos2dx_Director_getScheduler(lua_State* L) {
    if (argc(L) != 0)
        return wrongCount(L, "cc.Director:getScheduler", argc(L), 0);
    object_to_luaval<Scheduler>(L, "cc.Scheduler", self<Director>(L)->getScheduler());
    return 1;
}

int lua_cocos2dx_Director_getRunningScene(lua_State* L) {
    if (argc(L) != 0)
        return wrongCount(L, "cc.Director:getRunningScene", argc(L), 0);
    object_to_luaval<Scene>(L, "cc.Scene", self<Director>(L)->getRunningScene());
    return 1;
}

// Runs op with the one scene argument of a Director method; the object itself is returned.
template <class Op> int withScene(lua_State* L, const char* luaName, const char* function, Op op) {
    if (argc(L) != 1)
        return wrongCount(L, luaName, argc(L), 1);
    Scene* scene = nullptr;
    if (!luaval_to_object<Scene>(L, 2, "cc.Scene", &scene))
        return invalidArguments(L, function);
    op(self<Director>(L), scene);
    return returnSelf(L);
}

int lua_cocos2dx_Director_runWithScene(lua_State* L) {
    return withScene(L, "cc.Director:runWithScene", "lua_cocos2dx_Director_runWithScene",
                     [](Director* director, Scene* scene) { director->runWithScene(scene); });
}

int lua_cocos2dx_Director_replaceScene(lua_State* L) {
    return withScene(L, "cc.Director:replaceScene", "lua_cocos2dx_Director_replaceScene",
                     [](Director* director, Scene* scene) { director->replaceScene(scene); });
}

int lua_cocos2dx_Director_getWinSize(lua_State* L) {
    if (argc(L) != 0)
        return wrongCount(L, "cc.Director:getWinSize", argc(L), 0);
    size_to_luaval(L, self<Director>(L)->getWinSize());
    return 1;
}

int lua_cocos2dx_Director_getOpenGLView(lua_State* L) {
    if (argc(L) != 0)
        return wrongCount(L, "cc.Director:getOpenGLView", argc(L), 0);
    object_to_luaval<GLView>(L, "cc.GLView", self<Director>(L)->getOpenGLView());
    return 1;
}

int lua_cocos2dx_FileUtils_getInstance(lua_State* L) {
    if (argc(L) != 0)
        return wrongCountStatic(L, "cc.FileUtils:getInstance", argc(L), 0);
    tolua_pushusertype(L, FileUtils::getInstance(), "cc.FileUtils");
    return 1;
}

// Calls op with the one text argument of a FileUtils method.
template <class Op>
int withFileName(lua_State* L, const char* luaName, const char* function, Op op) {
    if (argc(L) != 1)
        return wrongCount(L, luaName, argc(L), 1);
    if (!lua_isstring(L, 2))
        return invalidArguments(L, function);
    op(self<FileUtils>(L), lua_tostring(L, 2));
    return 1;
}

int lua_cocos2dx_FileUtils_isFileExist(lua_State* L) {
    return withFileName(L, "cc.FileUtils:isFileExist", "lua_cocos2dx_FileUtils_isFileExist",
                        [L](FileUtils* files, const char* name) {
                            tolua_pushboolean(L, files->isFileExist(name));
                        });
}

int lua_cocos2dx_FileUtils_getStringFromFile(lua_State* L) {
    return withFileName(L, "cc.FileUtils:getStringFromFile",
                        "lua_cocos2dx_FileUtils_getStringFromFile",
                        [L](FileUtils* files, const char* name) {
                            const std::string text = files->getStringFromFile(name);
                            lua_pushlstring(L, text.data(), text.size());
                        });
}

int lua_cocos2dx_FileUtils_fullPathForFilename(lua_State* L) {
    return withFileName(L, "cc.FileUtils:fullPathForFilename",
                        "lua_cocos2dx_FileUtils_fullPathForFilename",
                        [L](FileUtils* files, const char* name) {
                            const std::string path = files->fullPathForFilename(name);
                            lua_pushlstring(L, path.data(), path.size());
                        });
}

int lua_cocos2dx_FileUtils_getWritablePath(lua_State* L) {
    if (argc(L) != 0)
        return wrongCount(L, "cc.FileUtils:getWritablePath", argc(L), 0);
    const std::string path = self<FileUtils>(L)->getWritablePath();
    lua_pushlstring(L, path.data(), path.size());
    return 1;
}

} // namespace

int register_all_cocos2dx(lua_State* L) {
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");

    registerClass<Ref>(L, "Ref", "cc.Ref", "",
                       {{"retain", lua_cocos2dx_Ref_retain},
                        {"release", lua_cocos2dx_Ref_release},
                        {"getReferenceCount", lua_cocos2dx_Ref_getReferenceCount}});
    registerClass<Node>(L, "Node", "cc.Node", "cc.Ref",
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
    registerClass<Scene>(L, "Scene", "cc.Scene", "cc.Node",
                         {{"create", lua_cocos2dx_Scene_create}});
    registerClass<Sprite>(L, "Sprite", "cc.Sprite", "cc.Node", {});
    registerClass<DrawNode>(L, "DrawNode", "cc.DrawNode", "cc.Node", {});
    registerClass<Texture2D>(L, "Texture2D", "cc.Texture2D", "cc.Ref", {});
    registerClass<Action>(L, "Action", "cc.Action", "cc.Ref", {});
    registerClass<FiniteTimeAction>(L, "FiniteTimeAction", "cc.FiniteTimeAction", "cc.Action", {});
    registerClass<ActionInterval>(L, "ActionInterval", "cc.ActionInterval", "cc.FiniteTimeAction",
                                  {});
    registerClass<GLView>(L, "GLView", "cc.GLView", "cc.Ref", {});
    registerClass<GLViewImpl>(L, "GLViewImpl", "cc.GLViewImpl", "cc.GLView", {});
    registerClass<Scheduler>(L, "Scheduler", "cc.Scheduler", "cc.Ref", {});
    registerClass<Director>(L, "Director", "cc.Director", "cc.Ref",
                            {{"getInstance", lua_cocos2dx_Director_getInstance},
                             {"getScheduler", lua_cocos2dx_Director_getScheduler},
                             {"getRunningScene", lua_cocos2dx_Director_getRunningScene},
                             {"runWithScene", lua_cocos2dx_Director_runWithScene},
                             {"replaceScene", lua_cocos2dx_Director_replaceScene},
                             {"getWinSize", lua_cocos2dx_Director_getWinSize},
                             {"getOpenGLView", lua_cocos2dx_Director_getOpenGLView}});
    registerClass<FileUtils>(L, "FileUtils", "cc.FileUtils", "",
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
