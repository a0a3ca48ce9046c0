/*
 * Holds bytes in a vector; a moved-from Data is left empty, and copy with null bytes or a size of
 * zero or less empties it.
 */
#include "CCData.h"

namespace cocos2d {

const Data Data::Null;

Data::Data(Data&& other) noexcept : _bytes(std::move(other._bytes)) {
    other._bytes.clear();
}

Data& Data::operator=(Data&& other) noexcept {
    _bytes = std::move(other._bytes);
    other._bytes.clear();
    return *this;
}

void Data::copy(const unsigned char* bytes, ssize_t size) {
    if (bytes == nullptr || size <= 0)
        _bytes.clear();
    else
        _bytes.assign(bytes, bytes + size);
}

} // namespace cocos2d
