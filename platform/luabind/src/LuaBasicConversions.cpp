/*
 * Converts between Lua values and the engine's numbers, strings, sizes, points, rectangles and
 * colours. Each luaval_to_ reader first checks the value at index lo and returns false without
 * writing when it is absent or of the wrong kind; on success it writes *outValue and returns true.
 * Table readers take named fields, where a field that is missing or not a number reads as 0. The
 * _to_luaval writers push one new table with fields set raw, so no metamethod runs. g_luaType and
 * g_typeCast are process-wide and shared by every state.
 */
#include "LuaBasicConversions.h"

#include <cmath>
#include <cstdint>
#include <utility>

std::unordered_map<std::string, std::string> g_luaType;
std::unordered_map<std::string, std::string> g_typeCast;

namespace {
// Numbers, and strings that Lua reads as numbers.
bool isNumber(lua_State* L, int lo) {
    return L != nullptr && lua_gettop(L) >= lo && lua_isnumber(L, lo);
}

// The number with its fraction cut off, wrapped to 64 bits; NaN and out-of-range give 0.
int64_t truncated(double value) {
    // 3.9 gives 3 and -3.9 gives -3. The 9.2e18 bound sits just below the int64 limit, so NaN,
    // infinities and anything larger give 0 instead of an undefined cast.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        return 0;
    return static_cast<int64_t>(value);
}

bool readField(lua_State* L, int lo, const char* name, double* out) {
    lua_pushstring(L, name);
    // lua_gettable honours __index, so fields inherited through a metatable are read as well.
    lua_gettable(L, lo);
    // Only nil counts as absent; false is present and reads as 0.
    const bool present = !lua_isnil(L, -1);
    if (present)
        *out = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return present;
}

double field(lua_State* L, int lo, const char* name) {
    double value = 0;
    readField(L, lo, name, &value);
    return value;
}

bool isTable(lua_State* L, int lo) {
    return L != nullptr && lua_gettop(L) >= lo && lua_istable(L, lo);
}

int absolute(lua_State* L, int lo) {
    // The key that readField pushes would shift a negative index, so it is made absolute first:
    // with top 5, -1 becomes 5.
    return lo < 0 ? lua_gettop(L) + lo + 1 : lo;
}
} // namespace

int32_t number_to_int32(lua_Number value) {
    // Wraps through 32 bits: 3000000000.0 becomes -1294967296.
    return static_cast<int32_t>(static_cast<uint32_t>(truncated(value)));
}

bool luaval_to_int32(lua_State* L, int lo, int* outValue, const char*) {
    if (!isNumber(L, lo))
        return false;
    *outValue = number_to_int32(lua_tonumber(L, lo));
    return true;
}

bool luaval_to_uint32(lua_State* L, int lo, unsigned int* outValue, const char*) {
    if (!isNumber(L, lo))
        return false;
    *outValue = static_cast<uint32_t>(truncated(lua_tonumber(L, lo)));
    return true;
}

bool luaval_to_ushort(lua_State* L, int lo, unsigned short* outValue, const char*) {
    if (!isNumber(L, lo))
        return false;
    *outValue = static_cast<unsigned short>(truncated(lua_tonumber(L, lo)));
    return true;
}

bool luaval_to_uint16(lua_State* L, int lo, uint16_t* outValue, const char*) {
    if (!isNumber(L, lo))
        return false;
    *outValue = static_cast<unsigned char>(truncated(lua_tonumber(L, lo)));
    return true;
}

bool luaval_to_ssize(lua_State* L, int lo, ssize_t* outValue, const char*) {
    if (!isNumber(L, lo))
        return false;
    *outValue = static_cast<ssize_t>(truncated(lua_tonumber(L, lo)));
    return true;
}

bool luaval_to_number(lua_State* L, int lo, double* outValue, const char*) {
    if (!isNumber(L, lo))
        return false;
    *outValue = lua_tonumber(L, lo);
    return true;
}

bool luaval_to_number(lua_State* L, int lo, float* outValue, const char*) {
    if (!isNumber(L, lo))
        return false;
    *outValue = static_cast<float>(lua_tonumber(L, lo));
    return true;
}

bool luaval_to_boolean(lua_State* L, int lo, bool* outValue, const char*) {
    // nil is accepted as false, but numbers are rejected, so 0 does not read as false.
    if (L == nullptr || lua_gettop(L) < lo || !(lua_isboolean(L, lo) || lua_isnil(L, lo)))
        return false;
    *outValue = lua_toboolean(L, lo) != 0;
    return true;
}

bool luaval_to_std_string(lua_State* L, int lo, std::string* outValue, const char*) {
    if (L == nullptr || lua_gettop(L) < lo || !(lua_isstring(L, lo) || lua_isnil(L, lo)))
        return false;
    size_t size = 0;
    const char* text = lua_tolstring(L, lo, &size);
    *outValue = text != nullptr ? std::string(text, size) : std::string();
    return true;
}

bool luaval_to_size(lua_State* L, int lo, cocos2d::Size* outValue, const char*) {
    if (!isTable(L, lo))
        return false;
    lo = absolute(L, lo);
    outValue->width = static_cast<float>(field(L, lo, "width"));
    outValue->height = static_cast<float>(field(L, lo, "height"));
    return true;
}

bool luaval_to_vec2(lua_State* L, int lo, cocos2d::Vec2* outValue, const char*) {
    if (!isTable(L, lo))
        return false;
    lo = absolute(L, lo);
    outValue->x = static_cast<float>(field(L, lo, "x"));
    outValue->y = static_cast<float>(field(L, lo, "y"));
    return true;
}

bool luaval_to_rect(lua_State* L, int lo, cocos2d::Rect* outValue, const char*) {
    if (!isTable(L, lo))
        return false;
    lo = absolute(L, lo);
    outValue->origin.x = static_cast<float>(field(L, lo, "x"));
    outValue->origin.y = static_cast<float>(field(L, lo, "y"));
    outValue->size.width = static_cast<float>(field(L, lo, "width"));
    outValue->size.height = static_cast<float>(field(L, lo, "height"));
    return true;
}

bool luaval_to_color3b(lua_State* L, int lo, cocos2d::Color3B* outValue, const char*) {
    if (!isTable(L, lo))
        return false;
    lo = absolute(L, lo);
    outValue->r = static_cast<uint8_t>(truncated(field(L, lo, "r")));
    outValue->g = static_cast<uint8_t>(truncated(field(L, lo, "g")));
    outValue->b = static_cast<uint8_t>(truncated(field(L, lo, "b")));
    return true;
}

bool luaval_to_color4b(lua_State* L, int lo, cocos2d::Color4B* outValue, const char*) {
    if (!isTable(L, lo))
        return false;
    lo = absolute(L, lo);
    // A missing or nil "a" leaves the alpha at 255, fully opaque; every other missing channel is
    // 0.
    double alpha = 255;
    readField(L, lo, "a", &alpha);
    outValue->r = static_cast<uint8_t>(truncated(field(L, lo, "r")));
    outValue->g = static_cast<uint8_t>(truncated(field(L, lo, "g")));
    outValue->b = static_cast<uint8_t>(truncated(field(L, lo, "b")));
    outValue->a = static_cast<uint8_t>(truncated(alpha));
    return true;
}

bool luaval_to_color4f(lua_State* L, int lo, cocos2d::Color4F* outValue, const char*) {
    if (!isTable(L, lo))
        return false;
    lo = absolute(L, lo);
    // The float colour's default alpha is 1.
    double alpha = 1;
    readField(L, lo, "a", &alpha);
    outValue->r = static_cast<float>(field(L, lo, "r"));
    outValue->g = static_cast<float>(field(L, lo, "g"));
    outValue->b = static_cast<float>(field(L, lo, "b"));
    outValue->a = static_cast<float>(alpha);
    return true;
}

bool luaval_is_usertype(lua_State* L, int lo, const char* type, int def) {
    // With def set, a missing argument matches, so an optional argument may be left off.
    if (def && lua_gettop(L) < lo)
        return true;
    tolua_Error err;
    // nil matches any type; the error details are thrown away.
    return lua_isnil(L, lo) || tolua_isusertype(L, lo, type, def, &err);
}

void size_to_luaval(lua_State* L, const cocos2d::Size& size) {
    lua_newtable(L);
    lua_pushstring(L, "width");
    lua_pushnumber(L, size.width);
    lua_rawset(L, -3);
    lua_pushstring(L, "height");
    lua_pushnumber(L, size.height);
    lua_rawset(L, -3);
}

void vec2_to_luaval(lua_State* L, const cocos2d::Vec2& vec2) {
    lua_newtable(L);
    lua_pushstring(L, "x");
    lua_pushnumber(L, vec2.x);
    lua_rawset(L, -3);
    lua_pushstring(L, "y");
    lua_pushnumber(L, vec2.y);
    lua_rawset(L, -3);
}

void rect_to_luaval(lua_State* L, const cocos2d::Rect& rect) {
    lua_newtable(L);
    // Same field names as luaval_to_rect, so a table written here reads back unchanged.
    const std::pair<const char*, float> fields[] = {{"x", rect.origin.x},
                                                    {"y", rect.origin.y},
                                                    {"width", rect.size.width},
                                                    {"height", rect.size.height}};
    for (const auto& [name, value] : fields) {
        lua_pushstring(L, name);
        lua_pushnumber(L, value);
        lua_rawset(L, -3);
    }
}

void color3b_to_luaval(lua_State* L, const cocos2d::Color3B& color) {
    lua_newtable(L);
    lua_pushstring(L, "r");
    // Channels are pushed as plain numbers from 0 to 255, the range luaval_to_color3b reads back.
    lua_pushnumber(L, color.r);
    lua_rawset(L, -3);
    lua_pushstring(L, "g");
    lua_pushnumber(L, color.g);
    lua_rawset(L, -3);
    lua_pushstring(L, "b");
    lua_pushnumber(L, color.b);
    lua_rawset(L, -3);
}
