#include "pathFindAStar.h"

#include "mapData2D.h"

#include <algorithm>

namespace {

// Cells are held as 16-bit points.
constexpr int kMaxSide = 65536;

} // namespace

int pathFindAStar::FindPath(int sx, int sy, int ex, int ey, mapData2D* map) {
    path.clear();
    pathLength = 0;
    expandedCount = 0;
    if (isRefused(sx, sy, ex, ey, map))
        return 0;
    const int cols = std::clamp(map->getMapDataCols(), 0, kMaxSide);
    const int rows = std::clamp(map->getMapDataRows(), 0, kMaxSide);
    // The start is taken as a 16-bit point and may lie outside the map.
    const AStarRequest request{
        map, cols, rows, static_cast<uint16_t>(sx), static_cast<uint16_t>(sy), ex, ey};
    expandedCount = narrowSearch.holds(request) ? narrowSearch.run(request, path)
                                                : wideSearch.run(request, path);
    pathLength = static_cast<int>(path.size());
    return pathLength;
}

bool pathFindAStar::isRefused(int sx, int sy, int ex, int ey, mapData2D* map) const {
    if (map == nullptr || (sx == ex && sy == ey) || map->isObstacle(ex, ey) != 0)
        return true;
    // A goal past the last point cannot be reached either.
    return ex >= map->getMapDataCols() || ey >= map->getMapDataRows() || ex >= kMaxSide ||
           ey >= kMaxSide;
}
