#include "LightBuffer.h"

LightBuffer* LightBuffer::create(const unsigned char* data, int32_t size) {
    auto* buffer = new LightBuffer(data, size);
    buffer->autorelease();
    return buffer;
}

bool LightBuffer::ReadString(std::string_view* text) {
    if (data == nullptr || position >= size)
        return false;
    const auto* start = data + position;
    const auto* nul = static_cast<const unsigned char*>(std::memchr(start, 0, size - position));
    const int32_t length = nul != nullptr ? static_cast<int32_t>(nul - start) : size - position;
    *text = std::string_view(reinterpret_cast<const char*>(start), length);
    position += nul != nullptr ? length + 1 : length;
    return true;
}

bool LightBuffer::ReadString(int64_t count, std::string_view* text) {
    const unsigned char* start = ReadMultiByte(count);
    if (start == nullptr)
        return false;
    *text = std::string_view(reinterpret_cast<const char*>(start), static_cast<size_t>(count));
    return true;
}

const unsigned char* LightBuffer::ReadMultiByte(int64_t count) {
    if (!Fits(count))
        return nullptr;
    const unsigned char* start = data + position;
    position += static_cast<int32_t>(count);
    return start;
}
