#include "GlobalFunctions.h"

#include "SixBitCodec.h"
#include "Win32BridgeCtl.h"

#include <openssl/evp.h>
#include <windows.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <algorithm>
#include <cstring>

namespace {

// Each call works in a result buffer of its own.
constexpr size_t kCodecBufferSize = 20480;
// The most input whose result fits the buffer: three bytes become four characters.
constexpr size_t kMaxEncodeInput = kCodecBufferSize / 4 * 3;
constexpr size_t kMaxDecodeInput = (kCodecBufferSize * 8 + 7) / 6;
static_assert(Encoded6BitLength(kMaxEncodeInput) == kCodecBufferSize, "encoding fits");
static_assert(kMaxDecodeInput * 6 / 8 == kCodecBufferSize, "decoding fits");

constexpr size_t kUrlBufferSize = 4096;
constexpr size_t kUrlInputLimit = 4092;

// The bytes of a string or number argument; no bytes for any other type.
const char* bytesOf(lua_State* L, int index, size_t* size) {
    *size = 0;
    return lua_isstring(L, index) ? lua_tolstring(L, index, size) : "";
}

// ASCII letters and digits and seven marks; the locale plays no part.
bool keptByUrlEncoding(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9') || (byte != 0 && std::strchr("=!~*'()", byte) != nullptr);
}

// Encodes until the text is done or the next character would not fit before the closing NUL.
size_t urlEncode(const char* text, size_t size, char* out, size_t capacity) {
    static const char kHexDigits[] = "0123456789ABCDEF";
    size_t length = 0;
    for (size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool escaped = byte != ' ' && !keptByUrlEncoding(byte);
        if (length + (escaped ? 3 : 1) >= capacity)
            break;
        if (!escaped) {
            out[length++] = byte == ' ' ? '+' : static_cast<char>(byte);
        } else {
            out[length++] = '%';
            out[length++] = kHexDigits[byte >> 4];
            out[length++] = kHexDigits[byte & 0x0F];
        }
    }
    out[length] = '\0';
    return length;
}

// Encodes or decodes argument 1 into the call's buffer, the input cut where its result would
// no longer fit; returns the result and its length.
template <class In, class Out>
int runCodec(lua_State* L, void (*codec)(const In*, Out*, uint32_t, int32_t*), size_t maxInput) {
    if (lua_gettop(L) != 2)
        return 0;
    size_t size = 0;
    const char* input = bytesOf(L, 1, &size);
    Out buffer[kCodecBufferSize];
    int32_t length = 0;
    codec(reinterpret_cast<const In*>(input), buffer,
          static_cast<uint32_t>(std::min(size, maxInput)), &length);
    lua_pushlstring(L, reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
    lua_pushnumber(L, length);
    return 2;
}

int lua_Encode6BitBuf(lua_State* L) {
    return runCodec(L, Encode6BitBuf, kMaxEncodeInput);
}

int lua_Decode6BitBuf(lua_State* L) {
    return runCodec(L, Decode6BitBuf, kMaxDecodeInput);
}

int lua_urlencode(lua_State* L) {
    if (lua_gettop(L) != 2)
        return 0;
    size_t size = 0;
    const char* text = bytesOf(L, 1, &size);
    char buffer[kUrlBufferSize];
    const size_t length =
        urlEncode(text, strnlen(text, std::min(size, kUrlInputLimit)), buffer, sizeof buffer);
    lua_pushlstring(L, buffer, length);
    lua_pushnumber(L, kUrlBufferSize);
    return 2;
}

int lua_get_str_MD5(lua_State* L) {
    if (lua_gettop(L) != 1)
        return 0;
    size_t size = 0;
    const char* bytes = bytesOf(L, 1, &size);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(bytes, size, digest, &digestLength, EVP_md5(), nullptr) != 1)
        digestLength = 0;
    static const char kHexDigits[] = "0123456789abcdef";
    char hex[2 * EVP_MAX_MD_SIZE];
    for (unsigned int i = 0; i < digestLength; ++i) {
        hex[2 * i] = kHexDigits[digest[i] >> 4];
        hex[2 * i + 1] = kHexDigits[digest[i] & 0x0F];
    }
    lua_pushlstring(L, hex, 2 * digestLength);
    return 1;
}

int lua_disableIME(lua_State*) {
    HWND window = GameWindowHandle();
    HIMC context = ImmGetContext(window);
    if (context != nullptr) {
        ImmAssociateContext(window, nullptr);
        ImmReleaseContext(window, context);
    }
    return 0;
}

} // namespace

int register_mmorpg_global_functions(lua_State* L) {
    static const luaL_Reg kFunctions[] = {
        {"Encode6BitBuf", lua_Encode6BitBuf}, {"Decode6BitBuf", lua_Decode6BitBuf},
        {"urlencode", lua_urlencode},         {"get_str_MD5", lua_get_str_MD5},
        {"disableIME", lua_disableIME},       {nullptr, nullptr}};
    luaL_register(L, "_G", kFunctions);
    lua_pop(L, 1);
    return 0;
}
