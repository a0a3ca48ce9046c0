/*
 * Exposes LightBuffer to Lua. create wraps a pointer and a size, and the Read functions pull typed
 * numbers, booleans, strings or raw byte pointers from the reader. Numeric reads share readNumber,
 * which returns a caller-chosen failure value when too few bytes remain. ReadMultiByte hands back
 * a light userdata that create accepts again, so bytes read from one reader can be wrapped in
 * another. Readers reach Lua through lua_push_LightBuffer, which turns a null reader into nil.
 */
#include "lua_lightbuffer.h"

#include "LightBuffer.h"
#include "LuaBindingSupport.h"

#include <cfloat>
#include <string_view>

using namespace luabinding;

namespace {

const BoundClass kLightBuffer = clientClass("lightbuffer", "LightBuffer");
// Readers are made for every message that a handler reads.
const toluafix_typeslot kLightBufferType{"LightBuffer"};

// A typed read without arguments pushed as a number; failure when too few bytes remain.
template <class T> Reply readNumber(Call& call, T failure) {
    // The failure value differs by type, so callers choose it: 0 for the integer reads, and
    // FLT_MIN or DBL_MIN for the floating ones.
    if (call.count() != 0)
        return call.wrongCount(0);
    return call.returnNumber(call.object<LightBuffer>()->Read<T>(failure));
}

// The text read, or nil when the buffer held none.
Reply returnText(Call& call, bool found, std::string_view text) {
    // Pushing with the view's size keeps embedded zero bytes and needs no terminator after the
    // text.
    if (found)
        lua_pushlstring(call.state(), text.data(), text.size());
    else
        lua_pushnil(call.state());
    return call.returnValues(1);
}

int lua_mmorpg_lightbuffer_LightBuffer_GetIndex(lua_State* L) {
    return bind(L, kLightBuffer, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnNumber(call.object<LightBuffer>()->GetIndex());
    });
}

int lua_mmorpg_lightbuffer_LightBuffer_GetSize(lua_State* L) {
    return bind(L, kLightBuffer, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnNumber(call.object<LightBuffer>()->GetSize());
    });
}

int lua_mmorpg_lightbuffer_LightBuffer_ReadByte(lua_State* L) {
    return bind(L, kLightBuffer, __func__, [](Call& call) { return readNumber<uint8_t>(call, 0); });
}

int lua_mmorpg_lightbuffer_LightBuffer_ReadBool(lua_State* L) {
    return bind(L, kLightBuffer, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // A single byte read as true when it is nonzero. The failure value 0 makes a too-short
        // buffer read as false.
        return call.returnBoolean(call.object<LightBuffer>()->Read<uint8_t>(0) != 0);
    });
}

int lua_mmorpg_lightbuffer_LightBuffer_ReadShort(lua_State* L) {
    return bind(L, kLightBuffer, __func__, [](Call& call) { return readNumber<int16_t>(call, 0); });
}

int lua_mmorpg_lightbuffer_LightBuffer_ReadUShort(lua_State* L) {
    return bind(L, kLightBuffer, __func__,
                [](Call& call) { return readNumber<uint16_t>(call, 0); });
}

int lua_mmorpg_lightbuffer_LightBuffer_ReadInt(lua_State* L) {
    return bind(L, kLightBuffer, __func__, [](Call& call) { return readNumber<int32_t>(call, 0); });
}

int lua_mmorpg_lightbuffer_LightBuffer_ReadUInt(lua_State* L) {
    return bind(L, kLightBuffer, __func__,
                [](Call& call) { return readNumber<uint32_t>(call, 0); });
}

int lua_mmorpg_lightbuffer_LightBuffer_ReadFloat(lua_State* L) {
    return bind(L, kLightBuffer, __func__,
                [](Call& call) { return readNumber<float>(call, FLT_MIN); });
}

int lua_mmorpg_lightbuffer_LightBuffer_ReadDouble(lua_State* L) {
    return bind(L, kLightBuffer, __func__,
                [](Call& call) { return readNumber<double>(call, DBL_MIN); });
}

int lua_mmorpg_lightbuffer_LightBuffer_ReadString(lua_State* L) {
    return bind(L, kLightBuffer, __func__, [L](Call& call) {
        const int count = call.count();
        ssize_t length = 0;
        // Zero or one argument. With one, it is a length passed to the two-argument ReadString.
        // With none, ReadString is given only the output view.
        if (count > 1 || (count == 1 && !luaval_to_ssize(L, 2, &length)))
            return call.wrongCount(0);
        LightBuffer* buffer = call.object<LightBuffer>();
        std::string_view text;
        const bool found =
            count == 0 ? buffer->ReadString(&text) : buffer->ReadString(length, &text);
        return returnText(call, found, text);
    });
}

int lua_mmorpg_lightbuffer_LightBuffer_ReadMultiByte(lua_State* L) {
    return bind(L, kLightBuffer, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        ssize_t count = 0;
        if (!luaval_to_ssize(L, 2, &count))
            return call.invalidArguments();
        // count is read as ssize_t and passed straight to ReadMultiByte.
        const unsigned char* start = call.object<LightBuffer>()->ReadMultiByte(count);
        // Whatever pointer ReadMultiByte returns is pushed as a light userdata, which
        // pointerArgument in create accepts as its data.
        lua_pushlightuserdata(L, const_cast<unsigned char*>(start));
        return call.returnValues(1);
    });
}

// The bytes a light userdata points at, or those of an object.
const unsigned char* pointerArgument(lua_State* L, int index) {
    // Light userdata is tested first because lua_isuserdata is also true for light userdata. A
    // full userdata is then read as a tolua object.
    if (lua_islightuserdata(L, index))
        return static_cast<const unsigned char*>(lua_touserdata(L, index));
    if (lua_isuserdata(L, index))
        return static_cast<const unsigned char*>(tolua_tousertype(L, index, nullptr));
    // Any other value gives null, which create rejects with the invalid-arguments error.
    return nullptr;
}

int lua_mmorpg_lightbuffer_LightBuffer_create(lua_State* L) {
    return bind(L, kLightBuffer, __func__, [L](Call& call) {
        if (call.count() != 2)
            return call.wrongStaticCount(2);
        const unsigned char* data = pointerArgument(L, 2);
        ssize_t size = 0;
        if (data == nullptr || !luaval_to_ssize(L, 3, &size))
            return call.invalidArguments();
        // The size is narrowed from ssize_t to int32_t for LightBuffer::create. The reader goes
        // out through lua_push_LightBuffer, so a null result becomes nil.
        lua_push_LightBuffer(L, LightBuffer::create(data, static_cast<int32_t>(size)));
        return call.returnValues(1);
    });
}

} // namespace

void lua_push_LightBuffer(lua_State* L, LightBuffer* reader) {
    // A null reader becomes nil, so create needs no check of its own before pushing.
    if (reader == nullptr)
        lua_pushnil(L);
    else
        toluafix_pushusertype_ccobject(L, static_cast<int>(reader->_ID), &reader->_luaID, reader,
                                       kLightBufferType);
}

int lua_register_LightBuffer(lua_State* L) {
    // No base name is given, and create is the only static entry, so every read is called on a
    // reader.
    registerClass<LightBuffer>(
        L, kLightBuffer, "",
        {{"GetIndex", lua_mmorpg_lightbuffer_LightBuffer_GetIndex},
         {"GetSize", lua_mmorpg_lightbuffer_LightBuffer_GetSize},
         {"ReadByte", lua_mmorpg_lightbuffer_LightBuffer_ReadByte},
         {"ReadBool", lua_mmorpg_lightbuffer_LightBuffer_ReadBool},
         {"ReadShort", lua_mmorpg_lightbuffer_LightBuffer_ReadShort},
         {"ReadUShort", lua_mmorpg_lightbuffer_LightBuffer_ReadUShort},
         {"ReadInt", lua_mmorpg_lightbuffer_LightBuffer_ReadInt},
         {"ReadUInt", lua_mmorpg_lightbuffer_LightBuffer_ReadUInt},
         {"ReadFloat", lua_mmorpg_lightbuffer_LightBuffer_ReadFloat},
         {"ReadDouble", lua_mmorpg_lightbuffer_LightBuffer_ReadDouble},
         {"ReadString", lua_mmorpg_lightbuffer_LightBuffer_ReadString},
         {"ReadMultiByte", lua_mmorpg_lightbuffer_LightBuffer_ReadMultiByte},
         {"create", lua_mmorpg_lightbuffer_LightBuffer_create, MethodKind::Static}});
    return 1;
}
