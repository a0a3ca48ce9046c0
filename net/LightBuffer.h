#pragma once

#include "CCRef.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// A read cursor over bytes that someone else owns: typed little-endian reads that never run
// past the end and give a fixed failure value instead.
class LightBuffer : public cocos2d::Ref {
public:
    // Autoreleased, with the cursor at 0.
    static LightBuffer* create(const unsigned char* data, int32_t size);

    // Readers come and go with every message that a handler reads: their storage is reused.
    static void* operator new(size_t size);
    static void operator delete(void* storage, size_t size);

    int32_t GetIndex() const { return position; }
    int32_t GetSize() const { return size; }

    // The value at the cursor, which moves past it; failure when fewer bytes remain.
    template <class T> T Read(T failure) {
        if (!Fits(static_cast<int32_t>(sizeof(T))))
            return failure;
        T value;
        std::memcpy(&value, data + position, sizeof(T));
        position += static_cast<int32_t>(sizeof(T));
        return value;
    }

    // The bytes up to the next NUL (the cursor moves past it) or to the end; false at the end.
    bool ReadString(std::string_view* text);
    // Exactly count bytes, NULs included; false when count is negative or runs past the end.
    bool ReadString(int64_t count, std::string_view* text);
    // The current byte, the cursor moved count bytes on; null as ReadString fails.
    const unsigned char* ReadMultiByte(int64_t count);

private:
    LightBuffer(const unsigned char* data, int32_t size) : data(data), size(size) {}
    bool Fits(int64_t count) const {
        return data != nullptr && position < size && count >= 0 && position + count <= size;
    }

    const unsigned char* data;
    int32_t position = 0;
    int32_t size;
};

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "reads are little-endian");
