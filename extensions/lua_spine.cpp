/*
 * Registers the Lua module "spine" with two classes: "SkeletonRenderer", derived from "cc.Node",
 * and "SkeletonAnimation", derived from it. Each binding first type-tests every stack slot and
 * raises argumentError on a mismatch. It then reads self, raises invalidSelf when self is null,
 * and only then converts arguments and calls the node. The renderer side covers time scale, the
 * two debug flags, pose resets on the underlying spSkeleton, skins and attachments. The animation
 * side covers creation from files, track animations and three listeners, whose native callbacks
 * run the referenced Lua function through callHandler on the engine's stack; tolua_spine_open
 * declares the usertypes before building the classes.
 */
#include "lua_spine.h"

#include "CCConsole.h"
#include "CCLuaEngine.h"
#include "LuaBinding.h"
#include "spine/SkeletonAnimation.h"
#include "tolua_fix.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

// The module follows tolua++'s manner: every argument, self included, is type-tested before
// anything happens; setters return nothing; nothing is written to the binding type maps.
// Lua errors unwind with longjmp, so every error is raised before any C++ object with a
// destructor exists.

namespace {

using spine::SkeletonAnimation;
using spine::SkeletonRenderer;

// These are the tolua++ type names used in the tests; kConstRenderer is the one the getters test
// self against.
const char kRenderer[] = "spine::SkeletonRenderer";
const char kConstRenderer[] = "const spine::SkeletonRenderer";
const char kAnimation[] = "spine::SkeletonAnimation";
// What the listener setters report as the expected type of a value that is not a function.
const char kFunction[] = "[not function]";

// tolua++ drops the "#f" and adds the failing argument, its type and the type expected.
int argumentError(lua_State* L, const char* method, tolua_Error* err) {
    // Uses a fixed char array because tolua_error unwinds with longjmp and would skip a
    // destructor; snprintf cuts off any message longer than 96 bytes.
    char message[96];
    std::snprintf(message, sizeof message, "#ferror in function '%s'.", method);
    // tolua_error raises the Lua error and does not return, so the return below only satisfies the
    // signature.
    tolua_error(L, message, err);
    return 0;
}

int invalidSelf(lua_State* L, const char* method) {
    char message[96];
    std::snprintf(message, sizeof message, "invalid 'self' in function '%s'", method);
    // Without the "#f" prefix and with no tolua_Error, the message is raised exactly as written.
    tolua_error(L, message, nullptr);
    return 0;
}

template <class T> T* self(lua_State* L) {
    // Does no type test of its own; every caller has already tested index 1 with tolua_isusertype.
    return static_cast<T*>(tolua_tousertype(L, 1, nullptr));
}

// A string argument; nil reads as empty.
std::string text(lua_State* L, int index) {
    // With a null default, tolua_tostring yields nullptr for nil; callers build the std::string
    // only after their argument tests have passed.
    const char* value = tolua_tostring(L, index, nullptr);
    return value != nullptr ? std::string(value) : std::string();
}

// Calls a Lua handler with integer arguments, then clears the Lua stack.
void callHandler(int handler, std::initializer_list<int> arguments) {
    cocos2d::LuaStack* stack = cocos2d::LuaEngine::getInstance()->getLuaStack();
    for (int argument : arguments)
        stack->pushInt(argument);
    // Integers are pushed in the order given, for example the track index and then the loop count
    // for the complete listener.
    stack->executeFunctionByHandler(handler, int(arguments.size()));
    // Whatever the handler returned is dropped along with the rest of the stack.
    stack->clean();
}

// ---- SkeletonRenderer

int setTimeScale(lua_State* L) {
    tolua_Error err;
    // Slot 3 must be empty, so a call with an extra argument fails the test.
    if (!tolua_isusertype(L, 1, kRenderer, 0, &err) || !tolua_isnumber(L, 2, 0, &err) ||
        !tolua_isnoobj(L, 3, &err))
        return argumentError(L, __func__, &err);
    SkeletonRenderer* node = self<SkeletonRenderer>(L);
    if (node == nullptr)
        return invalidSelf(L, __func__);
    // The Lua number is narrowed to float.
    node->setTimeScale(float(tolua_tonumber(L, 2, 0)));
    return 0;
}

int getTimeScale(lua_State* L) {
    tolua_Error err;
    // Getters test self as the const type, following tolua++'s naming for const methods.
    if (!tolua_isusertype(L, 1, kConstRenderer, 0, &err) || !tolua_isnoobj(L, 2, &err))
        return argumentError(L, __func__, &err);
    const SkeletonRenderer* node = self<SkeletonRenderer>(L);
    if (node == nullptr)
        return invalidSelf(L, __func__);
    tolua_pushnumber(L, lua_Number(node->getTimeScale()));
    return 1;
}

// The two debug flags.
template <void (SkeletonRenderer::*Set)(bool)> int setFlag(lua_State* L, const char* method) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kRenderer, 0, &err) || !tolua_isboolean(L, 2, 0, &err) ||
        !tolua_isnoobj(L, 3, &err))
        return argumentError(L, method, &err);
    SkeletonRenderer* node = self<SkeletonRenderer>(L);
    if (node == nullptr)
        return invalidSelf(L, method);
    (node->*Set)(tolua_toboolean(L, 2, 0) != 0);
    return 0;
}

// The getter counterpart of setFlag; the flag goes back to Lua as a boolean.
template <bool (SkeletonRenderer::*Get)() const> int getFlag(lua_State* L, const char* method) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kConstRenderer, 0, &err) || !tolua_isnoobj(L, 2, &err))
        return argumentError(L, method, &err);
    const SkeletonRenderer* node = self<SkeletonRenderer>(L);
    if (node == nullptr)
        return invalidSelf(L, method);
    tolua_pushboolean(L, (node->*Get)());
    return 1;
}

int setDebugSlotsEnabled(lua_State* L) {
    return setFlag<&SkeletonRenderer::setDebugSlotsEnabled>(L, __func__);
}

int getDebugSlotsEnabled(lua_State* L) {
    return getFlag<&SkeletonRenderer::getDebugSlotsEnabled>(L, __func__);
}

int setDebugBonesEnabled(lua_State* L) {
    return setFlag<&SkeletonRenderer::setDebugBonesEnabled>(L, __func__);
}

int getDebugBonesEnabled(lua_State* L) {
    return getFlag<&SkeletonRenderer::getDebugBonesEnabled>(L, __func__);
}

// The four skeleton operations without arguments.
template <void (*Operation)(spSkeleton*)> int skeletonOperation(lua_State* L, const char* method) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kRenderer, 0, &err) || !tolua_isnoobj(L, 2, &err))
        return argumentError(L, method, &err);
    SkeletonRenderer* node = self<SkeletonRenderer>(L);
    if (node == nullptr)
        return invalidSelf(L, method);
    Operation(node->getSkeleton());
    return 0;
}

// Resets bones first and then slots, the same as calling the two separate bindings in that order.
void setToSetupPoseOf(spSkeleton* skeleton) {
    spSkeleton_setBonesToSetupPose(skeleton);
    spSkeleton_setSlotsToSetupPose(skeleton);
}

int updateWorldTransform(lua_State* L) {
    return skeletonOperation<spSkeleton_updateWorldTransform>(L, __func__);
}

int setToSetupPose(lua_State* L) {
    return skeletonOperation<setToSetupPoseOf>(L, __func__);
}

int setBonesToSetupPose(lua_State* L) {
    return skeletonOperation<spSkeleton_setBonesToSetupPose>(L, __func__);
}

int setSlotsToSetupPose(lua_State* L) {
    return skeletonOperation<spSkeleton_setSlotsToSetupPose>(L, __func__);
}

// The string-object forms of the two methods registered twice: reached only when the text
// form's test fails.
namespace string_form {

// Its tests are the same as those of the text form, so when reached by fallback they fail again
// and the argument error is raised from here.
int setSkin(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kRenderer, 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !tolua_isnoobj(L, 3, &err))
        return argumentError(L, __func__, &err);
    SkeletonRenderer* node = self<SkeletonRenderer>(L);
    if (node == nullptr)
        return invalidSelf(L, __func__);
    // The name is copied into a std::string only after every error check; the result comes back
    // first, followed by the name.
    const std::string skinName = text(L, 2);
    tolua_pushboolean(L, node->setSkin(skinName));
    tolua_pushstring(L, skinName.c_str());
    return 2;
}

int setAttachment(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kRenderer, 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !tolua_isstring(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err))
        return argumentError(L, __func__, &err);
    SkeletonRenderer* node = self<SkeletonRenderer>(L);
    if (node == nullptr)
        return invalidSelf(L, __func__);
    // Both names are copied before the call, and three values are returned: the result, the slot
    // name and the attachment name.
    const std::string slotName = text(L, 2);
    const std::string attachmentName = text(L, 3);
    tolua_pushboolean(L, node->setAttachment(slotName, attachmentName));
    tolua_pushstring(L, slotName.c_str());
    tolua_pushstring(L, attachmentName.c_str());
    return 3;
}

} // namespace string_form

// setSkin(const char*): nil selects no skin.
int setSkin(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kRenderer, 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !tolua_isnoobj(L, 3, &err))
        return string_form::setSkin(L);
    SkeletonRenderer* node = self<SkeletonRenderer>(L);
    if (node == nullptr)
        return invalidSelf(L, __func__);
    // The pointer from tolua_tostring goes straight to the node, and only the result is returned,
    // not the name.
    tolua_pushboolean(L, node->setSkin(tolua_tostring(L, 2, nullptr)));
    return 1;
}

// setAttachment(const std::string&, const char*): a nil attachment name clears the slot.
int setAttachment(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kRenderer, 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !tolua_isstring(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err))
        return string_form::setAttachment(L);
    SkeletonRenderer* node = self<SkeletonRenderer>(L);
    if (node == nullptr)
        return invalidSelf(L, __func__);
    const std::string slotName = text(L, 2);
    // Sets the attachment directly through spine's C API, passing a null name for nil; the integer
    // result is pushed as a boolean, followed by the slot name.
    const int found = spSkeleton_setAttachment(node->getSkeleton(), slotName.c_str(),
                                               tolua_tostring(L, 3, nullptr));
    tolua_pushboolean(L, found);
    tolua_pushstring(L, slotName.c_str());
    return 2;
}

// ---- SkeletonAnimation

int createWithFile(lua_State* L) {
    tolua_Error err;
    // Slot 1 must be the class table, as for a static call; slot 4 is optional.
    if (!tolua_isusertable(L, 1, kAnimation, 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !tolua_isstring(L, 3, 0, &err) || !tolua_isnumber(L, 4, 1, &err) ||
        !tolua_isnoobj(L, 5, &err))
        return argumentError(L, __func__, &err);
    const std::string skeletonDataFile = text(L, 2);
    const std::string atlasFile = text(L, 3);
    // An omitted scale reads as the default 1, so createWithFile(json, atlas) loads at scale 1.
    const float scale = float(tolua_tonumber(L, 4, 1));
    SkeletonAnimation* node = SkeletonAnimation::createWithFile(skeletonDataFile, atlasFile, scale);
    // As an engine object, so that its userdata is cut off when the node is freed.
    if (node != nullptr)
        toluafix_pushusertype_ccobject(L, int(node->_ID), &node->_luaID, node, kAnimation);
    else
        lua_pushnil(L);
    // Both file names follow the node, so Lua receives three values, the first of which is nil
    // when creation failed.
    tolua_pushstring(L, skeletonDataFile.c_str());
    tolua_pushstring(L, atlasFile.c_str());
    return 3;
}

// A track index from Lua, truncated toward zero; false, with a log line, when it is not a
// 32-bit integer. Negative indices are refused by the node.
bool trackIndex(lua_State* L, int& index) {
    const double value = std::trunc(tolua_tonumber(L, 2, 0));
    // Written as a negated range test so that NaN, for which both comparisons are false, is also
    // refused. For example, 2.9 truncates to 2 and -0.5 to 0, while 3e9 is logged and refused.
    if (!(value >= double(INT32_MIN) && value <= double(INT32_MAX))) {
        cocos2d::log("Spine: Invalid track index: %g", value);
        return false;
    }
    index = int(value);
    return true;
}

int setAnimation(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kAnimation, 0, &err) || !tolua_isnumber(L, 2, 0, &err) ||
        !tolua_isstring(L, 3, 0, &err) || !tolua_isboolean(L, 4, 0, &err) ||
        !tolua_isnoobj(L, 5, &err))
        return argumentError(L, __func__, &err);
    SkeletonAnimation* node = self<SkeletonAnimation>(L);
    if (node == nullptr)
        return invalidSelf(L, __func__);
    const std::string name = text(L, 3);
    int index = 0;
    // When the index is refused, the node is left untouched, yet the name is still returned.
    if (trackIndex(L, index))
        node->setAnimation(index, name, tolua_toboolean(L, 4, 0) != 0);
    tolua_pushstring(L, name.c_str());
    return 1;
}

int addAnimation(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kAnimation, 0, &err) || !tolua_isnumber(L, 2, 0, &err) ||
        !tolua_isstring(L, 3, 0, &err) || !tolua_isboolean(L, 4, 0, &err) ||
        !tolua_isnumber(L, 5, 1, &err) || !tolua_isnoobj(L, 6, &err))
        return argumentError(L, __func__, &err);
    SkeletonAnimation* node = self<SkeletonAnimation>(L);
    if (node == nullptr)
        return invalidSelf(L, __func__);
    const std::string name = text(L, 3);
    int index = 0;
    if (trackIndex(L, index)) {
        node->addAnimation(index, name, tolua_toboolean(L, 4, 0) != 0,
                           float(tolua_tonumber(L, 5, 0)));
    }
    tolua_pushstring(L, name.c_str());
    return 1;
}

// The handler id of a listener setter's function argument, or 0 after raising the error.
SkeletonAnimation* listenerTarget(lua_State* L, const char* method, int& handler) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kAnimation, 0, &err) ||
        !toluafix_isfunction(L, 2, kFunction, 0, &err) || !tolua_isnoobj(L, 3, &err)) {
        argumentError(L, method, &err);
        return nullptr;
    }
    SkeletonAnimation* node = self<SkeletonAnimation>(L);
    if (node == nullptr) {
        invalidSelf(L, method);
        return nullptr;
    }
    // The reference is taken only after every test has passed, so a raised error never leaves one
    // behind.
    handler = toluafix_ref_function(L, 2, 0);
    return node;
}

int setStartListener(lua_State* L) {
    int handler = 0;
    // The lambda keeps the handler id by value, and each callback calls the Lua function with the
    // track index it receives.
    if (SkeletonAnimation* node = listenerTarget(L, __func__, handler))
        node->setStartListener([handler](int trackIndex) { callHandler(handler, {trackIndex}); });
    return 0;
}

int setEndListener(lua_State* L) {
    int handler = 0;
    if (SkeletonAnimation* node = listenerTarget(L, __func__, handler))
        node->setEndListener([handler](int trackIndex) { callHandler(handler, {trackIndex}); });
    return 0;
}

int setCompleteListener(lua_State* L) {
    int handler = 0;
    if (SkeletonAnimation* node = listenerTarget(L, __func__, handler)) {
        // The complete listener passes two integers: the track index and then the loop count.
        node->setCompleteListener([handler](int trackIndex, int loopCount) {
            callHandler(handler, {trackIndex, loopCount});
        });
    }
    return 0;
}

void registerClass(lua_State* L, const char* name, const char* type, const char* base,
                   std::initializer_list<luabinding::Method> methods) {
    // No collector is given, so collecting the userdata never deletes the native node.
    tolua_cclass(L, name, type, base, nullptr);
    tolua_beginmodule(L, name);
    luabinding::putMethods(L, type, methods);
    tolua_endmodule(L);
}

} // namespace

int tolua_spine_open(lua_State* L) {
    // Every usertype name is declared before any class refers to it as its own type or as a base.
    tolua_open(L);
    for (const char* type : {"EventListener", kRenderer, kAnimation, "CompleteListener",
                             "StartListener", "cc.Node", "EndListener"})
        tolua_usertype(L, type);
    // A null name stands for the global table, so "spine" becomes a global module.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "spine", 0);
    tolua_beginmodule(L, "spine");
    // A name registered twice keeps the later function, which falls back to the earlier one.
    registerClass(L, "SkeletonRenderer", kRenderer, "cc.Node",
                  {
                      {"setTimeScale", setTimeScale},
                      {"getTimeScale", getTimeScale},
                      {"setDebugSlotsEnabled", setDebugSlotsEnabled},
                      {"getDebugSlotsEnabled", getDebugSlotsEnabled},
                      {"setDebugBonesEnabled", setDebugBonesEnabled},
                      {"getDebugBonesEnabled", getDebugBonesEnabled},
                      {"updateWorldTransform", updateWorldTransform},
                      {"setToSetupPose", setToSetupPose},
                      {"setBonesToSetupPose", setBonesToSetupPose},
                      {"setSlotsToSetupPose", setSlotsToSetupPose},
                      {"setSkin", string_form::setSkin},
                      {"setSkin", setSkin},
                      {"setAttachment", string_form::setAttachment},
                      {"setAttachment", setAttachment},
                  });
    // Derives from the renderer type, so every renderer method is also reachable on an animation.
    registerClass(L, "SkeletonAnimation", kAnimation, kRenderer,
                  {
                      {"createWithFile", createWithFile, luabinding::MethodKind::Static},
                      {"setAnimation", setAnimation},
                      {"addAnimation", addAnimation},
                      {"setStartListener", setStartListener},
                      {"setEndListener", setEndListener},
                      {"setCompleteListener", setCompleteListener},
                  });
    // Closes "spine" and then the global table, in the reverse order of opening.
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}
