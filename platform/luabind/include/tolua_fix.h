#pragma once

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

// Registry tables of Lua handler ids and of the userdata of live engine objects, under these
// names (and faster keys of their own).
#define TOLUA_REFID_FUNCTION_MAPPING "toluafix_refid_function_mapping"
#define TOLUA_VALUE_ROOT "tolua_value_root"

// Creates the registry tables in a fresh state.
void toluafix_open(lua_State* L);

// Pushes an engine object under its most derived Lua type. The object keeps the reference id
// of its first push (*p_refid); every state it reaches tracks it, so that its destruction cuts
// its userdata off in all of them. Returns -1 (and pushes nil) for a null object.
int toluafix_pushusertype_ccobject(lua_State* L, int refid, int* p_refid, void* ptr,
                                   const char* type);
// Values that hot code keeps in each state (the metatable of a type it pushes again and again,
// strings it uses as keys), reached by slot number without hashing. Slots are handed out once per
// process, count at a time, the number of the first returned; a state's slot holds nil until set.
int toluafix_newcacheslots(int count);
// Pushes the state's cache: a table with slot n at index n.
void toluafix_pushcache(lua_State* L);

// A Lua type that a hot path pushes again and again: its metatable and box are found by name
// once per state, then through two cache slots. Types are registered before objects are pushed.
class toluafix_typeslot {
public:
    explicit toluafix_typeslot(const char* luaType);

    const char* luaType() const { return _luaType; }
    int metatableSlot() const { return _firstSlot; }
    int boxSlot() const { return _firstSlot + 1; }

private:
    const char* _luaType;
    int _firstSlot;
};
// The push of toluafix_pushusertype_ccobject for an object whose most derived Lua type is the
// slot's.
int toluafix_pushusertype_ccobject(lua_State* L, int refid, int* p_refid, void* ptr,
                                   const toluafix_typeslot& slot);
// Pushes a plain object as tolua_pushusertype does under the slot's type; nil for a null object
// or a type without a metatable.
void toluafix_pushusertype(lua_State* L, void* ptr, const toluafix_typeslot& slot);

// Cuts the userdata of a destroyed object off from it in this state: 0, or -2 when the state
// never saw the object.
int toluafix_remove_ccobject(lua_State* L, void* ptr);
// The same for a plain object, found in the box of its Lua type; the Lua collector forgets it too.
int toluafix_remove_usertype(lua_State* L, void* ptr, const char* type);

// Handler ids: one process-wide counter, so ids start at 1 and are never reused.
// Returns 0 when the value at lo is not a function.
int toluafix_ref_function(lua_State* L, int lo, int def);
// Pushes the function of an id, or nil.
void toluafix_get_function_by_refid(lua_State* L, int refid);
void toluafix_remove_function_by_refid(lua_State* L, int refid);

int toluafix_isfunction(lua_State* L, int lo, const char* type, int def, tolua_Error* err);
