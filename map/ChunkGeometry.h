#pragma once

// The arithmetic of the chunk scene. Map pixels have x to the right and y downward from the map's
// top-left corner; the world has y upward, so map pixel (X, Y) is world (X, -Y). The chunk at
// column c and row r covers map pixels [512c, 512c + 512) x [512r, 512r + 512) and is numbered
// c + r x (columns) + 1, which names its file.
#include "CCGeometry.h"

#include <cstdint>
#include <string>

namespace chunkscene {

constexpr uint32_t kChunkSize = 512;
// A chunk key holds the column and the row in 16 bits each.
constexpr uint32_t kMaxChunkCoordinate = 0xFFFF;

// ceil(pixels / 512).
uint32_t chunkCount(uint32_t pixels);
// ceil(pixels / cell) in single precision, as obstacle-grid files are laid out, held in 16 bits:
// a count beyond 65535 stays at 65535.
uint16_t gridCellCount(uint32_t pixels, uint32_t cellPixels);

// Row in the low 16 bits, column in the high 16 bits.
constexpr uint32_t chunkKey(uint16_t column, uint16_t row) {
    return uint32_t{column} << 16 | row;
}
constexpr uint16_t keyColumn(uint32_t key) {
    return static_cast<uint16_t>(key >> 16);
}
constexpr uint16_t keyRow(uint32_t key) {
    return static_cast<uint16_t>(key);
}

// 64 bits: a tall map of many columns numbers its chunks beyond 32 bits.
constexpr uint64_t chunkIndex(uint16_t column, uint16_t row, uint32_t columns) {
    return uint64_t{column} + uint64_t{row} * columns + 1;
}

// The folder, "/", the index in decimal and ".jpg"; the folder is taken literally.
std::string chunkFileName(const std::string& folder, uint64_t index);

// A view rectangle in map pixels.
struct ViewRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

// The window-sized rectangle centred on the node's position, kept inside the map's extent by
// the centre; a map smaller than the view is aligned to its far edge. The offset widens the
// margin kept on each side.
ViewRect viewRect(const cocos2d::Size& window, const cocos2d::Vec2& offset,
                  const cocos2d::Vec2& position, uint32_t mapWidth, uint32_t mapHeight);

// The chunk columns [firstColumn, columnEnd) and rows [firstRow, rowEnd).
struct ChunkRange {
    uint32_t firstColumn = 0;
    uint32_t columnEnd = 0;
    uint32_t firstRow = 0;
    uint32_t rowEnd = 0;

    bool empty() const { return firstColumn >= columnEnd || firstRow >= rowEnd; }
    bool contains(uint16_t column, uint16_t row) const {
        return column >= firstColumn && column < columnEnd && row >= firstRow && row < rowEnd;
    }
    bool operator==(const ChunkRange& other) const {
        return firstColumn == other.firstColumn && columnEnd == other.columnEnd &&
               firstRow == other.firstRow && rowEnd == other.rowEnd;
    }
    bool operator!=(const ChunkRange& other) const { return !(*this == other); }
};

// The chunks that the rectangle touches, within the map's columns and rows. Edges are taken as
// whole pixels; an edge before the map counts as 0.
ChunkRange visibleChunks(const ViewRect& view, uint32_t columns, uint32_t rows);

} // namespace chunkscene
