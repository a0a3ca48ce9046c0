#include "lua_lightbuffer.h"

#include "LightBuffer.h"
#include "LuaBindingSupport.h"

#include <cfloat>
#include <string_view>

using namespace luabinding;

namespace {

// A reader without arguments that pushes one value of the buffer.
template <class Push> int read(lua_State* L, const char* luaName, Push push) {
    return run(L, [&] {
        if (argumentCount(L) != 0)
            return Result::wrongCount(luaName, argumentCount(L), 0);
        push(self<LightBuffer>(L));
        return Result::values(1);
    });
}

// A typed read pushed as a number; failure when too few bytes remain.
template <class T> int readNumber(lua_State* L, const char* luaName, T failure) {
    return read(L, luaName, [&](LightBuffer* buffer) {
        tolua_pushnumber(L, static_cast<lua_Number>(buffer->Read<T>(failure)));
    });
}

void pushText(lua_State* L, bool found, std::string_view text) {
    if (found)
        lua_pushlstring(L, text.data(), text.size());
    else
        lua_pushnil(L);
}

int lua_mmorpg_lightbuffer_LightBuffer_GetIndex(lua_State* L) {
    return read(L, "LightBuffer:GetIndex",
                [L](LightBuffer* buffer) { tolua_pushnumber(L, buffer->GetIndex()); });
}

int lua_mmorpg_lightbuffer_LightBuffer_GetSize(lua_State* L) {
    return read(L, "LightBuffer:GetSize",
                [L](LightBuffer* buffer) { tolua_pushnumber(L, buffer->GetSize()); });
}

int lua_mmorpg_lightbuffer_LightBuffer_ReadByte(lua_State* L) {
    return readNumber<uint8_t>(L, "LightBuffer:ReadByte", 0);
}

int lua_mmorpg_lightbuffer_LightBuffer_ReadBool(lua_State* L) {
    return read(L, "LightBuffer:ReadBool",
                [L](LightBuffer* buffer) { tolua_pushboolean(L, buffer->Read<uint8_t>(0) != 0); });
}

int lua_mmorpg_lightbuffer_LightBuffer_ReadShort(lua_State* L) {
    return readNumber<int16_t>(L, "LightBuffer:ReadShort", 0);
}

int lua_mmorpg_lightbuffer_LightBuffer_ReadUShort(lua_State* L) {
    return readNumber<uint16_t>(L, "LightBuffer:ReadUShort", 0);
}

int lua_mmorpg_lightbuffer_LightBuffer_ReadInt(lua_State* L) {
    return readNumber<int32_t>(L, "LightBuffer:ReadInt", 0);
}

int lua_mmorpg_lightbuffer_LightBuffer_ReadUInt(lua_State* L) {
    return readNumber<uint32_t>(L, "LightBuffer:ReadUInt", 0);
}

int lua_mmorpg_lightbuffer_LightBuffer_ReadFloat(lua_State* L) {
    return readNumber<float>(L, "LightBuffer:ReadFloat", FLT_MIN);
}

int lua_mmorpg_lightbuffer_LightBuffer_ReadDouble(lua_State* L) {
    return readNumber<double>(L, "LightBuffer:ReadDouble", DBL_MIN);
}

int lua_mmorpg_lightbuffer_LightBuffer_ReadString(lua_State* L) {
    return run(L, [L] {
        const int count = argumentCount(L);
        LightBuffer* buffer = self<LightBuffer>(L);
        std::string_view text;
        if (count == 0) {
            const bool found = buffer->ReadString(&text);
            pushText(L, found, text);
            return Result::values(1);
        }
        ssize_t length = 0;
        if (count != 1 || !luaval_to_ssize(L, 2, &length))
            return Result::wrongCount("LightBuffer:ReadString", count, 0);
        const bool found = buffer->ReadString(length, &text);
        pushText(L, found, text);
        return Result::values(1);
    });
}

int lua_mmorpg_lightbuffer_LightBuffer_ReadMultiByte(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 1)
            return Result::wrongCount("LightBuffer:ReadMultiByte", argumentCount(L), 1);
        ssize_t count = 0;
        if (!luaval_to_ssize(L, 2, &count))
            return Result::invalidArguments("lua_mmorpg_lightbuffer_LightBuffer_ReadMultiByte");
        const unsigned char* start = self<LightBuffer>(L)->ReadMultiByte(count);
        lua_pushlightuserdata(L, const_cast<unsigned char*>(start));
        return Result::values(1);
    });
}

// The bytes a light userdata points at, or those of an object.
const unsigned char* pointerArgument(lua_State* L, int index) {
    if (lua_islightuserdata(L, index))
        return static_cast<const unsigned char*>(lua_touserdata(L, index));
    if (lua_isuserdata(L, index))
        return static_cast<const unsigned char*>(tolua_tousertype(L, index, nullptr));
    return nullptr;
}

int lua_mmorpg_lightbuffer_LightBuffer_create(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 2)
            return Result::wrongCountStatic("LightBuffer:create", argumentCount(L), 2);
        const unsigned char* data = pointerArgument(L, 2);
        ssize_t size = 0;
        if (data == nullptr || !luaval_to_ssize(L, 3, &size))
            return Result::invalidArguments("lua_mmorpg_lightbuffer_LightBuffer_create");
        pushObject(L, LightBuffer::create(data, static_cast<int32_t>(size)), "LightBuffer");
        return Result::values(1);
    });
}

} // namespace

int lua_register_LightBuffer(lua_State* L) {
    registerClass<LightBuffer>(L, "LightBuffer", "",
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
                                {"create", lua_mmorpg_lightbuffer_LightBuffer_create}});
    return 1;
}
