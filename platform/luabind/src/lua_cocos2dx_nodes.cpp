/*
 * Exposes the engine's Node, Sprite, Camera and DrawNode methods to Lua as C functions, one
 * wrapper per method. Each wrapper passes bind its class handle, its own name and a lambda. The
 * lambda checks the argument count through Call, converts the arguments with luaval_to_* helpers
 * starting at stack index 2, calls the engine method and replies in one of several ways: with
 * self, a number, a boolean, a wrapped object with its Lua type name, or values it pushed itself.
 * setOne, getOne, pointArguments, convertPoint and cameraOfFourNumbers hold the checks that
 * several wrappers share. register_cocos2dx_nodes, the only function outside the anonymous
 * namespace, builds the Lua method tables and marks the constructor-like entries as static.
 */
#include "lua_cocos2dx_nodes.h"

#include "cocos2d.h"
#include "engine_binding.h"

using namespace cocos2d;
using namespace luabinding;
using engine_binding::engineClass;

namespace {

// One handle per bound class, made once from engineClass. Every wrapper of that class passes the
// same handle to bind, and register_cocos2dx_nodes passes it to registerClass.
const BoundClass kNode = engineClass("Node");
const BoundClass kSprite = engineClass("Sprite");
const BoundClass kCamera = engineClass("Camera");
const BoundClass kDrawNode = engineClass("DrawNode");

// Matches the signature of the luaval_to_* converters: state, stack index, out pointer and a
// function name. This lets setOne take any of them as a plain function pointer.
template <class Value> using Conversion = bool (*)(lua_State*, int, Value*, const char*);

// A setter of one converted argument; apply takes the value. The object itself is returned.
template <class Value, class Apply>
Reply setOne(Call& call, Conversion<Value> convert, Apply apply) {
    // Exactly one argument is accepted. Any other count goes to wrongCount with 1 as the expected
    // count.
    if (call.count() != 1)
        return call.wrongCount(1);
    // Value-initialised, so a bool, number or string starts as false, zero or empty before the
    // converter writes it.
    Value value{};
    // Index 1 holds the object itself, so the single argument is at index 2. The empty string is
    // passed where the converter takes a function name.
    if (!convert(call.state(), 2, &value, ""))
        return call.invalidArguments();
    // apply runs only after a successful conversion. The reply is self, so Lua setters can be
    // chained, as in node:setTag(1):setName("a").
    apply(value);
    return call.returnSelf();
}

// A method without arguments whose result push gives.
template <class Push> Reply getOne(Call& call, Push push) {
    // Used only for getters whose result is a table or string, which push builds on the stack
    // itself.
    if (call.count() != 0)
        return call.wrongCount(0);
    // push must leave exactly one value on top of the stack, because returnValues(1) reports one
    // result.
    push();
    return call.returnValues(1);
}

// A point given as {x, y} or as two numbers from index 2.
bool pointArguments(lua_State* L, int count, Vec2* point) {
    // Count 1 reads a {x, y} table at index 2. Count 2 reads x from index 2 and y from index 3.
    // Any other count gives false. For example, setPosition(10, 20) takes the second branch and
    // sets x = 10, y = 20.
    return count == 1 ? luaval_to_vec2(L, 2, point)
                      : count == 2 && luaval_to_number(L, 2, &point->x) &&
                            luaval_to_number(L, 3, &point->y);
}

// ---- cc.Node

int lua_cocos2dx_Node_create(lua_State* L) {
    // __func__ is evaluated in the wrapper, not in the lambda, so bind receives the wrapper's own
    // name, here "lua_cocos2dx_Node_create". Static wrappers report a bad count through
    // wrongStaticCount instead of wrongCount.
    return bind(L, kNode, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongStaticCount(0);
        return call.returnObject(Node::create(), "cc.Node");
    });
}

int lua_cocos2dx_Node_addChild(lua_State* L) {
    return bind(L, kNode, __func__, [L](Call& call) {
        const int count = call.count();
        // Accepts one to three arguments: child, then an optional local Z order, then an optional
        // tag. 1, the fewest accepted, is what wrongCount receives.
        if (count < 1 || count > 3)
            return call.wrongCount(1);
        Node* child = nullptr;
        int localZOrder = 0;
        int tag = 0;
        // A nil or non-node child is rejected before any engine call. The optional arguments are
        // converted only when present, so a 2-argument call never reads index 4.
        if (!luaval_to_object<Node>(L, 2, "cc.Node", &child) || child == nullptr ||
            (count >= 2 && !luaval_to_int32(L, 3, &localZOrder)) ||
            (count == 3 && !luaval_to_int32(L, 4, &tag)))
            return call.invalidArguments();
        Node* node = call.object<Node>();
        // Each argument count calls its own engine overload. A single-argument call therefore
        // keeps the engine's default Z order and tag instead of the zeros initialised above.
        if (count == 1)
            node->addChild(child);
        else if (count == 2)
            node->addChild(child, localZOrder);
        else
            node->addChild(child, localZOrder, tag);
        return call.returnSelf();
    });
}

int lua_cocos2dx_Node_removeChild(lua_State* L) {
    return bind(L, kNode, __func__, [L](Call& call) {
        const int count = call.count();
        // The child is required and cleanup is optional, so one or two arguments are accepted.
        if (count != 1 && count != 2)
            return call.wrongCount(1);
        Node* child = nullptr;
        // When the second argument is omitted, cleanup is true.
        bool cleanup = true;
        if (!luaval_to_object<Node>(L, 2, "cc.Node", &child) || child == nullptr ||
            (count == 2 && !luaval_to_boolean(L, 3, &cleanup)))
            return call.invalidArguments();
        call.object<Node>()->removeChild(child, cleanup);
        return call.returnSelf();
    });
}

int lua_cocos2dx_Node_removeChildByTag(lua_State* L) {
    return bind(L, kNode, __func__, [L](Call& call) {
        const int count = call.count();
        if (count != 1 && count != 2)
            return call.wrongCount(1);
        int tag = 0;
        bool cleanup = true;
        // The tag is converted as a 32-bit int. As in removeChild, cleanup stays true unless a
        // boolean is given at index 3.
        if (!luaval_to_int32(L, 2, &tag) || (count == 2 && !luaval_to_boolean(L, 3, &cleanup)))
            return call.invalidArguments();
        call.object<Node>()->removeChildByTag(tag, cleanup);
        return call.returnSelf();
    });
}

int lua_cocos2dx_Node_removeFromParent(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // Takes no arguments. Still replies with self, so the node can be used again after it
        // leaves its parent.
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

int lua_cocos2dx_Node_getChildren(lua_State* L) {
    return bind(L, kNode, __func__, [L](Call& call) {
        return getOne(call, [&] {
            const std::vector<Node*>& children = call.object<Node>()->getChildren();
            // The table is preallocated with one array slot per child. With no children, an empty
            // table is returned.
            lua_createtable(L, static_cast<int>(children.size()), 0);
            for (size_t i = 0; i < children.size(); ++i) {
                // Each child is pushed as a cc.Node userdata. lua_rawseti then stores it at the
                // 1-based key i + 1 in the table just below it and pops it, keeping the table on
                // top.
                object_to_luaval<Node>(L, "cc.Node", children[i]);
                lua_rawseti(L, -2, static_cast<int>(i + 1));
            }
        });
    });
}

int lua_cocos2dx_Node_getChildByTag(lua_State* L) {
    return bind(L, kNode, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        int tag = 0;
        if (!luaval_to_int32(L, 2, &tag))
            return call.invalidArguments();
        // Replies with the found child as cc.Node rather than self, so a chain continues on the
        // child.
        return call.returnObject(call.object<Node>()->getChildByTag(tag), "cc.Node");
    });
}

int lua_cocos2dx_Node_getChildByName(lua_State* L) {
    return bind(L, kNode, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        std::string name;
        // The name must convert to a std::string. The engine's lookup result is passed straight to
        // returnObject.
        if (!luaval_to_std_string(L, 2, &name))
            return call.invalidArguments();
        return call.returnObject(call.object<Node>()->getChildByName(name), "cc.Node");
    });
}

int lua_cocos2dx_Node_getChildrenCount(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // The engine count is returned as a plain Lua number.
        return call.returnNumber(call.object<Node>()->getChildrenCount());
    });
}

int lua_cocos2dx_Node_getParent(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnObject(call.object<Node>()->getParent(), "cc.Node");
    });
}

int lua_cocos2dx_Node_setPosition(lua_State* L) {
    return bind(L, kNode, __func__, [L](Call& call) {
        const int count = call.count();
        if (count != 1 && count != 2)
            return call.wrongCount(1);
        Vec2 position;
        // Accepts both setPosition({x = 1, y = 2}) and setPosition(1, 2) through pointArguments.
        // The node is unchanged if the conversion fails.
        if (!pointArguments(L, count, &position))
            return call.invalidArguments();
        call.object<Node>()->setPosition(position);
        return call.returnSelf();
    });
}

// The position as two numbers, x and y.
int lua_cocos2dx_Node_getPosition(lua_State* L) {
    return bind(L, kNode, __func__, [L](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // Unlike getAnchorPoint, which returns one {x, y} table, this returns two separate
        // numbers, so Lua writes local x, y = node:getPosition().
        const Vec2& position = call.object<Node>()->getPosition();
        tolua_pushnumber(L, position.x);
        tolua_pushnumber(L, position.y);
        return call.returnValues(2);
    });
}

int lua_cocos2dx_Node_setPositionX(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        // The lambda captures call by reference to reach the node. luaval_to_number fits
        // Conversion<float> because it writes a float.
        return setOne<float>(call, luaval_to_number,
                             [&](float x) { call.object<Node>()->setPositionX(x); });
    });
}

int lua_cocos2dx_Node_getPositionX(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnNumber(call.object<Node>()->getPositionX());
    });
}

int lua_cocos2dx_Node_setPositionY(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        return setOne<float>(call, luaval_to_number,
                             [&](float y) { call.object<Node>()->setPositionY(y); });
    });
}

int lua_cocos2dx_Node_getPositionY(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnNumber(call.object<Node>()->getPositionY());
    });
}

int lua_cocos2dx_Node_setVisible(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        // The argument must convert as a boolean through luaval_to_boolean.
        return setOne<bool>(call, luaval_to_boolean,
                            [&](bool visible) { call.object<Node>()->setVisible(visible); });
    });
}

int lua_cocos2dx_Node_isVisible(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnBoolean(call.object<Node>()->isVisible());
    });
}

int lua_cocos2dx_Node_setLocalZOrder(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        // The Z order is read as a 32-bit int and passed unchanged.
        return setOne<int>(call, luaval_to_int32,
                           [&](int order) { call.object<Node>()->setLocalZOrder(order); });
    });
}

int lua_cocos2dx_Node_getLocalZOrder(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnNumber(call.object<Node>()->getLocalZOrder());
    });
}

int lua_cocos2dx_Node_setTag(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        return setOne<int>(call, luaval_to_int32,
                           [&](int tag) { call.object<Node>()->setTag(tag); });
    });
}

int lua_cocos2dx_Node_getTag(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnNumber(call.object<Node>()->getTag());
    });
}

int lua_cocos2dx_Node_setName(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        // setOne hands the converted string to the lambda by const reference, and the node takes
        // it from there.
        return setOne<std::string>(call, luaval_to_std_string, [&](const std::string& name) {
            call.object<Node>()->setName(name);
        });
    });
}

int lua_cocos2dx_Node_getName(lua_State* L) {
    return bind(L, kNode, __func__, [L](Call& call) {
        return getOne(call, [&] {
            const std::string& name = call.object<Node>()->getName();
            // The length is passed explicitly, so the whole std::string is pushed, including any
            // zero bytes inside it.
            lua_pushlstring(L, name.data(), name.size());
        });
    });
}

int lua_cocos2dx_Node_setAnchorPoint(lua_State* L) {
    return bind(L, kNode, __func__, [L](Call& call) {
        const int count = call.count();
        if (count != 1 && count != 2)
            return call.wrongCount(1);
        Vec2 anchor;
        // Same two forms as setPosition. The anchor is left to the engine without range checks
        // here.
        if (!pointArguments(L, count, &anchor))
            return call.invalidArguments();
        call.object<Node>()->setAnchorPoint(anchor);
        return call.returnSelf();
    });
}

int lua_cocos2dx_Node_getAnchorPoint(lua_State* L) {
    return bind(L, kNode, __func__, [L](Call& call) {
        // Pushes one {x, y} table through vec2_to_luaval, which getOne reports as its single
        // result.
        return getOne(call, [&] { vec2_to_luaval(L, call.object<Node>()->getAnchorPoint()); });
    });
}

int lua_cocos2dx_Node_setContentSize(lua_State* L) {
    return bind(L, kNode, __func__, [L](Call& call) {
        const int count = call.count();
        if (count != 1 && count != 2)
            return call.wrongCount(1);
        Size size;
        // Mirrors pointArguments for a Size: a size table at index 2, or width and height as two
        // numbers at indices 2 and 3.
        const bool converted = count == 1 ? luaval_to_size(L, 2, &size)
                                          : luaval_to_number(L, 2, &size.width) &&
                                                luaval_to_number(L, 3, &size.height);
        if (!converted)
            return call.invalidArguments();
        call.object<Node>()->setContentSize(size);
        return call.returnSelf();
    });
}

int lua_cocos2dx_Node_getContentSize(lua_State* L) {
    return bind(L, kNode, __func__, [L](Call& call) {
        return getOne(call, [&] { size_to_luaval(L, call.object<Node>()->getContentSize()); });
    });
}

// One number for both axes, or x and y.
int lua_cocos2dx_Node_setScale(lua_State* L) {
    return bind(L, kNode, __func__, [L](Call& call) {
        const int count = call.count();
        if (count != 1 && count != 2)
            return call.wrongCount(1);
        float scaleX = 0.0f;
        float scaleY = 0.0f;
        if (!luaval_to_number(L, 2, &scaleX) || (count == 2 && !luaval_to_number(L, 3, &scaleY)))
            return call.invalidArguments();
        // With one argument, both axes get it: setScale(2) calls setScale(2, 2). setScale(2, 3)
        // gives x 2 and y 3.
        call.object<Node>()->setScale(scaleX, count == 2 ? scaleY : scaleX);
        return call.returnSelf();
    });
}

int lua_cocos2dx_Node_getScale(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // Returns the engine's single scale value, whatever the two axes hold.
        return call.returnNumber(call.object<Node>()->getScale());
    });
}

int lua_cocos2dx_Node_setScaleX(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        return setOne<float>(call, luaval_to_number,
                             [&](float scale) { call.object<Node>()->setScaleX(scale); });
    });
}

int lua_cocos2dx_Node_getScaleX(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnNumber(call.object<Node>()->getScaleX());
    });
}

int lua_cocos2dx_Node_setScaleY(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        return setOne<float>(call, luaval_to_number,
                             [&](float scale) { call.object<Node>()->setScaleY(scale); });
    });
}

int lua_cocos2dx_Node_getScaleY(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnNumber(call.object<Node>()->getScaleY());
    });
}

int lua_cocos2dx_Node_setRotation(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        return setOne<float>(call, luaval_to_number,
                             [&](float degrees) { call.object<Node>()->setRotation(degrees); });
    });
}

int lua_cocos2dx_Node_getRotation(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnNumber(call.object<Node>()->getRotation());
    });
}

int lua_cocos2dx_Node_setColor(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        return setOne<Color3B>(call, luaval_to_color3b,
                               [&](const Color3B& color) { call.object<Node>()->setColor(color); });
    });
}

int lua_cocos2dx_Node_getColor(lua_State* L) {
    return bind(L, kNode, __func__, [L](Call& call) {
        return getOne(call, [&] { color3b_to_luaval(L, call.object<Node>()->getColor()); });
    });
}

int lua_cocos2dx_Node_setOpacity(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        // Read as a 16-bit unsigned number, then narrowed to uint8_t. The cast keeps the low eight
        // bits, so 128 arrives as 128.
        return setOne<uint16_t>(call, luaval_to_uint16, [&](uint16_t opacity) {
            call.object<Node>()->setOpacity(static_cast<uint8_t>(opacity));
        });
    });
}

int lua_cocos2dx_Node_getOpacity(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnNumber(call.object<Node>()->getOpacity());
    });
}

int lua_cocos2dx_Node_setCameraMask(lua_State* L) {
    return bind(L, kNode, __func__, [L](Call& call) {
        const int count = call.count();
        if (count != 1 && count != 2)
            return call.wrongCount(1);
        // The mask is read as an unsigned short.
        unsigned short mask = 0;
        // When the second argument is omitted, the mask also goes to the children.
        bool applyChildren = true;
        if (!luaval_to_ushort(L, 2, &mask) ||
            (count == 2 && !luaval_to_boolean(L, 3, &applyChildren)))
            return call.invalidArguments();
        call.object<Node>()->setCameraMask(mask, applyChildren);
        return call.returnSelf();
    });
}

int lua_cocos2dx_Node_getCameraMask(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnNumber(call.object<Node>()->getCameraMask());
    });
}

int lua_cocos2dx_Node_runAction(lua_State* L) {
    return bind(L, kNode, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        Action* action = nullptr;
        if (!luaval_to_object<Action>(L, 2, "cc.Action", &action) || action == nullptr)
            return call.invalidArguments();
        // Replies with the action that the engine's runAction returns, not with the node, so the
        // script can keep it for a later stopAction.
        return call.returnObject(call.object<Node>()->runAction(action), "cc.Action");
    });
}

int lua_cocos2dx_Node_stopAction(lua_State* L) {
    return bind(L, kNode, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        Action* action = nullptr;
        if (!luaval_to_object<Action>(L, 2, "cc.Action", &action) || action == nullptr)
            return call.invalidArguments();
        // The action must be a non-nil cc.Action. The reply is the node itself.
        call.object<Node>()->stopAction(action);
        return call.returnSelf();
    });
}

int lua_cocos2dx_Node_stopAllActions(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        call.object<Node>()->stopAllActions();
        return call.returnSelf();
    });
}

int lua_cocos2dx_Node_getNumberOfRunningActions(lua_State* L) {
    return bind(L, kNode, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnNumber(call.object<Node>()->getNumberOfRunningActions());
    });
}

// A point converted by one of the node's space conversions, as {x, y}.
Reply convertPoint(Call& call, Vec2 (Node::*convert)(const Vec2&) const) {
    // convert is a pointer to a const Node member taking and returning a Vec2. This lets one body
    // serve all four space conversions.
    if (call.count() != 1)
        return call.wrongCount(1);
    Vec2 point;
    // Only the {x, y} table form is accepted here. Two separate numbers make luaval_to_vec2 fail.
    if (!luaval_to_vec2(call.state(), 2, &point))
        return call.invalidArguments();
    // Calls the chosen member on the bound node and pushes the converted point as one table.
    vec2_to_luaval(call.state(), (call.object<Node>()->*convert)(point));
    return call.returnValues(1);
}

int lua_cocos2dx_Node_convertToWorldSpace(lua_State* L) {
    // Each of the four conversion wrappers differs only in the member pointer it passes to
    // convertPoint.
    return bind(L, kNode, __func__,
                [](Call& call) { return convertPoint(call, &Node::convertToWorldSpace); });
}

int lua_cocos2dx_Node_convertToNodeSpace(lua_State* L) {
    return bind(L, kNode, __func__,
                [](Call& call) { return convertPoint(call, &Node::convertToNodeSpace); });
}

int lua_cocos2dx_Node_convertToWorldSpaceAR(lua_State* L) {
    return bind(L, kNode, __func__,
                [](Call& call) { return convertPoint(call, &Node::convertToWorldSpaceAR); });
}

int lua_cocos2dx_Node_convertToNodeSpaceAR(lua_State* L) {
    return bind(L, kNode, __func__,
                [](Call& call) { return convertPoint(call, &Node::convertToNodeSpaceAR); });
}

int lua_cocos2dx_Node_getBoundingBox(lua_State* L) {
    return bind(L, kNode, __func__, [L](Call& call) {
        // The box is pushed as one rect table through rect_to_luaval.
        return getOne(call, [&] { rect_to_luaval(L, call.object<Node>()->getBoundingBox()); });
    });
}

// ---- cc.Sprite

// create(), create(file) or create(file, rect).
int lua_cocos2dx_Sprite_create(lua_State* L) {
    return bind(L, kSprite, __func__, [L](Call& call) {
        const int count = call.count();
        // At most two arguments: none builds an empty sprite, one is a file path, two are a file
        // path and a rect.
        if (count > 2)
            return call.wrongStaticCount(2);
        // A call with no arguments goes straight to the engine without touching the stack.
        if (count == 0)
            return call.returnObject(Sprite::create(), "cc.Sprite");
        std::string file;
        Rect rect;
        // The rect at index 3 is converted only when two arguments were given.
        if (!luaval_to_std_string(L, 2, &file) || (count == 2 && !luaval_to_rect(L, 3, &rect)))
            return call.invalidArguments();
        // The rect overload is chosen only for two arguments, so a one-argument call never uses
        // the default Rect above.
        return call.returnObject(count == 1 ? Sprite::create(file) : Sprite::create(file, rect),
                                 "cc.Sprite");
    });
}

// createWithTexture(texture[, rect[, rotated]]); nil for a nil texture.
int lua_cocos2dx_Sprite_createWithTexture(lua_State* L) {
    return bind(L, kSprite, __func__, [L](Call& call) {
        const int count = call.count();
        // One to three arguments: texture, optional rect, optional rotated flag.
        if (count < 1 || count > 3)
            return call.wrongStaticCount(1);
        Texture2D* texture = nullptr;
        Rect rect;
        bool rotated = false;
        if (!luaval_to_object<Texture2D>(L, 2, "cc.Texture2D", &texture) ||
            (count >= 2 && !luaval_to_rect(L, 3, &rect)) ||
            (count == 3 && !luaval_to_boolean(L, 4, &rotated)))
            return call.invalidArguments();
        // With two arguments, the rect overload is called with rotated still false, its initial
        // value.
        Sprite* sprite = count == 1 ? Sprite::createWithTexture(texture)
                                    : Sprite::createWithTexture(texture, rect, rotated);
        return call.returnObject(sprite, "cc.Sprite");
    });
}

int lua_cocos2dx_Sprite_createWithSpriteFrame(lua_State* L) {
    return bind(L, kSprite, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongStaticCount(1);
        SpriteFrame* frame = nullptr;
        // The frame is converted and passed on without a null check of its own.
        if (!luaval_to_object<SpriteFrame>(L, 2, "cc.SpriteFrame", &frame))
            return call.invalidArguments();
        return call.returnObject(Sprite::createWithSpriteFrame(frame), "cc.Sprite");
    });
}

int lua_cocos2dx_Sprite_createWithSpriteFrameName(lua_State* L) {
    return bind(L, kSprite, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongStaticCount(1);
        std::string name;
        if (!luaval_to_std_string(L, 2, &name))
            return call.invalidArguments();
        // The name is looked up by the engine. Its result is wrapped as cc.Sprite.
        return call.returnObject(Sprite::createWithSpriteFrameName(name), "cc.Sprite");
    });
}

int lua_cocos2dx_Sprite_initWithFile(lua_State* L) {
    return bind(L, kSprite, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        std::string file;
        if (!luaval_to_std_string(L, 2, &file))
            return call.invalidArguments();
        // Works on an existing sprite and returns the engine's success flag rather than self.
        return call.returnBoolean(call.object<Sprite>()->initWithFile(file));
    });
}

// setTexture(texture) or setTexture(file).
int lua_cocos2dx_Sprite_setTexture(lua_State* L) {
    return bind(L, kSprite, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        Sprite* sprite = call.object<Sprite>();
        Texture2D* texture = nullptr;
        // The argument is first tried as a cc.Texture2D. Only if that conversion fails is index 2
        // read again as a file path, so the order decides which overload a value reaches.
        if (luaval_to_object<Texture2D>(L, 2, "cc.Texture2D", &texture)) {
            sprite->setTexture(texture);
            return call.returnSelf();
        }
        std::string file;
        if (!luaval_to_std_string(L, 2, &file))
            return call.invalidArguments();
        // The file-path overload of the engine's setTexture.
        sprite->setTexture(file);
        return call.returnSelf();
    });
}

int lua_cocos2dx_Sprite_getTexture(lua_State* L) {
    return bind(L, kSprite, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnObject(call.object<Sprite>()->getTexture(), "cc.Texture2D");
    });
}

// setTextureRect(rect) or setTextureRect(rect, rotated, untrimmed size).
int lua_cocos2dx_Sprite_setTextureRect(lua_State* L) {
    return bind(L, kSprite, __func__, [L](Call& call) {
        const int count = call.count();
        // Only one or three arguments are accepted. A two-argument call is rejected, because the
        // rotated flag and the untrimmed size go together.
        if (count != 1 && count != 3)
            return call.wrongCount(1);
        Rect rect;
        bool rotated = false;
        Size untrimmed;
        // With three arguments, rotated is read at index 3 and the untrimmed size at index 4. Both
        // must convert.
        if (!luaval_to_rect(L, 2, &rect) || (count == 3 && (!luaval_to_boolean(L, 3, &rotated) ||
                                                            !luaval_to_size(L, 4, &untrimmed))))
            return call.invalidArguments();
        if (count == 1)
            call.object<Sprite>()->setTextureRect(rect);
        else
            call.object<Sprite>()->setTextureRect(rect, rotated, untrimmed);
        return call.returnSelf();
    });
}

int lua_cocos2dx_Sprite_getTextureRect(lua_State* L) {
    return bind(L, kSprite, __func__, [L](Call& call) {
        // The texture rect comes back as one rect table.
        return getOne(call, [&] { rect_to_luaval(L, call.object<Sprite>()->getTextureRect()); });
    });
}

int lua_cocos2dx_Sprite_setSpriteFrame(lua_State* L) {
    return bind(L, kSprite, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        SpriteFrame* frame = nullptr;
        // Unlike createWithSpriteFrame, this rejects a nil frame before calling the engine.
        if (!luaval_to_object<SpriteFrame>(L, 2, "cc.SpriteFrame", &frame) || frame == nullptr)
            return call.invalidArguments();
        call.object<Sprite>()->setSpriteFrame(frame);
        return call.returnSelf();
    });
}

int lua_cocos2dx_Sprite_getSpriteFrame(lua_State* L) {
    return bind(L, kSprite, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // The current frame is wrapped as cc.SpriteFrame.
        return call.returnObject(call.object<Sprite>()->getSpriteFrame(), "cc.SpriteFrame");
    });
}

// setBlendFunc(src, dst) or setBlendFunc({src = ..., dst = ...}).
int lua_cocos2dx_Sprite_setBlendFunc(lua_State* L) {
    return bind(L, kSprite, __func__, [L](Call& call) {
        const int count = call.count();
        // One table argument or two numbers are accepted. 2 is what wrongCount receives.
        if (count != 1 && count != 2)
            return call.wrongCount(2);
        unsigned int src = 0;
        unsigned int dst = 0;
        bool converted = false;
        // Two arguments are read as unsigned 32-bit numbers at indices 2 and 3.
        if (count == 2) {
            converted = luaval_to_uint32(L, 2, &src) && luaval_to_uint32(L, 3, &dst);
        } else if (lua_istable(L, 2)) {
            // After both lua_getfield calls, src sits at -2 and dst at -1, which is why the
            // conversions read those indices.
            lua_getfield(L, 2, "src");
            lua_getfield(L, 2, "dst");
            converted = luaval_to_uint32(L, -2, &src) && luaval_to_uint32(L, -1, &dst);
            // Both fetched fields are popped whether or not they converted, so the stack is
            // balanced before the reply.
            lua_pop(L, 2);
        }
        if (!converted)
            return call.invalidArguments();
        // The two values fill BlendFunc in src, dst order.
        call.object<Sprite>()->setBlendFunc(BlendFunc{src, dst});
        return call.returnSelf();
    });
}

// {src = ..., dst = ...}
int lua_cocos2dx_Sprite_getBlendFunc(lua_State* L) {
    return bind(L, kSprite, __func__, [L](Call& call) {
        return getOne(call, [&] {
            const BlendFunc& blend = call.object<Sprite>()->getBlendFunc();
            // Reserves no array slots and two hash slots, for the src and dst fields.
            lua_createtable(L, 0, 2);
            lua_pushnumber(L, blend.src);
            // lua_setfield pops the pushed number into the table at -2, so the table stays on top
            // for the next field.
            lua_setfield(L, -2, "src");
            lua_pushnumber(L, blend.dst);
            lua_setfield(L, -2, "dst");
        });
    });
}

int lua_cocos2dx_Sprite_setFlippedX(lua_State* L) {
    return bind(L, kSprite, __func__, [](Call& call) {
        // The argument must convert as a boolean.
        return setOne<bool>(call, luaval_to_boolean,
                            [&](bool flipped) { call.object<Sprite>()->setFlippedX(flipped); });
    });
}

int lua_cocos2dx_Sprite_isFlippedX(lua_State* L) {
    return bind(L, kSprite, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnBoolean(call.object<Sprite>()->isFlippedX());
    });
}

int lua_cocos2dx_Sprite_setFlippedY(lua_State* L) {
    return bind(L, kSprite, __func__, [](Call& call) {
        return setOne<bool>(call, luaval_to_boolean,
                            [&](bool flipped) { call.object<Sprite>()->setFlippedY(flipped); });
    });
}

int lua_cocos2dx_Sprite_isFlippedY(lua_State* L) {
    return bind(L, kSprite, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnBoolean(call.object<Sprite>()->isFlippedY());
    });
}

int lua_cocos2dx_Sprite_setGLProgramState(lua_State* L) {
    return bind(L, kSprite, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        GLProgramState* state = nullptr;
        // The state is converted as cc.GLProgramState and passed to the sprite.
        if (!luaval_to_object<GLProgramState>(L, 2, "cc.GLProgramState", &state))
            return call.invalidArguments();
        call.object<Sprite>()->setGLProgramState(state);
        return call.returnSelf();
    });
}

int lua_cocos2dx_Sprite_getGLProgramState(lua_State* L) {
    return bind(L, kSprite, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // The sprite's current state is wrapped with the cc.GLProgramState type name.
        return call.returnObject(call.object<Sprite>()->getGLProgramState(), "cc.GLProgramState");
    });
}

// ---- cc.Camera

// A camera made from four numbers by make.
Reply cameraOfFourNumbers(Call& call, Camera* (*make)(float, float, float, float)) {
    // Exactly four numbers are required. A bad count is reported as a static-call count error.
    if (call.count() != 4)
        return call.wrongStaticCount(4);
    float values[4] = {};
    for (int i = 0; i < 4; ++i) {
        // Reads stack indices 2 to 5 in order and stops at the first value that is not a number.
        if (!luaval_to_number(call.state(), 2 + i, &values[i]))
            return call.invalidArguments();
    }
    // The four values reach make in the order they were given.
    return call.returnObject(make(values[0], values[1], values[2], values[3]), "cc.Camera");
}

int lua_cocos2dx_Camera_createOrthographic(lua_State* L) {
    // The orthographic and perspective constructors share cameraOfFourNumbers and differ only in
    // the factory pointer.
    return bind(L, kCamera, __func__,
                [](Call& call) { return cameraOfFourNumbers(call, &Camera::createOrthographic); });
}

int lua_cocos2dx_Camera_createPerspective(lua_State* L) {
    return bind(L, kCamera, __func__,
                [](Call& call) { return cameraOfFourNumbers(call, &Camera::createPerspective); });
}

int lua_cocos2dx_Camera_getDefaultCamera(lua_State* L) {
    return bind(L, kCamera, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongStaticCount(0);
        // Takes no arguments and wraps whatever camera the engine returns as its default.
        return call.returnObject(Camera::getDefaultCamera(), "cc.Camera");
    });
}

int lua_cocos2dx_Camera_setCameraFlag(lua_State* L) {
    return bind(L, kCamera, __func__, [](Call& call) {
        return setOne<unsigned short>(call, luaval_to_ushort, [&](unsigned short flag) {
            // The number is cast directly to CameraFlag, with no check that it names a defined
            // flag.
            call.object<Camera>()->setCameraFlag(static_cast<CameraFlag>(flag));
        });
    });
}

int lua_cocos2dx_Camera_getCameraFlag(lua_State* L) {
    return bind(L, kCamera, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // The enum is cast to unsigned short so it can be returned as a Lua number.
        return call.returnNumber(
            static_cast<unsigned short>(call.object<Camera>()->getCameraFlag()));
    });
}

int lua_cocos2dx_Camera_setDepth(lua_State* L) {
    return bind(L, kCamera, __func__, [](Call& call) {
        return setOne<int>(call, luaval_to_int32, [&](int depth) {
            // Read as a 32-bit int, then narrowed to int8_t for the engine. Small depths such as 3
            // pass unchanged.
            call.object<Camera>()->setDepth(static_cast<int8_t>(depth));
        });
    });
}

int lua_cocos2dx_Camera_getDepth(lua_State* L) {
    return bind(L, kCamera, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // Returns the engine's depth as a number.
        return call.returnNumber(call.object<Camera>()->getDepth());
    });
}

// projectGL({x, y[, z]}): the window point {x, y}, origin bottom-left.
int lua_cocos2dx_Camera_projectGL(lua_State* L) {
    return bind(L, kCamera, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        // The point must be a table. A point given as separate numbers is rejected.
        if (!lua_istable(L, 2))
            return call.invalidArguments();
        float coords[3] = {};
        const char* names[3] = {"x", "y", "z"};
        for (int i = 0; i < 3; ++i) {
            lua_getfield(L, 2, names[i]);
            // lua_tonumber gives 0 for a missing or non-numeric field, so every field absent from
            // the table counts as 0. For example, {x = 10, y = 20} becomes Vec3(10, 20, 0).
            coords[i] = static_cast<float>(lua_tonumber(L, -1));
            // Each fetched field is popped at once, so the table stays at index 2 throughout the
            // loop.
            lua_pop(L, 1);
        }
        // The projected point is pushed as one {x, y} table.
        vec2_to_luaval(L, call.object<Camera>()->projectGL(Vec3(coords[0], coords[1], coords[2])));
        return call.returnValues(1);
    });
}

// ---- cc.DrawNode

int lua_cocos2dx_DrawNode_create(lua_State* L) {
    return bind(L, kDrawNode, __func__, [L](Call& call) {
        const int count = call.count();
        if (count > 1)
            return call.wrongStaticCount(1);
        // Starts from the engine's default width, so create() and create(width) both reach the
        // same one-argument engine call.
        float lineWidth = DrawNode::DEFAULT_LINE_WIDTH;
        if (count == 1 && !luaval_to_number(L, 2, &lineWidth))
            return call.invalidArguments();
        return call.returnObject(DrawNode::create(lineWidth), "cc.DrawNode");
    });
}

// drawSegment(from, to, radius, colour {r, g, b, a} in 0..1).
int lua_cocos2dx_DrawNode_drawSegment(lua_State* L) {
    return bind(L, kDrawNode, __func__, [L](Call& call) {
        // All four arguments are required: from point, to point, radius and colour.
        if (call.count() != 4)
            return call.wrongCount(4);
        Vec2 from;
        Vec2 to;
        float radius = 0.0f;
        Color4F color;
        // Both points must be {x, y} tables, and the colour must convert through
        // luaval_to_color4f.
        if (!luaval_to_vec2(L, 2, &from) || !luaval_to_vec2(L, 3, &to) ||
            !luaval_to_number(L, 4, &radius) || !luaval_to_color4f(L, 5, &color))
            return call.invalidArguments();
        call.object<DrawNode>()->drawSegment(from, to, radius, color);
        return call.returnSelf();
    });
}

int lua_cocos2dx_DrawNode_clear(lua_State* L) {
    return bind(L, kDrawNode, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // Takes no arguments and replies with self.
        call.object<DrawNode>()->clear();
        return call.returnSelf();
    });
}

int lua_cocos2dx_DrawNode_setLineWidth(lua_State* L) {
    return bind(L, kDrawNode, __func__, [](Call& call) {
        // The new width is passed to the engine as a float.
        return setOne<float>(call, luaval_to_number,
                             [&](float width) { call.object<DrawNode>()->setLineWidth(width); });
    });
}

int lua_cocos2dx_DrawNode_getLineWidth(lua_State* L) {
    return bind(L, kDrawNode, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // Returns the current width as a number.
        return call.returnNumber(call.object<DrawNode>()->getLineWidth());
    });
}

} // namespace

void register_cocos2dx_nodes(lua_State* L) {
    // Node is registered with "cc.Ref" as its base name. Its create entry is marked static, and
    // every entry without a kind is registered as an instance method.
    registerClass<Node>(L, kNode, "cc.Ref",
                        {{"create", lua_cocos2dx_Node_create, MethodKind::Static},
                         {"addChild", lua_cocos2dx_Node_addChild},
                         {"removeChild", lua_cocos2dx_Node_removeChild},
                         {"removeChildByTag", lua_cocos2dx_Node_removeChildByTag},
                         {"removeFromParent", lua_cocos2dx_Node_removeFromParent},
                         {"removeAllChildren", lua_cocos2dx_Node_removeAllChildren},
                         {"getChildren", lua_cocos2dx_Node_getChildren},
                         {"getChildByTag", lua_cocos2dx_Node_getChildByTag},
                         {"getChildByName", lua_cocos2dx_Node_getChildByName},
                         {"getChildrenCount", lua_cocos2dx_Node_getChildrenCount},
                         {"getParent", lua_cocos2dx_Node_getParent},
                         {"setPosition", lua_cocos2dx_Node_setPosition},
                         {"getPosition", lua_cocos2dx_Node_getPosition},
                         {"setPositionX", lua_cocos2dx_Node_setPositionX},
                         {"getPositionX", lua_cocos2dx_Node_getPositionX},
                         {"setPositionY", lua_cocos2dx_Node_setPositionY},
                         {"getPositionY", lua_cocos2dx_Node_getPositionY},
                         {"setVisible", lua_cocos2dx_Node_setVisible},
                         {"isVisible", lua_cocos2dx_Node_isVisible},
                         {"setLocalZOrder", lua_cocos2dx_Node_setLocalZOrder},
                         {"getLocalZOrder", lua_cocos2dx_Node_getLocalZOrder},
                         {"setTag", lua_cocos2dx_Node_setTag},
                         {"getTag", lua_cocos2dx_Node_getTag},
                         {"setName", lua_cocos2dx_Node_setName},
                         {"getName", lua_cocos2dx_Node_getName},
                         {"setAnchorPoint", lua_cocos2dx_Node_setAnchorPoint},
                         {"getAnchorPoint", lua_cocos2dx_Node_getAnchorPoint},
                         {"setContentSize", lua_cocos2dx_Node_setContentSize},
                         {"getContentSize", lua_cocos2dx_Node_getContentSize},
                         {"setScale", lua_cocos2dx_Node_setScale},
                         {"getScale", lua_cocos2dx_Node_getScale},
                         {"setScaleX", lua_cocos2dx_Node_setScaleX},
                         {"getScaleX", lua_cocos2dx_Node_getScaleX},
                         {"setScaleY", lua_cocos2dx_Node_setScaleY},
                         {"getScaleY", lua_cocos2dx_Node_getScaleY},
                         {"setRotation", lua_cocos2dx_Node_setRotation},
                         {"getRotation", lua_cocos2dx_Node_getRotation},
                         {"setColor", lua_cocos2dx_Node_setColor},
                         {"getColor", lua_cocos2dx_Node_getColor},
                         {"setOpacity", lua_cocos2dx_Node_setOpacity},
                         {"getOpacity", lua_cocos2dx_Node_getOpacity},
                         {"setCameraMask", lua_cocos2dx_Node_setCameraMask},
                         {"getCameraMask", lua_cocos2dx_Node_getCameraMask},
                         {"runAction", lua_cocos2dx_Node_runAction},
                         {"stopAction", lua_cocos2dx_Node_stopAction},
                         {"stopAllActions", lua_cocos2dx_Node_stopAllActions},
                         {"getNumberOfRunningActions", lua_cocos2dx_Node_getNumberOfRunningActions},
                         {"convertToWorldSpace", lua_cocos2dx_Node_convertToWorldSpace},
                         {"convertToNodeSpace", lua_cocos2dx_Node_convertToNodeSpace},
                         {"convertToWorldSpaceAR", lua_cocos2dx_Node_convertToWorldSpaceAR},
                         {"convertToNodeSpaceAR", lua_cocos2dx_Node_convertToNodeSpaceAR},
                         {"getBoundingBox", lua_cocos2dx_Node_getBoundingBox}});
    // Sprite is registered with "cc.Node" as its base name, after Node has been registered above.
    // Its four create entries are static.
    registerClass<Sprite>(
        L, kSprite, "cc.Node",
        {{"create", lua_cocos2dx_Sprite_create, MethodKind::Static},
         {"createWithTexture", lua_cocos2dx_Sprite_createWithTexture, MethodKind::Static},
         {"createWithSpriteFrame", lua_cocos2dx_Sprite_createWithSpriteFrame, MethodKind::Static},
         {"createWithSpriteFrameName", lua_cocos2dx_Sprite_createWithSpriteFrameName,
          MethodKind::Static},
         {"initWithFile", lua_cocos2dx_Sprite_initWithFile},
         {"setTexture", lua_cocos2dx_Sprite_setTexture},
         {"getTexture", lua_cocos2dx_Sprite_getTexture},
         {"setTextureRect", lua_cocos2dx_Sprite_setTextureRect},
         {"getTextureRect", lua_cocos2dx_Sprite_getTextureRect},
         {"setSpriteFrame", lua_cocos2dx_Sprite_setSpriteFrame},
         {"getSpriteFrame", lua_cocos2dx_Sprite_getSpriteFrame},
         {"setBlendFunc", lua_cocos2dx_Sprite_setBlendFunc},
         {"getBlendFunc", lua_cocos2dx_Sprite_getBlendFunc},
         {"setFlippedX", lua_cocos2dx_Sprite_setFlippedX},
         {"isFlippedX", lua_cocos2dx_Sprite_isFlippedX},
         {"setFlippedY", lua_cocos2dx_Sprite_setFlippedY},
         {"isFlippedY", lua_cocos2dx_Sprite_isFlippedY},
         {"setGLProgramState", lua_cocos2dx_Sprite_setGLProgramState},
         {"getGLProgramState", lua_cocos2dx_Sprite_getGLProgramState}});
    // Camera is also registered with "cc.Node" as its base name. Its three entries that build or
    // fetch a camera are static.
    registerClass<Camera>(
        L, kCamera, "cc.Node",
        {{"createOrthographic", lua_cocos2dx_Camera_createOrthographic, MethodKind::Static},
         {"createPerspective", lua_cocos2dx_Camera_createPerspective, MethodKind::Static},
         {"getDefaultCamera", lua_cocos2dx_Camera_getDefaultCamera, MethodKind::Static},
         {"setCameraFlag", lua_cocos2dx_Camera_setCameraFlag},
         {"getCameraFlag", lua_cocos2dx_Camera_getCameraFlag},
         {"setDepth", lua_cocos2dx_Camera_setDepth},
         {"getDepth", lua_cocos2dx_Camera_getDepth},
         {"projectGL", lua_cocos2dx_Camera_projectGL}});
    // DrawNode follows the same pattern: a static create entry, with the rest as instance methods.
    registerClass<DrawNode>(L, kDrawNode, "cc.Node",
                            {{"create", lua_cocos2dx_DrawNode_create, MethodKind::Static},
                             {"drawSegment", lua_cocos2dx_DrawNode_drawSegment},
                             {"clear", lua_cocos2dx_DrawNode_clear},
                             {"setLineWidth", lua_cocos2dx_DrawNode_setLineWidth},
                             {"getLineWidth", lua_cocos2dx_DrawNode_getLineWidth}});
}
