#include "pathFindAStar.h"

#include "mapData2D.h"

#include <algorithm>
#include <iterator>

namespace {

struct Step {
    int dx;
    int dy;
    int cost;
};

// The neighbours in the order they are visited; a node's parent is the index of its step.
constexpr Step kSteps[] = {{1, 0, 10},  {0, 1, 10}, {-1, 0, 10}, {0, -1, 10},
                           {1, -1, 14}, {1, 1, 14}, {-1, 1, 14}, {-1, -1, 14}};

// Cells are held as 16-bit points.
constexpr int kMaxSide = 65536;

bool inside(int x, int y, int cols, int rows) {
    return static_cast<unsigned>(x) < static_cast<unsigned>(cols) &&
           static_cast<unsigned>(y) < static_cast<unsigned>(rows);
}

} // namespace

int pathFindAStar::FindPath(int sx, int sy, int ex, int ey, mapData2D* map) {
    path.clear();
    pathLength = 0;
    expandedCount = 0;
    if (isRefused(sx, sy, ex, ey, map))
        return 0;
    startX = sx;
    startY = sy;
    endX = ex;
    endY = ey;
    cols = std::clamp(map->getMapDataCols(), 0, kMaxSide);
    rows = std::clamp(map->getMapDataRows(), 0, kMaxSide);
    pathLength = search(map);
    return pathLength;
}

bool pathFindAStar::isRefused(int sx, int sy, int ex, int ey, mapData2D* map) const {
    if (map == nullptr || (sx == ex && sy == ey) || map->isObstacle(ex, ey) != 0)
        return true;
    // A goal past the last point cannot be reached either.
    return ex >= map->getMapDataCols() || ey >= map->getMapDataRows() || ex >= kMaxSide ||
           ey >= kMaxSide;
}

int pathFindAStar::search(mapData2D* map) {
    nodes.reset(map, cols, rows);
    openSet.clear();
    nextOrder = 0;

    // The start is taken as a 16-bit point and may lie outside the map.
    const int x0 = static_cast<uint16_t>(startX);
    const int y0 = static_cast<uint16_t>(startY);
    expandedCount = 1;
    if (inside(x0, y0, cols, rows)) {
        Node& start = nodes.at(x0, y0);
        start.G = AStarNodeGrid::kSettled; // even on an obstacle
        expand(x0, y0, 0, &start);
    } else {
        expand(x0, y0, 0, nullptr);
    }

    while (!openSet.empty()) {
        const AStarOpenQueue::Entry entry = openSet.pop();
        const int x = entry.x();
        const int y = entry.y();
        Node& node = nodes.at(x, y);
        const int64_t G = node.G;
        if (G == AStarNodeGrid::kSettled)
            continue; // an older entry of a cell already expanded
        node.G = AStarNodeGrid::kSettled;
        ++expandedCount;
        if (x == static_cast<uint16_t>(endX) && y == static_cast<uint16_t>(endY))
            return buildPath(x, y);
        expand(x, y, G, &node);
    }
    return 0;
}

void pathFindAStar::expand(int x, int y, int64_t G, Node* center) {
    // Most cells are inside their page: their neighbours are found without a page lookup.
    const bool samePage = center != nullptr && AStarNodeGrid::neighboursSharePage(x, y);
    for (uint8_t index = 0; index < std::size(kSteps); ++index) {
        const Step& step = kSteps[index];
        const int nx = x + step.dx;
        const int ny = y + step.dy;
        if (!inside(nx, ny, cols, rows))
            continue;
        Node& node =
            samePage ? AStarNodeGrid::neighbour(*center, step.dx, step.dy) : nodes.at(nx, ny);
        const int64_t g = G + step.cost;
        if (g >= node.G)
            continue; // expanded, blocked, or open by a way as cheap
        if (node.G == AStarNodeGrid::kUnreached)
            node.order = nextOrder++;
        node.G = g;
        node.parent = index;
        openSet.push(AStarOpenQueue::Entry::make(g + estimate(nx, ny), node.order,
                                                 static_cast<uint16_t>(nx),
                                                 static_cast<uint16_t>(ny)));
    }
}

int64_t pathFindAStar::estimate(int x, int y) const {
    const int64_t dx = int64_t{endX} - x;
    const int64_t dy = int64_t{endY} - y;
    return dx * dx + dy * dy + 10;
}

int pathFindAStar::buildPath(int x, int y) {
    const int x0 = static_cast<uint16_t>(startX);
    const int y0 = static_cast<uint16_t>(startY);
    while (x != x0 || y != y0) {
        path.push_back({static_cast<uint16_t>(x), static_cast<uint16_t>(y)});
        const Step& step = kSteps[nodes.at(x, y).parent];
        x -= step.dx;
        y -= step.dy;
    }
    return static_cast<int>(path.size());
}
