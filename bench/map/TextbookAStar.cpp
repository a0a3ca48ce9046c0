/*
 * Finds a shortest eight-way path on a mapData2D grid with a binary heap of open entries and flat
 * per-cell arrays reset on every call. Straight steps cost 10 and diagonal steps 14, and cells are
 * ordered by cost so far plus an estimate. A cell may be pushed more than once, and only its first
 * pop is expanded. The path is left in _path from the goal backwards, and _expanded counts the
 * cells closed.
 */
#include "TextbookAStar.h"

#include "mapData2D.h"

#include <functional>
#include <limits>
#include <queue>
#include <tuple>

namespace {

// F is the cost so far plus the estimate, and entered is the order in which the cell was first
// reached; under std::greater the heap pops the lowest F first, and among equal F the
// earlier-entered cell.
struct OpenEntry {
    int64_t F;
    uint64_t entered;
    int32_t cell;

    bool operator>(const OpenEntry& other) const {
        return std::tie(F, entered) > std::tie(other.F, other.entered);
    }
};

// The four straight moves cost 10 and the four diagonals 14; this order is the order neighbours
// are tried, so it sets the entered numbers that break ties.
const struct {
    int dx, dy, cost;
} kMoves[] = {{1, 0, 10},  {0, 1, 10}, {-1, 0, 10}, {0, -1, 10},
              {1, -1, 14}, {1, 1, 14}, {-1, 1, 14}, {-1, -1, 14}};

} // namespace

int TextbookAStar::FindPath(int sx, int sy, int ex, int ey, mapData2D* map) {
    _path.clear();
    _pathLength = 0;
    _expanded = 0;
    // Returns 0 with an empty path when there is no map, when start equals goal, or when the goal
    // is an obstacle or lies past the last column or row.
    if (map == nullptr || (sx == ex && sy == ey) || map->isObstacle(ex, ey) != 0 ||
        ex >= map->getMapDataCols() || ey >= map->getMapDataRows())
        return 0;
    const int cols = map->getMapDataCols();
    const int rows = map->getMapDataRows();
    const size_t cells = static_cast<size_t>(cols) * rows;
    _cost.assign(cells, std::numeric_limits<int64_t>::max());
    _parent.assign(cells, -1);
    _closed.assign(cells, false);
    _entered.assign(cells, 0);

    std::priority_queue<OpenEntry, std::vector<OpenEntry>, std::greater<>> open;
    uint64_t entered = 0;
    const int32_t start = sy * cols + sx;
    const int32_t goal = ey * cols + ex;
    _cost[start] = 0;
    open.push({0, 0, start});
    while (!open.empty()) {
        const OpenEntry entry = open.top();
        open.pop();
        // A cell pushed again after a cheaper cost was found keeps its older entries in the heap;
        // only the first pop, with the lowest F, is expanded.
        if (_closed[entry.cell])
            continue;
        _closed[entry.cell] = true;
        ++_expanded;
        if (entry.cell == goal) {
            // Parent links are followed from the goal, so _path runs goal-first and leaves out the
            // start: a goal two moves away gives two points, the goal and then the cell between.
            for (int32_t cell = goal; cell != start; cell = _parent[cell])
                _path.push_back(
                    {static_cast<uint16_t>(cell % cols), static_cast<uint16_t>(cell / cols)});
            _pathLength = static_cast<int>(_path.size());
            return _pathLength;
        }
        const int x = entry.cell % cols;
        const int y = entry.cell / cols;
        for (const auto& move : kMoves) {
            const int nx = x + move.dx;
            const int ny = y + move.dy;
            if (nx < 0 || ny < 0 || nx >= cols || ny >= rows || map->isObstacle(nx, ny) != 0)
                continue;
            const int32_t next = ny * cols + nx;
            const int64_t cost = _cost[entry.cell] + move.cost;
            if (_closed[next] || cost >= _cost[next])
                continue;
            // The parent is below zero only until the cell is first reached, so a later, cheaper
            // route keeps the cell's first entered number.
            if (_parent[next] < 0)
                _entered[next] = ++entered;
            _cost[next] = cost;
            _parent[next] = entry.cell;
            // The squared straight-line distance plus 10: a cell 3 columns and 4 rows from the
            // goal gets 9 + 16 + 10 = 35.
            const int64_t estimate =
                int64_t{ex - nx} * (ex - nx) + int64_t{ey - ny} * (ey - ny) + 10;
            open.push({cost + estimate, _entered[next], next});
        }
    }
    return 0;
}
