/*
 * Binds cocos2d's action and animation classes to Lua in the cc table. Each binding runs its body
 * through bind with its class's BoundClass and checks the argument count; static creators report a
 * bad count through wrongStaticCount. It then converts arguments from index 2 on and calls the
 * engine, and any failed conversion becomes invalidArguments. CallFunc wraps a Lua function in a
 * shared LuaFunction whose destructor releases the handler id, so the function lives as long as
 * the callback does. register_cocos2dx_actions then registers each class under its base's Lua
 * name.
 */
#include "lua_cocos2dx_actions.h"

#include "CCLuaEngine.h"
#include "cocos2d.h"
#include "engine_binding.h"

#include <memory>
#include <vector>

using namespace cocos2d;
using namespace luabinding;
using engine_binding::arrayToObjects;
using engine_binding::engineClass;

namespace {

// Each gives the usertype cc.<Name> and the binding prefix lua_cocos2dx_<Name>_, which error
// messages strip from __func__ to name the method.
const BoundClass kAction = engineClass("Action");
const BoundClass kFiniteTimeAction = engineClass("FiniteTimeAction");
const BoundClass kActionInterval = engineClass("ActionInterval");
const BoundClass kMoveTo = engineClass("MoveTo");
const BoundClass kDelayTime = engineClass("DelayTime");
const BoundClass kCallFunc = engineClass("CallFunc");
const BoundClass kSequence = engineClass("Sequence");
const BoundClass kAnimation = engineClass("Animation");
const BoundClass kAnimate = engineClass("Animate");

// A Lua function held by an action; its id goes with the last copy of the action.
class LuaFunction {
public:
    // Holds one handler id taken with toluafix_ref_function; the destructor hands that id back to
    // LuaEngine.
    explicit LuaFunction(int handler) : _handler(handler) {}
    ~LuaFunction() { LuaEngine::getInstance()->removeScriptHandler(_handler); }
    // Copying is deleted so the id is released exactly once; copies of the callback share one
    // instance through a shared_ptr instead.
    LuaFunction(const LuaFunction&) = delete;
    LuaFunction& operator=(const LuaFunction&) = delete;

    // Calls the function with the node, in the state current at the call.
    void operator()(Node* node) const {
        LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
        // A null node is still passed as one argument, nil, so the Lua function always receives
        // one parameter.
        if (node != nullptr)
            stack->pushObject(node, "cc.Node");
        else
            stack->pushNil();
        // The 1 is the count of arguments pushed just above.
        stack->executeFunctionByHandler(_handler, 1);
    }

private:
    int _handler;
};

// ---- cc.Action

int lua_cocos2dx_Action_clone(lua_State* L) {
    return bind(L, kAction, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // The new action is pushed with the usertype name cc.Action, not under its concrete
        // class's name.
        return call.returnObject(call.object<Action>()->clone(), "cc.Action");
    });
}

int lua_cocos2dx_Action_reverse(lua_State* L) {
    return bind(L, kAction, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // The reversed action is pushed as cc.Action too, like clone's result.
        return call.returnObject(call.object<Action>()->reverse(), "cc.Action");
    });
}

int lua_cocos2dx_Action_isDone(lua_State* L) {
    return bind(L, kAction, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnBoolean(call.object<Action>()->isDone());
    });
}

int lua_cocos2dx_Action_getTag(lua_State* L) {
    return bind(L, kAction, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnNumber(call.object<Action>()->getTag());
    });
}

int lua_cocos2dx_Action_setTag(lua_State* L) {
    return bind(L, kAction, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        int tag = 0;
        // Index 1 is the action, so the tag sits at index 2; a value that luaval_to_int32 rejects
        // leaves the tag unchanged.
        if (!luaval_to_int32(L, 2, &tag))
            return call.invalidArguments();
        call.object<Action>()->setTag(tag);
        // Leaves only the action at index 1 on the stack and returns it, so setters can be
        // chained.
        return call.returnSelf();
    });
}

// ---- cc.FiniteTimeAction

int lua_cocos2dx_FiniteTimeAction_getDuration(lua_State* L) {
    return bind(L, kFiniteTimeAction, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnNumber(call.object<FiniteTimeAction>()->getDuration());
    });
}

int lua_cocos2dx_FiniteTimeAction_setDuration(lua_State* L) {
    return bind(L, kFiniteTimeAction, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        float duration = 0.0f;
        if (!luaval_to_number(L, 2, &duration))
            return call.invalidArguments();
        call.object<FiniteTimeAction>()->setDuration(duration);
        return call.returnSelf();
    });
}

// ---- cc.ActionInterval

int lua_cocos2dx_ActionInterval_getElapsed(lua_State* L) {
    return bind(L, kActionInterval, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // Bound on ActionInterval only, so actions whose classes do not derive from it lack
        // getElapsed in Lua.
        return call.returnNumber(call.object<ActionInterval>()->getElapsed());
    });
}

// ---- cc.MoveTo, cc.DelayTime

int lua_cocos2dx_MoveTo_create(lua_State* L) {
    return bind(L, kMoveTo, __func__, [L](Call& call) {
        if (call.count() != 2)
            return call.wrongStaticCount(2);
        float duration = 0.0f;
        Vec2 position;
        if (!luaval_to_number(L, 2, &duration) || !luaval_to_vec2(L, 3, &position))
            return call.invalidArguments();
        return call.returnObject(MoveTo::create(duration, position), "cc.MoveTo");
    });
}

int lua_cocos2dx_DelayTime_create(lua_State* L) {
    return bind(L, kDelayTime, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongStaticCount(1);
        float duration = 0.0f;
        // A duration that luaval_to_number rejects fails the call before any DelayTime is made.
        if (!luaval_to_number(L, 2, &duration))
            return call.invalidArguments();
        return call.returnObject(DelayTime::create(duration), "cc.DelayTime");
    });
}

// ---- cc.CallFunc

int lua_cocos2dx_CallFunc_create(lua_State* L) {
    return bind(L, kCallFunc, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongStaticCount(1);
        tolua_Error err;
        // Anything but a Lua function at index 2 is rejected before a reference is taken.
        if (!toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err))
            return call.invalidArguments();
        // The reference is taken here and held by LuaFunction. The lambda copies the shared_ptr,
        // so the id is released when the last copy of the callback is destroyed.
        auto function = std::make_shared<LuaFunction>(toluafix_ref_function(L, 2, 0));
        return call.returnObject(
            CallFunc::createWithTarget([function](Node* node) { (*function)(node); }),
            "cc.CallFunc");
    });
}

// ---- cc.Sequence

// The actions of Sequence:create, given one by one or as one array.
bool toActions(lua_State* L, int count, std::vector<FiniteTimeAction*>& actions) {
    // A single table argument is read as an array of actions; otherwise each argument is one
    // action. Sequence:create(a, b) reads indexes 2 and 3, while Sequence:create({a, b}) reads the
    // table at index 2.
    if (count == 1 && lua_istable(L, 2))
        return arrayToObjects(L, 2, "cc.FiniteTimeAction", actions);
    for (int index = 2; index <= count + 1; ++index) {
        FiniteTimeAction* action = nullptr;
        // A nil or non-action argument fails the whole list, and the pointers gathered so far go
        // with the vector.
        if (!luaval_to_object<FiniteTimeAction>(L, index, "cc.FiniteTimeAction", &action) ||
            action == nullptr)
            return false;
        actions.push_back(action);
    }
    return true;
}

int lua_cocos2dx_Sequence_create(lua_State* L) {
    return bind(L, kSequence, __func__, [L](Call& call) {
        // Zero actions are reported as expecting 1; there is no upper bound on the count.
        if (call.count() < 1)
            return call.wrongStaticCount(1);
        std::vector<FiniteTimeAction*> actions;
        if (!toActions(L, call.count(), actions))
            return call.invalidArguments();
        // An empty table reaches Sequence::create with no actions.
        return call.returnObject(Sequence::create(actions), "cc.Sequence");
    });
}

// ---- cc.Animation

int lua_cocos2dx_Animation_createWithSpriteFrames(lua_State* L) {
    return bind(L, kAnimation, __func__, [L](Call& call) {
        const int count = call.count();
        // Takes one to three arguments; any other count is reported as expecting 3.
        if (count < 1 || count > 3)
            return call.wrongStaticCount(3);
        std::vector<SpriteFrame*> frames;
        // Defaults for omitted arguments are a delay of 0 and one loop, so
        // createWithSpriteFrames(frames, 0.1) keeps loops at 1.
        float delay = 0.0f;
        unsigned int loops = 1;
        // The frames must be a table of SpriteFrames with no nil or other elements; a non-table at
        // index 2 fails too.
        if (!arrayToObjects(L, 2, "cc.SpriteFrame", frames) ||
            (count >= 2 && !luaval_to_number(L, 3, &delay)) ||
            (count == 3 && !luaval_to_uint32(L, 4, &loops)))
            return call.invalidArguments();
        return call.returnObject(Animation::createWithSpriteFrames(frames, delay, loops),
                                 "cc.Animation");
    });
}

int lua_cocos2dx_Animation_clone(lua_State* L) {
    return bind(L, kAnimation, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnObject(call.object<Animation>()->clone(), "cc.Animation");
    });
}

int lua_cocos2dx_Animation_getDelayPerUnit(lua_State* L) {
    return bind(L, kAnimation, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnNumber(call.object<Animation>()->getDelayPerUnit());
    });
}

int lua_cocos2dx_Animation_setDelayPerUnit(lua_State* L) {
    return bind(L, kAnimation, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        float delay = 0.0f;
        if (!luaval_to_number(L, 2, &delay))
            return call.invalidArguments();
        call.object<Animation>()->setDelayPerUnit(delay);
        // Returns the animation itself, like the other setters.
        return call.returnSelf();
    });
}

int lua_cocos2dx_Animation_getLoops(lua_State* L) {
    return bind(L, kAnimation, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnNumber(call.object<Animation>()->getLoops());
    });
}

int lua_cocos2dx_Animation_setLoops(lua_State* L) {
    return bind(L, kAnimation, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        unsigned int loops = 0;
        if (!luaval_to_uint32(L, 2, &loops))
            return call.invalidArguments();
        call.object<Animation>()->setLoops(loops);
        return call.returnSelf();
    });
}

int lua_cocos2dx_Animation_getRestoreOriginalFrame(lua_State* L) {
    return bind(L, kAnimation, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnBoolean(call.object<Animation>()->getRestoreOriginalFrame());
    });
}

int lua_cocos2dx_Animation_setRestoreOriginalFrame(lua_State* L) {
    return bind(L, kAnimation, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        bool restore = false;
        if (!luaval_to_boolean(L, 2, &restore))
            return call.invalidArguments();
        call.object<Animation>()->setRestoreOriginalFrame(restore);
        return call.returnSelf();
    });
}

int lua_cocos2dx_Animation_getDuration(lua_State* L) {
    return bind(L, kAnimation, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnNumber(call.object<Animation>()->getDuration());
    });
}

// ---- cc.Animate

int lua_cocos2dx_Animate_create(lua_State* L) {
    return bind(L, kAnimate, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongStaticCount(1);
        Animation* animation = nullptr;
        // A null Animation counts as invalid arguments, so Animate::create is never given null.
        if (!luaval_to_object<Animation>(L, 2, "cc.Animation", &animation) || animation == nullptr)
            return call.invalidArguments();
        return call.returnObject(Animate::create(animation), "cc.Animate");
    });
}

int lua_cocos2dx_Animate_getAnimation(lua_State* L) {
    return bind(L, kAnimate, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnObject(call.object<Animate>()->getAnimation(), "cc.Animation");
    });
}

int lua_cocos2dx_Animate_setAnimation(lua_State* L) {
    return bind(L, kAnimate, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        Animation* animation = nullptr;
        // Same null check as create, so setAnimation never receives null.
        if (!luaval_to_object<Animation>(L, 2, "cc.Animation", &animation) || animation == nullptr)
            return call.invalidArguments();
        call.object<Animate>()->setAnimation(animation);
        return call.returnSelf();
    });
}

} // namespace

void register_cocos2dx_actions(lua_State* L) {
    // Each base is registered before the classes that name it; cc.Ref is registered by
    // register_all_cocos2dx before this runs.
    registerClass<Action>(L, kAction, "cc.Ref",
                          {{"clone", lua_cocos2dx_Action_clone},
                           {"reverse", lua_cocos2dx_Action_reverse},
                           {"isDone", lua_cocos2dx_Action_isDone},
                           {"getTag", lua_cocos2dx_Action_getTag},
                           {"setTag", lua_cocos2dx_Action_setTag}});
    registerClass<FiniteTimeAction>(L, kFiniteTimeAction, "cc.Action",
                                    {{"getDuration", lua_cocos2dx_FiniteTimeAction_getDuration},
                                     {"setDuration", lua_cocos2dx_FiniteTimeAction_setDuration}});
    registerClass<ActionInterval>(L, kActionInterval, "cc.FiniteTimeAction",
                                  {{"getElapsed", lua_cocos2dx_ActionInterval_getElapsed}});
    // ActionInstant and MoveBy carry no methods; they are registered so that CallFunc and MoveTo
    // can name them as bases.
    registerClass<ActionInstant>(L, engineClass("ActionInstant"), "cc.FiniteTimeAction", {});
    registerClass<MoveBy>(L, engineClass("MoveBy"), "cc.ActionInterval", {});
    registerClass<MoveTo>(L, kMoveTo, "cc.MoveBy",
                          {{"create", lua_cocos2dx_MoveTo_create, MethodKind::Static}});
    registerClass<DelayTime>(L, kDelayTime, "cc.ActionInterval",
                             {{"create", lua_cocos2dx_DelayTime_create, MethodKind::Static}});
    registerClass<CallFunc>(L, kCallFunc, "cc.ActionInstant",
                            {{"create", lua_cocos2dx_CallFunc_create, MethodKind::Static}});
    registerClass<Sequence>(L, kSequence, "cc.ActionInterval",
                            {{"create", lua_cocos2dx_Sequence_create, MethodKind::Static}});
    // createWithSpriteFrames is static; the other methods work on the instance at index 1.
    registerClass<Animation>(
        L, kAnimation, "cc.Ref",
        {{"createWithSpriteFrames", lua_cocos2dx_Animation_createWithSpriteFrames,
          MethodKind::Static},
         {"clone", lua_cocos2dx_Animation_clone},
         {"getDelayPerUnit", lua_cocos2dx_Animation_getDelayPerUnit},
         {"setDelayPerUnit", lua_cocos2dx_Animation_setDelayPerUnit},
         {"getLoops", lua_cocos2dx_Animation_getLoops},
         {"setLoops", lua_cocos2dx_Animation_setLoops},
         {"getRestoreOriginalFrame", lua_cocos2dx_Animation_getRestoreOriginalFrame},
         {"setRestoreOriginalFrame", lua_cocos2dx_Animation_setRestoreOriginalFrame},
         {"getDuration", lua_cocos2dx_Animation_getDuration}});
    // getAnimation and setAnimation use the cc.Animation usertype registered just above.
    registerClass<Animate>(L, kAnimate, "cc.ActionInterval",
                           {{"create", lua_cocos2dx_Animate_create, MethodKind::Static},
                            {"getAnimation", lua_cocos2dx_Animate_getAnimation},
                            {"setAnimation", lua_cocos2dx_Animate_setAnimation}});
}
