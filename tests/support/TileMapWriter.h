#pragma once

// Writes tile-map files of any version, size and cell content, for tests and example data.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace testsupport {

// The fields of one cell as the file stores them; bit 15 of BkImg and FrImg marks an obstacle.
struct TileCell {
    uint16_t BkImg = 0;
    uint16_t MidImg = 0;
    uint16_t FrImg = 0;
    uint8_t DoorIndex = 0;
    uint8_t DoorOffset = 0;
    uint8_t AniFrame = 0;
    uint8_t AniTick = 0;
    uint8_t Area = 0;
    uint8_t Light = 0;
    uint8_t TilesArea = 0;   // written by versions 2 and 6 only
    uint8_t SmTilesArea = 0; // written by versions 2 and 6 only
};

// A 52-byte header (columns, rows, version) and the cells column by column, each in the
// version's cell size (14 bytes for version 2, 36 for 6, 12 for the others). Reserved bytes hold
// a filler that no reader may take for data. Cells that were never set are all zero.
class TileMapWriter {
public:
    static constexpr size_t kHeaderSize = 52;
    static constexpr uint8_t kFiller = 0xA5;

    TileMapWriter(uint16_t cols, uint16_t rows, int8_t version)
        : _cols(cols), _rows(rows), _version(version) {}

    static size_t cellSize(int8_t version);
    // Where cell (x, y) starts in the file.
    size_t offsetOf(uint16_t x, uint16_t y) const;

    TileCell& cell(uint16_t x, uint16_t y) { return _cells[{x, y}]; }
    // Sets or clears bit 15 of the cell's background image.
    void setBlocked(uint16_t x, uint16_t y, bool blocked);

    // The whole file, or only its first cellCount cells (a file shorter than its header says).
    std::string bytes() const;
    std::string bytes(size_t cellCount) const;

private:
    uint16_t _cols;
    uint16_t _rows;
    int8_t _version;
    std::map<std::pair<uint16_t, uint16_t>, TileCell> _cells;
};

} // namespace testsupport
