#include "mapData2DRectGrid.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The obstacle flags of a byte's two cells, high nibble first, to be copied as one.
struct CellPair {
    bool first;
    bool second;
};
static_assert(sizeof(CellPair) == 2, "a pair is copied as two bools");

struct PairTable {
    CellPair pairs[256];
};

constexpr PairTable makePairTable(uint8_t highNibbleBit) {
    PairTable table{};
    for (unsigned byte = 0; byte < 256; ++byte)
        table.pairs[byte] = {(byte & highNibbleBit) != 0, (byte & highNibbleBit >> 4) != 0};
    return table;
}

} // namespace

mapData2DRectGrid::mapData2DRectGrid(int rows, int cols) : rows(rows), cols(cols) {
    const uint32_t cells = static_cast<uint32_t>(rows) * static_cast<uint32_t>(cols);
    byteLength = static_cast<uint32_t>((uint64_t{cells} + 1) / 2);
    if (byteLength > 0)
        data = std::make_unique<uint8_t[]>(byteLength);
}

// Declared inline: in position-independent code the compiler calls a function that could be
// replaced at load time rather than inline it, and a row read calls this once per row.
inline int64_t mapData2DRectGrid::indexOf(int x, int y) const {
    if (x < 0 || y < 0)
        return -1;
    // 64 bits, so that a large row cannot wrap round onto a cell of the grid.
    const int64_t index = int64_t{y} * cols + x;
    return index >= 0 && index / 2 < byteLength ? index : -1;
}

uint8_t* mapData2DRectGrid::byteOf(int x, int y, uint8_t highNibbleBit, uint8_t* mask) const {
    const int64_t index = indexOf(x, y);
    if (index < 0)
        return nullptr;
    *mask = index % 2 == 0 ? highNibbleBit : static_cast<uint8_t>(highNibbleBit >> 4);
    return &data[index / 2];
}

int mapData2DRectGrid::bitAt(int x, int y, uint8_t highNibbleBit) const {
    uint8_t mask = 0;
    const uint8_t* byte = byteOf(x, y, highNibbleBit, &mask);
    return byte != nullptr ? (*byte & mask) : -1;
}

void mapData2DRectGrid::setBit(int x, int y, uint8_t highNibbleBit, bool on) {
    uint8_t mask = 0;
    uint8_t* byte = byteOf(x, y, highNibbleBit, &mask);
    if (byte == nullptr)
        return;
    *byte = on ? static_cast<uint8_t>(*byte | mask) : static_cast<uint8_t>(*byte & ~mask);
}

int mapData2DRectGrid::isObstacle(int x, int y) {
    const int bit = bitAt(x, y, kObstacleBits);
    return bit < 0 ? 1 : bit;
}

void mapData2DRectGrid::getObstacleRow(int x, int y, int count, bool* blocked) {
    const int64_t first = indexOf(x, y);
    const int64_t last = first + count - 1;
    if (first < 0 || count <= 0 || last / 2 >= byteLength) {
        mapData2D::getObstacleRow(x, y, count, blocked);
        return;
    }
    // Every cell of the row has a byte: the bits are read in place, a byte of two cells at a time
    // once the row reaches a high nibble.
    const uint8_t* byte = data.get() + first / 2;
    bool* cell = blocked;
    bool* const end = blocked + count;
    if (first % 2 == 1)
        *cell++ = (*byte++ & kObstacleBits >> 4) != 0;
#if defined(__SSE2__)
    // Sixteen cells from eight bytes: both bits of each byte moved down to bit 0 of a byte, then
    // the two sets of bytes interleaved.
    static_assert(kObstacleBits == 0x80, "the obstacle bits are bits 7 and 3");
    const __m128i ones = _mm_set1_epi8(1);
    for (; end - cell >= 16; cell += 16, byte += 8) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(byte));
        const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 7), ones);
        const __m128i low = _mm_and_si128(_mm_srli_epi16(bytes, 3), ones);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cell), _mm_unpacklo_epi8(high, low));
    }
#endif
    static constexpr PairTable kObstaclePairs = makePairTable(kObstacleBits);
    for (; end - cell >= 2; cell += 2, ++byte)
        std::memcpy(cell, &kObstaclePairs.pairs[*byte], sizeof(CellPair));
    if (cell != end)
        *cell = (*byte & kObstacleBits) != 0;
}

int mapData2DRectGrid::isCover(int x, int y) {
    const int bit = bitAt(x, y, kCoverBits);
    return bit < 0 ? 0 : bit;
}

void mapData2DRectGrid::setObstacle(int x, int y, uint8_t flag) {
    setBit(x, y, kObstacleBits, flag != 0);
}

void mapData2DRectGrid::setCover(int x, int y, uint8_t flag) {
    setBit(x, y, kCoverBits, flag != 0);
}
