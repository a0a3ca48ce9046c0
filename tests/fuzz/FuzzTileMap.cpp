// The tile-map reader on any file found through the file layer: every accessor over the cells
// near the edges, and a path search across the map.
#include "FuzzHost.h"
#include "mapData2DTile.h"
#include "pathFindAStar.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

// Reserved header bytes, which the reader never takes for data, choose the search's ends.
uint16_t reservedWord(const uint8_t* data, size_t size, size_t offset) {
    // Reads a little-endian 16-bit word: bytes 0x34 then 0x12 give 0x1234, and an input too short
    // for both bytes gives 0.
    return offset + 1 < size ? static_cast<uint16_t>(data[offset] | data[offset + 1] << 8) : 0;
}

// Sums every accessor at one cell. A negative x or y becomes a huge unsigned index for
// GetTileInfo.
int touchCell(mapData2DTile& map, int x, int y) {
    const TileInfo* cell = map.GetTileInfo(static_cast<unsigned>(x), static_cast<unsigned>(y));
    return map.isObstacle(x, y) + map.isCover(x, y) + map.GetBkImgIdx(x, y) +
           map.GetMidImgIdx(x, y) + map.GetFrImgIdx(x, y) + map.GetDoorIndex(x, y) +
           map.GetDoorOffset(x, y) + map.GetAniFrame(x, y) + map.GetAniTick(x, y) +
           map.GetObjArea(x, y) + map.GetLight(x, y) + map.GetTilesArea(x, y) +
           map.GetSmTilesArea(x, y) + map.GetTilesArea(cell) + map.GetSmTilesArea(cell);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testsupport::HostHarness& host = fuzzsupport::host();
    host.writeLauncherFile("maps/fuzz.map", std::string(reinterpret_cast<const char*>(data), size));
    std::unique_ptr<mapData2DTile> map(mapData2DTile::Create());
    if (!map->LoadData("maps/fuzz.map"))
        return 0;
    const int cols = map->getMapDataCols();
    const int rows = map->getMapDataRows();
    // The volatile sum keeps every accessor call from being dropped.
    volatile int sum = map->getVersion();
    // Each edge is tried one cell inside, on it and one cell past it, in both directions.
    for (int x : {-1, 0, 1, cols - 1, cols, cols + 1})
        for (int y : {-1, 0, 1, rows - 1, rows, rows + 1})
            sum = sum + touchCell(*map, x, y);
    // Only the first 16 by 16 block, so the time per input stays bounded on large maps.
    for (int y = 0; y < rows && y < 16; ++y)
        for (int x = 0; x < cols && x < 16; ++x)
            sum = sum + touchCell(*map, x, y);

    pathFindAStar finder;
    // The modulo and the minus one give -1 to cols: with cols 10, a word of 25 gives 25 % 12 - 1 =
    // 0.
    const int sx = reservedWord(data, size, 4) % (cols + 2) - 1;
    const int sy = reservedWord(data, size, 6) % (rows + 2) - 1;
    const int ex = reservedWord(data, size, 8) % (cols + 2) - 1;
    const int ey = reservedWord(data, size, 10) % (rows + 2) - 1;
    sum = sum + finder.FindPath(sx, sy, ex, ey, map.get());
    // The path points are summed whatever FindPath returned.
    for (const pathFind::Point& point : *finder.GetPathPoints())
        sum = sum + point.x + point.y;
    return 0;
}
