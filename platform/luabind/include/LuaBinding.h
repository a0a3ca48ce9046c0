#pragma once

// One shape for every method binding, the engine's and the client's:
//
//   const luabinding::BoundClass kNode("cc.Node", "Node", "lua_cocos2dx_Node_");
//
//   int lua_cocos2dx_Node_setTag(lua_State* L) {
//       return luabinding::bind(L, kNode, __func__, [L](luabinding::Call& call) {
//           if (call.count() != 1)
//               return call.wrongCount(1);
//           int tag = 0;
//           if (!luaval_to_int32(L, 2, &tag))
//               return call.invalidArguments();
//           call.object<Node>()->setTag(tag);
//           return call.returnSelf();
//       });
//   }
//
//   luabinding::registerClass<Node>(L, kNode, "cc.Ref", {
//       {"create", lua_cocos2dx_Node_create, luabinding::MethodKind::Static},
//       {"setTag", lua_cocos2dx_Node_setTag},
//   });
//
// Checks first, then one call, then the push. An instance method that finds no live object at
// index 1 (nil, or the handle of an object that was destroyed) raises
// "invalid 'cobj' in function '<binding name>'" from call.object(). A binding's function name is
// its binding name, the one that "invalid arguments in function '...'" shows; its Lua-visible name
// in the wrong-count error ("cc.Node:setTag") is the class's Lua name, a colon and what follows the
// class's binding prefix ("_constructor" gives the class name: "cc.Node:Node"). No name is
// spelled by hand in a body.
//
// Lua errors jump over C++ destructors, so a body returns a Reply and bind() raises the error
// once the body's locals are gone.
#include "LuaBasicConversions.h"
#include "tolua_fix.h"

#include <initializer_list>
#include <string>
#include <typeinfo>

namespace luabinding {

// Instance methods take their object at index 1. Static ones (constructors, create, Inst, ...)
// are called on the class table and ignore it, and so do the few methods that use no object.
enum class MethodKind { Instance, Static };

struct Method {
    const char* name;
    lua_CFunction func;
    MethodKind kind = MethodKind::Instance;
};

// The registry table that lists the static methods of every class registered here:
// registry[kStaticMethods][<usertype>][<method>] = true.
inline constexpr char kStaticMethods[] = "luabinding_static_methods";

// The names of one bound class.
class BoundClass {
public:
    // luaName: the usertype ("cc.Node", "netClient"); className: the class table's name and the
    // key of the cast map ("Node", "netClient"); bindingPrefix: what every binding function's
    // name starts with before the method ("lua_cocos2dx_Node_").
    BoundClass(std::string luaName, std::string className, std::string bindingPrefix);

    const char* luaName() const { return _luaName.c_str(); }
    const char* className() const { return _className.c_str(); }
    // The method part of a binding name: what follows the prefix, or the whole name.
    const char* methodOf(const char* bindingName) const;

private:
    std::string _luaName;
    std::string _className;
    std::string _bindingPrefix;
};

// The three texts of the wrong-count error; they differ only after the last number.
enum class CountMessage {
    Instance, // "... was expecting %d \n": instance methods and constructors
    Static,   // "... was expecting %d\n ": the other static methods
    Plain,    // "... was expecting %d\n"
};

class Call;

// How a body ends: values to return, or an error that bind() raises.
class Reply {
public:
    int finish(const Call& call) const;

private:
    friend class Call;
    enum class Kind { Values, Self, WrongCount, InvalidArguments, NoObject, Message, TypeError };
    Reply(Kind kind, int given, int expected, CountMessage message, const char* text,
          const tolua_Error& typeError = {})
        : _kind(kind), _given(given), _expected(expected), _message(message), _text(text),
          _typeError(typeError) {}

    Kind _kind;
    int _given;
    int _expected;
    CountMessage _message;
    // The Lua name of a wrong-count error, or the message of a Message or TypeError.
    const char* _text;
    tolua_Error _typeError;
};

// One call of a binding: its arguments, its object, and the ways to end it.
class Call {
public:
    Call(lua_State* L, const BoundClass& boundClass, const char* bindingName)
        : _L(L), _class(&boundClass), _bindingName(bindingName) {}

    lua_State* state() const { return _L; }
    const BoundClass& boundClass() const { return *_class; }
    const char* bindingName() const { return _bindingName; }

    // Arguments proper, after the object or class table at index 1.
    int count() const { return lua_gettop(_L) - 1; }
    // The native object at index 1; its type is not tested. Without one (nil, a class table, a
    // handle cut off from its destroyed object) the body ends here and bind() raises the error.
    template <class T> T* object() const {
        void* object = tolua_tousertype(_L, 1, nullptr);
        if (object == nullptr)
            throwNoObject();
        return static_cast<T*>(object);
    }
    // What object() throws; only bind() catches it.
    struct NoObject {};

    // The body pushed count values.
    Reply returnValues(int count) const { return {Reply::Kind::Values, count, 0, {}, nullptr}; }
    Reply returnNothing() const { return returnValues(0); }
    // The object itself (index 1), so that calls can be chained.
    Reply returnSelf() const { return {Reply::Kind::Self, 0, 0, {}, nullptr}; }
    // Every numeric result is a Lua number.
    template <class Number> Reply returnNumber(Number value) const {
        tolua_pushnumber(_L, static_cast<lua_Number>(value));
        return returnValues(1);
    }
    Reply returnBoolean(bool value) const {
        tolua_pushboolean(_L, value);
        return returnValues(1);
    }
    // Under its most derived Lua type (engine objects with their reference ids), or nil.
    template <class T> Reply returnObject(T* object, const char* luaName) const {
        object_to_luaval<T>(_L, luaName, object);
        return returnValues(1);
    }

    // The wrong-count error with the count given and the count expected.
    Reply wrongCount(int expected, CountMessage message = CountMessage::Instance) const {
        return {Reply::Kind::WrongCount, count(), expected, message, nullptr};
    }
    Reply wrongStaticCount(int expected) const {
        return wrongCount(expected, CountMessage::Static);
    }
    // For the few bindings whose message names something else than their Lua name.
    Reply wrongCountNaming(const char* luaName, int expected,
                           CountMessage message = CountMessage::Instance) const {
        return {Reply::Kind::WrongCount, count(), expected, message, luaName};
    }
    // "invalid arguments in function '<binding name>'", nothing returned.
    Reply invalidArguments() const { return {Reply::Kind::InvalidArguments, 0, 0, {}, nullptr}; }
    // "invalid 'cobj' in function '<binding name>'": no live object at index 1.
    Reply noObject() const { return {Reply::Kind::NoObject, 0, 0, {}, nullptr}; }
    // An error of its own text.
    Reply error(const char* message) const { return {Reply::Kind::Message, 0, 0, {}, message}; }
    // tolua's type error: a message beginning "#f" is expanded with the argument's number and
    // types ("#ferror in function 'setSkin'.").
    Reply typeError(const char* message, const tolua_Error& failure) const {
        return {Reply::Kind::TypeError, 0, 0, {}, message, failure};
    }

private:
    [[noreturn]] static void throwNoObject();

    lua_State* _L;
    const BoundClass* _class;
    const char* _bindingName;
};

// The body's reply, or the error of a body that found no object.
template <class Body> Reply runBody(Call& call, Body& body) {
    try {
        return body(call);
    } catch (const Call::NoObject&) {
        return call.noObject();
    }
}

// Runs a binding body, a callable taking Call& and returning Reply, and finishes its reply.
template <class Body>
int bind(lua_State* L, const BoundClass& boundClass, const char* bindingName, Body&& body) {
    Call call(L, boundClass, bindingName);
    const Reply reply = runBody(call, body);
    return reply.finish(call);
}

// Lets the objects of a registered class find its own methods without tolua++'s walk over peer
// tables and base classes, and lets the collector pass over objects the engine destroyed; what
// any lookup or collection does stays the same.
void speedUpEvents(lua_State* L, const char* luaName);

// Puts the methods, in the order given, into the class table at the top of the stack, and lists
// the static ones under the usertype luaName.
void putMethods(lua_State* L, const char* luaName, std::initializer_list<Method> methods);

// Registers a class inside the module that is open (the global table or "cc"), its methods in
// the order given, and its names in both type maps. collector destroys the objects handed to
// the Lua collector with pushCollected.
template <class T>
void registerClass(lua_State* L, const BoundClass& boundClass, const char* base,
                   std::initializer_list<Method> methods, lua_CFunction collector = nullptr) {
    tolua_usertype(L, boundClass.luaName());
    tolua_cclass(L, boundClass.className(), boundClass.luaName(), base, collector);
    tolua_beginmodule(L, boundClass.className());
    putMethods(L, boundClass.luaName(), methods);
    tolua_endmodule(L);
    speedUpEvents(L, boundClass.luaName());
    g_luaType[typeid(T).name()] = boundClass.luaName();
    g_typeCast[boundClass.className()] = boundClass.luaName();
}

// Adds methods to a class registered before; nothing when no such class is.
void addMethods(lua_State* L, const char* luaName, std::initializer_list<Method> methods);

// Cuts the handles of a plain object (one pushed with tolua_pushusertype) off from it in every
// live Lua state, as the destruction of an engine object does: a later call through one finds
// no object, no collector destroys it, and a new object at the same address gets a new handle.
void cutOffFromLua(void* object, const char* luaType);

// The collector of a class whose `new` objects belong to Lua. The handle is cut off too: a
// finalizer collected in the same pass (all of them when a state closes) may still call through it.
template <class T> int collect(lua_State* L) {
    delete static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    if (auto* handle = static_cast<void**>(lua_touserdata(L, 1)))
        *handle = nullptr;
    return 0;
}

// Pushes a new plain object and hands it to the Lua collector.
template <class T> void pushCollected(lua_State* L, T* object, const char* luaName) {
    tolua_pushusertype(L, object, luaName);
    tolua_register_gc(L, lua_gettop(L));
}

} // namespace luabinding
