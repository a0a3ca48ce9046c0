/*
 * Serialises a TileMapWriter: a header of filler bytes with columns, rows and version patched in,
 * then every cell column by column at the version's cell size, blank cells first and set cells
 * written over their slots.
 */
#include "TileMapWriter.h"

#include <algorithm>

namespace testsupport {

namespace {

// Little-endian: 0x1234 becomes 0x34 then 0x12.
void putUint16(std::string& out, size_t at, uint16_t value) {
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>(value >> 8);
}

// The byte fields fill what the cell size leaves after the three images: a 12-byte cell gets six
// (through Light), a 14-byte cell all eight, and a 36-byte cell keeps filler from byte 14 on.
void putCell(std::string& out, size_t at, const TileCell& cell, size_t size) {
    putUint16(out, at, cell.BkImg);
    putUint16(out, at + 2, cell.MidImg);
    putUint16(out, at + 4, cell.FrImg);
    const uint8_t bytes[] = {cell.DoorIndex, cell.DoorOffset, cell.AniFrame,  cell.AniTick,
                             cell.Area,      cell.Light,      cell.TilesArea, cell.SmTilesArea};
    const size_t byteFields = std::min<size_t>(sizeof bytes, size - 6);
    for (size_t i = 0; i < byteFields; ++i)
        out[at + 6 + i] = static_cast<char>(bytes[i]);
}

} // namespace

size_t TileMapWriter::cellSize(int8_t version) {
    switch (version) {
    case 2:
        return 14;
    case 6:
        return 36;
    default:
        return 12;
    }
}

size_t TileMapWriter::offsetOf(uint16_t x, uint16_t y) const {
    // In a 3-row map at version 2, cell (1, 2) starts at 52 + (1 * 3 + 2) * 14 = 122.
    return kHeaderSize + (size_t{x} * _rows + y) * cellSize(_version);
}

void TileMapWriter::setBlocked(uint16_t x, uint16_t y, bool blocked) {
    TileCell& target = cell(x, y);
    target.BkImg = static_cast<uint16_t>(blocked ? target.BkImg | 0x8000 : target.BkImg & 0x7FFF);
}

std::string TileMapWriter::bytes() const {
    return bytes(size_t{_cols} * _rows);
}

std::string TileMapWriter::bytes(size_t cellCount) const {
    const size_t size = cellSize(_version);
    // A larger count is capped at the full map; a smaller one writes a header whose size claims
    // more cells than follow.
    const size_t cells = std::min(cellCount, size_t{_cols} * _rows);
    std::string out(kHeaderSize, static_cast<char>(kFiller));
    putUint16(out, 0, _cols);
    putUint16(out, 2, _rows);
    // The version byte sits at offset 28; the header bytes between the rows field and it, and
    // after it, keep the filler.
    out[28] = static_cast<char>(_version);
    // Cells that were never set are zero; only the reserved tail of a 36-byte cell is filler.
    const std::string blank = [&] {
        std::string cell(size, static_cast<char>(kFiller));
        putCell(cell, 0, TileCell{}, size);
        return cell;
    }();
    out.reserve(kHeaderSize + cells * size);
    for (size_t i = 0; i < cells; ++i)
        out += blank;
    for (const auto& [position, cell] : _cells) {
        const size_t at = offsetOf(position.first, position.second);
        // Set cells beyond a shortened end are dropped instead of growing the file.
        if (at + size <= out.size())
            putCell(out, at, cell, size);
    }
    return out;
}

} // namespace testsupport
