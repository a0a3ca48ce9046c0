/*
 * Turns one layer of a cell into a library, image and frame count. The image number drops the
 * obstacle bit on layers 0 and 2, open doors add an offset, the library is an area byte plus 1,
 * and the result is stored minus 1.
 */
#include "CellImage.h"

namespace {
// Objects never come from this area byte (library 19).
constexpr uint8_t kNoObjectArea = 18;
constexpr uint8_t kLow7 = 0x7F;
constexpr uint8_t kAnimatedBit = 0x80;
} // namespace

bool CellImageOf(int layer, int32_t x, int32_t y, const TileInfo& cell, uint8_t tilesArea,
                 uint8_t smTilesArea, CellImage& out) {
    uint16_t number = 0;
    switch (layer) {
    case 0:
        number = cell.BkImg & ~TileInfo::kObstacleBit;
        // A zero image, or a background at an odd column or row, shows nothing.
        if (number == 0 || !CellMayShowImage(layer, x, y))
            return false;
        out.library = static_cast<uint8_t>(tilesArea + 1);
        out.frames = 0;
        break;
    case 1:
        number = cell.MidImg;
        if (number == 0)
            return false;
        out.library = static_cast<uint8_t>(smTilesArea + 1);
        out.frames = 0;
        break;
    case 2:
        number = cell.FrImg & ~TileInfo::kObstacleBit;
        // This is tested before the door offset is added, so an open door on an empty object cell
        // still shows nothing.
        if (number == 0)
            return false;
        out.frames = (cell.AniFrame & kAnimatedBit) != 0 ? cell.AniFrame & kLow7 : 0;
        // Any non-zero DoorIndex counts; the low 7 bits of DoorOffset are added only when its open
        // bit is set.
        if (cell.DoorIndex != 0 && (cell.DoorOffset & TileInfo::kDoorOpenBit) != 0)
            number = static_cast<uint16_t>(number + (cell.DoorOffset & kLow7));
        if (cell.Area == kNoObjectArea)
            return false;
        out.library = static_cast<uint8_t>(cell.Area + 1);
        break;
    default:
        return false;
    }
    // Stored minus 1: number 13 becomes image 12.
    out.image = static_cast<uint16_t>(number - 1);
    return true;
}
