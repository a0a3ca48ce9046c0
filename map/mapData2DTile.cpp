/*
 * Loads a tile-map file whole into memory and answers cell queries by computing byte offsets into
 * it. LoadData keeps the bytes in `data` and points `header` at them; every accessor checks
 * `header` first, so all of them give 0 or null before a successful load and after a failed one.
 * Each cell's record size comes from the header's version byte. GetTileInfo checks a cell against
 * the declared columns and rows and against the file's real length; the coordinate getters,
 * setters and isObstacle all go through it. getObstacleRow instead works out once how many columns
 * of the run the file holds, then reads those records directly.
 */
#include "mapData2DTile.h"

#include "CCFileUtils.h"

#include <algorithm>
#include <new>

namespace {

// Byte offsets of header fields from the start of the file.
const int kColsOffset = 0;
const int kRowsOffset = 2;
const int kVersionOffset = 28;

const int kAreaVersionSmall = 2;
const int kAreaVersionLarge = 6;

uint16_t readUint16(const unsigned char* bytes) {
    // Little-endian: bytes 0x34, 0x12 give 0x1234.
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

} // namespace

mapData2DTile* mapData2DTile::Create() {
    return new (std::nothrow) mapData2DTile();
}

bool mapData2DTile::LoadData(const char* path) {
    // Cleared first, so a failed load leaves no map even if one was loaded before.
    header = nullptr;
    data = path != nullptr ? cocos2d::FileUtils::getInstance()->getDataFromFile(path, 0)
                           : cocos2d::Data();
    // A file of exactly kHeaderSize bytes holds no cell and fails too; a null path gives empty
    // data, which also fails here.
    if (data.getSize() <= kHeaderSize) {
        data.clear();
        return false;
    }
    header = data.getBytes();
    return true;
}

int mapData2DTile::getMapDataCols() {
    return header != nullptr ? readUint16(header + kColsOffset) : 0;
}

int mapData2DTile::getMapDataRows() {
    return header != nullptr ? readUint16(header + kRowsOffset) : 0;
}

int mapData2DTile::getVersion() const {
    // Read as signed, so a byte of 0xFF gives -1, which matches neither area version and so gets
    // 12-byte records.
    return header != nullptr ? static_cast<int8_t>(header[kVersionOffset]) : 0;
}

bool mapData2DTile::hasAreaBytes() const {
    const int version = getVersion();
    return version == kAreaVersionSmall || version == kAreaVersionLarge;
}

uint64_t mapData2DTile::cellSize() const {
    switch (getVersion()) {
    case kAreaVersionSmall:
        return 14;
    case kAreaVersionLarge:
        return 36;
    default:
        return 12;
    }
}

TileInfo* mapData2DTile::GetTileInfo(unsigned x, unsigned y) {
    if (header == nullptr)
        return nullptr;
    const unsigned cols = readUint16(header + kColsOffset);
    const unsigned rows = readUint16(header + kRowsOffset);
    if (x >= cols || y >= rows)
        return nullptr;
    // 64 bits: x x rows x cell size passes 2^32 on large maps.
    const uint64_t offset = kHeaderSize + (uint64_t{x} * rows + y) * cellSize();
    // A truncated file gives null for declared cells past its end. Example: 10 columns, 20 rows,
    // 12-byte cells: cell (3, 5) starts at 52 + (3 * 20 + 5) * 12 = 832 and needs a file of at
    // least 844 bytes.
    if (offset + cellSize() > static_cast<uint64_t>(data.getSize()))
        return nullptr;
    return reinterpret_cast<TileInfo*>(data.getBytes() + offset);
}

TileInfo* mapData2DTile::cellAt(int x, int y) {
    // Negative coordinates are refused before the cast to unsigned.
    if (x < 0 || y < 0)
        return nullptr;
    return GetTileInfo(static_cast<unsigned>(x), static_cast<unsigned>(y));
}

inline bool mapData2DTile::blocks(const TileInfo& cell) {
    // A door blocks only while its door bit is set and its open bit is clear.
    const bool closedDoor = (cell.DoorIndex & TileInfo::kDoorBit) != 0 &&
                            (cell.DoorOffset & TileInfo::kDoorOpenBit) == 0;
    return closedDoor || ((cell.BkImg | cell.FrImg) & TileInfo::kObstacleBit) != 0;
}

int mapData2DTile::isObstacle(int x, int y) {
    const TileInfo* cell = cellAt(x, y);
    return cell == nullptr || blocks(*cell) ? 1 : 0;
}

void mapData2DTile::getObstacleRow(int x, int y, int count, bool* blocked) {
    // Without a map rows is 0, so the whole run stays blocked.
    const int rows = getMapDataRows();
    // The cells of the run that the file holds are [readFrom, readTo); the others block.
    const int64_t cells = std::max(count, 0);
    // The read range starts empty at the run's end, so by default every cell is filled as blocked.
    int64_t readFrom = cells;
    int64_t readTo = cells;
    // Cells lie column by column: along a row, each is a whole column after the one before, and
    // a short file ends the row early.
    const uint64_t size = cellSize();
    const uint64_t stride = static_cast<uint64_t>(rows) * size;
    uint64_t offset = 0;
    if (y >= 0 && y < rows && count > 0) {
        // Cells left of column 0 stay blocked; reading starts at column 0.
        const int64_t first = std::max<int64_t>(x, 0);
        offset = kHeaderSize + (static_cast<uint64_t>(first) * rows + y) * size;
        const uint64_t bytes = data.getSize();
        // The columns from the first whose cell the file holds whole.
        const int64_t held =
            offset + size <= bytes ? static_cast<int64_t>((bytes - offset - size) / stride) + 1 : 0;
        const int64_t last =
            std::min({int64_t{x} + count, int64_t{getMapDataCols()}, first + held});
        if (first < last) {
            // Indices into `blocked` count from x: for x = -2 reading starts at index 2.
            readFrom = first - x;
            readTo = last - x;
        }
    }
    std::fill(blocked, blocked + readFrom, true);
    for (int64_t i = readFrom; i < readTo; ++i, offset += stride)
        blocked[i] = blocks(*reinterpret_cast<const TileInfo*>(header + offset));
    std::fill(blocked + readTo, blocked + cells, true);
}

uint8_t mapData2DTile::GetTilesArea(const TileInfo* cell) const {
    return cell != nullptr && hasAreaBytes() ? cell->TilesArea : 0;
}

uint8_t mapData2DTile::GetSmTilesArea(const TileInfo* cell) const {
    return cell != nullptr && hasAreaBytes() ? cell->SmTilesArea : 0;
}

const TileInfo& mapData2DTile::cellOrBlank(int x, int y) {
    // One zero record shared by all calls, returned where there is no cell.
    static const TileInfo blank{};
    const TileInfo* cell = cellAt(x, y);
    return cell != nullptr ? *cell : blank;
}

uint8_t mapData2DTile::GetTilesArea(int x, int y) {
    return GetTilesArea(cellAt(x, y));
}

uint8_t mapData2DTile::GetSmTilesArea(int x, int y) {
    return GetSmTilesArea(cellAt(x, y));
}

void mapData2DTile::setObstacle(int x, int y, uint8_t flag) {
    TileInfo* cell = cellAt(x, y);
    if (cell == nullptr)
        return;
    if (flag != 0) {
        cell->BkImg |= TileInfo::kObstacleBit;
        cell->FrImg |= TileInfo::kObstacleBit;
    } else {
        cell->BkImg &= static_cast<uint16_t>(~TileInfo::kObstacleBit);
        cell->FrImg &= static_cast<uint16_t>(~TileInfo::kObstacleBit);
    }
}

void mapData2DTile::setDoorOffset(int x, int y, uint8_t value) {
    TileInfo* cell = cellAt(x, y);
    if (cell != nullptr)
        cell->DoorOffset = value;
}
