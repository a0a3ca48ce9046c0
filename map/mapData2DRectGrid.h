#pragma once

#include "mapData2D.h"

#include <cstdint>
#include <memory>

// Obstacle and cover bits of 66 x 44 pixel cells, two cells a byte: an even cell index uses the
// high nibble (obstacle 0x80, cover 0x40), an odd one the low nibble (0x08, 0x04). Only the sign
// of x and y and the byte index bound a cell, so a column past the last one addresses a cell of a
// later row while its byte exists.
class mapData2DRectGrid : public mapData2D {
public:
    static int getUnitMapDataWidth() { return 66; }
    static int getUnitMapDataHeight() { return 44; }

    // Allocates ceil(rows x cols / 2) bytes, all clear; the owner fills them.
    mapData2DRectGrid(int rows, int cols);

    // 1 outside the bytes; otherwise the obstacle bit in place (0x80 or 0x08), or 0.
    int isObstacle(int x, int y) override;
    void getObstacleRow(int x, int y, int count, bool* blocked) override;
    // 0 outside the bytes; otherwise the cover bit in place (0x40 or 0x04), or 0.
    int isCover(int x, int y) override;
    int getMapDataRows() override { return rows; }
    int getMapDataCols() override { return cols; }

    // A non-zero flag sets the bit, zero clears it; nothing outside the bytes.
    void setObstacle(int x, int y, uint8_t flag);
    void setCover(int x, int y, uint8_t flag);

    // The packed cells, written directly by the owner.
    uint8_t* getData() { return data.get(); }
    uint32_t getByteLength() const { return byteLength; }

private:
    static constexpr uint8_t kObstacleBits = 0x80;
    static constexpr uint8_t kCoverBits = 0x40;

    // The cell's bit in place (the low-nibble one for odd indices); -1 when it has no byte.
    int bitAt(int x, int y, uint8_t highNibbleBit) const;
    void setBit(int x, int y, uint8_t highNibbleBit, bool on);
    // The cell's index in the packed cells; -1 when it has no byte.
    int64_t indexOf(int x, int y) const;
    // The cell's byte and the mask of its nibble's bit; null when it has no byte.
    uint8_t* byteOf(int x, int y, uint8_t highNibbleBit, uint8_t* mask) const;

    std::unique_ptr<uint8_t[]> data;
    int rows;
    int cols;
    uint32_t byteLength;
};
