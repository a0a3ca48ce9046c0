#pragma once

// The one pattern of the client's Lua bindings: argument-count checks, conversion errors,
// self-returning results, class registration with both type maps, and collector ownership.
#include "LuaBasicConversions.h"
#include "tolua_fix.h"

#include <cstdint>
#include <initializer_list>
#include <typeinfo>

namespace luabinding {

// How a binding body ends. Lua errors jump over C++ destructors, so a body returns a Result and
// the error is raised by run() once the body's locals are gone.
class Result {
public:
    // count values were pushed.
    static Result values(int count) { return Result(Kind::Values, nullptr, count, 0); }
    // The object itself (argument 1), so that calls can be chained.
    static Result self() { return Result(Kind::Self, nullptr, 0, 0); }
    // No value at all.
    static Result nothing() { return Result(Kind::Values, nullptr, 0, 0); }
    // "%s has wrong number of arguments: %d, was expecting %d \n": instance methods and `new`.
    static Result wrongCount(const char* luaName, int given, int expected) {
        return Result(Kind::WrongCount, luaName, given, expected);
    }
    // "%s has wrong number of arguments: %d, was expecting %d\n ": the other static methods.
    static Result wrongCountStatic(const char* luaName, int given, int expected) {
        return Result(Kind::WrongCountStatic, luaName, given, expected);
    }
    // "invalid arguments in function '<binding name>'", nothing returned.
    static Result invalidArguments(const char* bindingName) {
        return Result(Kind::InvalidArguments, bindingName, 0, 0);
    }

    // Returns the result count, or raises the error.
    int finish(lua_State* L) const;

private:
    enum class Kind { Values, Self, WrongCount, WrongCountStatic, InvalidArguments };
    Result(Kind kind, const char* name, int a, int b) : _kind(kind), _name(name), _a(a), _b(b) {}

    Kind _kind;
    const char* _name;
    int _a;
    int _b;
};

// Runs a binding body (a callable returning Result) and finishes its result.
template <class Body> int run(lua_State* L, Body&& body) {
    const Result result = body();
    return result.finish(L);
}

// A Lua number as a signed 32-bit integer: fraction cut off, wrapped to 32 bits; NaN and
// magnitudes beyond 2^63 give 0.
int32_t truncateToInt32(double value);

// Arguments proper, after the object or class table at index 1.
inline int argumentCount(lua_State* L) {
    return lua_gettop(L) - 1;
}

template <class T> T* self(lua_State* L) {
    return static_cast<T*>(tolua_tousertype(L, 1, nullptr));
}

struct Method {
    const char* name;
    lua_CFunction function;
};

// Records a class in both type maps: its run-time type name and its class name map to luaName.
template <class T> void registerTypeMaps(const char* luaName) {
    g_luaType[typeid(T).name()] = luaName;
    g_typeCast[luaName] = luaName;
}

// Registers a global class named like the native one (inside an open global block), its methods
// in the order given, and its names in the type maps. collector destroys objects handed to the
// Lua collector with pushCollected.
template <class T>
void registerClass(lua_State* L, const char* name, const char* base,
                   std::initializer_list<Method> methods, lua_CFunction collector = nullptr) {
    tolua_usertype(L, name);
    tolua_cclass(L, name, name, base, collector);
    tolua_beginmodule(L, name);
    for (const Method& method : methods)
        tolua_function(L, method.name, method.function);
    tolua_endmodule(L);
    registerTypeMaps<T>(name);
}

// The collector of a class whose `new` objects belong to Lua.
template <class T> int collect(lua_State* L) {
    delete static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

// Pushes a new plain object and hands it to the Lua collector.
template <class T> void pushCollected(lua_State* L, T* object, const char* luaName) {
    tolua_pushusertype(L, object, luaName);
    tolua_register_gc(L, lua_gettop(L));
}

// Pushes an object under its most derived Lua type (engine objects with their reference ids).
template <class T> void pushObject(lua_State* L, T* object, const char* luaName) {
    object_to_luaval<T>(L, luaName, object);
}

// A registration block that has entered the global table.
void beginGlobalBlock(lua_State* L);
void endGlobalBlock(lua_State* L);

} // namespace luabinding
