/*
 * Runs the reference A* search on a mapData2D grid with eight-way moves, where a straight step
 * costs 10 and a diagonal one 14. FindPath checks the request, puts the start node into the closed
 * set and expands it. It then repeatedly moves the open node with the smallest F (the earliest
 * entry on ties) into the closed set and expands it, until the goal is taken or the open set is
 * empty. Open nodes point at their parents in the closed set; unordered_map keeps references to
 * its elements valid when it rehashes, so these pointers survive later insertions.
 */
#include "LiteralAStar.h"

#include "mapData2D.h"

namespace testsupport {

int LiteralAStar::FindPath(int sx, int sy, int ex, int ey, mapData2D* map) {
    // The previous search's results are reset first, so every early return leaves an empty path
    // and zero counts.
    _path.clear();
    _pathLength = 0;
    _expanded = 0;
    if (map == nullptr)
        return 0;
    if (sx == ex && sy == ey)
        return 0;
    if (map->isObstacle(ex, ey) != 0)
        return 0;
    if (ex >= map->getMapDataCols())
        return 0;
    if (ey >= map->getMapDataRows())
        return 0;

    _openSet.clear();
    _closedSet.clear();
    _entries = 0;
    _endX = ex;
    _endY = ey;

    const Point start{static_cast<uint16_t>(sx), static_cast<uint16_t>(sy)};
    // The start node has no parent, so the walk back from the goal stops before it, and the path
    // leaves out the start cell.
    const Node& first = _closedSet[key(start)] = Node{0, 0, 0, start, nullptr, 0};
    _expanded = 1;
    expand(first, map);

    const Point goal{static_cast<uint16_t>(ex), static_cast<uint16_t>(ey)};
    while (!_openSet.empty()) {
        auto best = _openSet.begin();
        for (auto it = _openSet.begin(); it != _openSet.end(); ++it) {
            const bool smaller = it->second.F < best->second.F;
            const bool earlier =
                it->second.F == best->second.F && it->second.entry < best->second.entry;
            if (smaller || earlier)
                best = it;
        }
        // The node is copied into the closed set, and current refers to that copy, which later
        // children point at; the open entry is erased only after the copy is made.
        const Node& current = _closedSet[best->first] = best->second;
        _openSet.erase(best);
        _expanded = static_cast<int64_t>(_closedSet.size());
        if (current.pos == goal) {
            // The path is collected goal first and ends with the cell next to the start.
            for (const Node* node = &current; node->parent != nullptr; node = node->parent) {
                _path.push_back(node->pos);
                ++_pathLength;
            }
            return _pathLength;
        }
        expand(current, map);
    }
    return 0;
}

void LiteralAStar::expand(const Node& node, mapData2D* map) {
    static const struct {
        int dx;
        int dy;
        int cost;
    } neighbours[] = {{1, 0, 10},  {0, 1, 10}, {-1, 0, 10}, {0, -1, 10},
                      {1, -1, 14}, {1, 1, 14}, {-1, 1, 14}, {-1, -1, 14}};
    const int cols = map->getMapDataCols();
    const int rows = map->getMapDataRows();
    for (const auto& step : neighbours) {
        const int nx = node.pos.x + step.dx;
        const int ny = node.pos.y + step.dy;
        // Cells off the grid, obstacles and cells already closed are skipped.
        if (nx < 0 || nx >= cols || ny < 0 || ny >= rows)
            continue;
        if (map->isObstacle(nx, ny) != 0)
            continue;
        const Point pos{static_cast<uint16_t>(nx), static_cast<uint16_t>(ny)};
        if (_closedSet.count(key(pos)) != 0)
            continue;
        const int64_t g = node.G + step.cost;
        auto open = _openSet.find(key(pos));
        if (open != _openSet.end()) {
            // A cheaper route changes the open node's G and parent but keeps its entry number, so
            // its place in tie-breaking does not change.
            if (g < open->second.G) {
                open->second.G = g;
                open->second.F = open->second.H + g;
                open->second.parent = &node;
            }
            continue;
        }
        const int64_t dx = int64_t{_endX} - nx;
        const int64_t dy = int64_t{_endY} - ny;
        // The heuristic is the squared distance plus 10: with the goal at (3, 4), cell (0, 0) gets
        // 9 + 16 + 10 = 35.
        const int64_t h = dx * dx + dy * dy + 10;
        _openSet[key(pos)] = Node{g + h, g, h, pos, &node, _entries++};
    }
}

} // namespace testsupport
