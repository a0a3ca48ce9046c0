#include "LightBuffer.h"

#include <new>
#include <vector>

namespace {

// Under AddressSanitizer every reader gets fresh storage, so that one used after its end is
// caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepStorage = false;
#elif defined(__has_feature)
constexpr bool kKeepStorage = !__has_feature(address_sanitizer);
#else
constexpr bool kKeepStorage = true;
#endif

// The storage of readers that ended, for the next ones: a reader is made for every message a
// handler reads and ends with the frame. Never freed, so it stays reachable for leak checks.
std::vector<void*>& spareStorage() {
    static auto* spare = new std::vector<void*>();
    return *spare;
}

} // namespace

void* LightBuffer::operator new(size_t size) {
    std::vector<void*>& spare = spareStorage();
    if (!kKeepStorage || spare.empty() || size != sizeof(LightBuffer))
        return ::operator new(size);
    void* storage = spare.back();
    spare.pop_back();
    return storage;
}

void LightBuffer::operator delete(void* storage, size_t size) {
    if (kKeepStorage && size == sizeof(LightBuffer))
        spareStorage().push_back(storage);
    else
        ::operator delete(storage);
}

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
