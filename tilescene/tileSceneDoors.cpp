// Doors and walkability: the map data's door and obstacle bits, changed in memory.
#include "mapData2DTile.h"
#include "tileSceneManager.h"

namespace {
// A door is the cells of its number within this many cells of the one given.
constexpr int32_t kDoorReach = 10;
constexpr uint8_t kLow7 = 0x7F;
} // namespace

tileSceneManager::DoorInfo tileSceneManager::GetDoorInfo(int32_t x, int32_t y) const {
    // Out-of-range or missing cells return this default DoorInfo unchanged.
    DoorInfo info;
    // Column 0 and row 0 never hold a door.
    if (_mapData == nullptr || x <= 0 || y <= 0 || x >= _mapCols || y >= _mapRows)
        return info;
    const TileInfo* cell =
        _mapData->GetTileInfo(static_cast<unsigned>(x), static_cast<unsigned>(y));
    if (cell == nullptr)
        return info;
    // The low 7 bits of DoorIndex are the door number and kDoorBit marks a door cell. The low 7
    // bits of DoorOffset are the frame offset and kDoorOpenBit marks it open.
    info.number = cell->DoorIndex & kLow7;
    info.hasDoor = (cell->DoorIndex & TileInfo::kDoorBit) != 0;
    info.frameOffset = cell->DoorOffset & kLow7;
    info.open = (cell->DoorOffset & TileInfo::kDoorOpenBit) != 0;
    return info;
}

bool tileSceneManager::canOpenDoor(int32_t x, int32_t y) const {
    const DoorInfo info = GetDoorInfo(x, y);
    // Number 0 means no door, so such a cell can never be opened even if its kDoorBit is set.
    return info.hasDoor && info.number != 0 && !info.open;
}

void tileSceneManager::openDoor(int32_t x, int32_t y) {
    switchDoor(x, y, true);
    // _onOpenDoor gets the clicked cell only after every matching cell has been switched and
    // reloaded.
    callCopy(_onOpenDoor, x, y);
}

void tileSceneManager::closeDoor(int32_t x, int32_t y) {
    switchDoor(x, y, false);
    callCopy(_onCloseDoor, x, y);
}

void tileSceneManager::switchDoor(int32_t x, int32_t y, bool open) {
    // The door number comes from the given cell alone; every other cell is matched against it.
    const uint8_t number = GetDoorInfo(x, y).number;
    if (number == 0)
        return;
    // This scans a 21 by 21 square centred on (x, y). The 64-bit counters keep x ± 10 from
    // overflowing near the int32 limits.
    for (int64_t cx = int64_t{x} - kDoorReach; cx <= int64_t{x} + kDoorReach; ++cx) {
        for (int64_t cy = int64_t{y} - kDoorReach; cy <= int64_t{y} + kDoorReach; ++cy) {
            if (cx <= 0 || cy <= 0 || cx >= _mapCols || cy >= _mapRows)
                continue;
            const auto column = static_cast<int32_t>(cx);
            const auto row = static_cast<int32_t>(cy);
            TileInfo* cell =
                _mapData->GetTileInfo(static_cast<unsigned>(column), static_cast<unsigned>(row));
            // Cells are matched by number only; their kDoorBit is not checked.
            if (cell == nullptr || (cell->DoorIndex & kLow7) != number)
                continue;
            if (open) {
                cell->DoorOffset |= TileInfo::kDoorOpenBit;
            } else {
                // A door cell without a frame offset stays as it is.
                if ((cell->DoorOffset & kLow7) == 0)
                    continue;
                // Closing clears only the open bit and keeps the frame offset.
                cell->DoorOffset &= kLow7;
            }
            // The layer-2 tile of the cell is unloaded and loaded again, so it is rebuilt from the
            // changed bits.
            UnloadOneTile(2, column, row);
            LoadOneTile(2, column, row);
        }
    }
}

// The coordinates are 64-bit so that the gate offsets added to int32 coordinates cannot overflow
// before this bounds check.
void tileSceneManager::setCellBlocked(int64_t x, int64_t y, bool blocked) {
    if (_mapData == nullptr || x <= 0 || y <= 0 || x >= _mapCols || y >= _mapRows)
        return;
    TileInfo* cell = _mapData->GetTileInfo(static_cast<unsigned>(x), static_cast<unsigned>(y));
    if (cell == nullptr)
        return;
    if (blocked) {
        // Both image fields carry the obstacle bit, and both are set or cleared together.
        cell->BkImg |= TileInfo::kObstacleBit;
        cell->FrImg |= TileInfo::kObstacleBit;
    } else {
        cell->BkImg &= static_cast<uint16_t>(~TileInfo::kObstacleBit);
        cell->FrImg &= static_cast<uint16_t>(~TileInfo::kObstacleBit);
    }
}

void tileSceneManager::changeGateState(int32_t x, int32_t y, bool open) {
    struct Offset {
        int dx, dy;
        bool passableWhenOpen;
    };
    // These are nine cells around (x, y). Opening unblocks the six marked true, while the three
    // marked false stay blocked. Closing blocks all nine, so (0, -2) is blocked either way.
    static const Offset kGate[] = {
        {0, 0, true},  {0, -1, true},  {-1, -1, true}, {-1, 0, true},  {-1, 1, true},
        {-2, 0, true}, {0, -2, false}, {1, -1, false}, {1, -2, false},
    };
    for (const Offset& cell : kGate)
        setCellBlocked(int64_t{x} + cell.dx, int64_t{y} + cell.dy,
                       !(open && cell.passableWhenOpen));
}

// canWalk true clears the obstacle bits and false sets them.
void tileSceneManager::MarkCanWalk(int32_t x, int32_t y, bool canWalk) {
    setCellBlocked(x, y, !canWalk);
}
