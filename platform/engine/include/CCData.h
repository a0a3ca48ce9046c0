/*
 * Wraps a byte vector that each Data owns; an empty buffer counts as null, so getBytes returns
 * null and isNull is true for zero bytes.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <vector>

namespace cocos2d {

// Owned byte buffer; a null Data holds no bytes.
class Data {
public:
    static const Data Null;

    Data() = default;
    Data(const Data&) = default;
    Data(Data&& other) noexcept;
    Data& operator=(const Data&) = default;
    Data& operator=(Data&& other) noexcept;

    unsigned char* getBytes() { return _bytes.empty() ? nullptr : _bytes.data(); }
    const unsigned char* getBytes() const { return _bytes.empty() ? nullptr : _bytes.data(); }
    // The vector's unsigned size converted to the signed ssize_t.
    ssize_t getSize() const { return static_cast<ssize_t>(_bytes.size()); }
    bool isNull() const { return _bytes.empty(); }

    void copy(const unsigned char* bytes, ssize_t size);
    // Takes over the given vector by move, so callers hand over its storage without copying the
    // bytes.
    void fastSet(std::vector<unsigned char>&& bytes) { _bytes = std::move(bytes); }
    void clear() { _bytes.clear(); }

private:
    std::vector<unsigned char> _bytes;
};

} // namespace cocos2d
