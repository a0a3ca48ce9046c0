#pragma once

// A* as a textbook writes it, the reference for the fast finder's speed: a binary heap of open
// entries (stale ones skipped when popped), the best cost, parent and closed flag of every cell in
// plain arrays the size of the map, and the map asked cell by cell. Same moves, costs, estimate
// and order among equal F (first entered first) as the fast finder; nothing tuned.
#include "pathFind.h"

#include <cstdint>
#include <vector>

class TextbookAStar : public pathFind {
public:
    int FindPath(int sx, int sy, int ex, int ey, mapData2D* map) override;
    int GetPathLength() override { return _pathLength; }
    std::vector<Point>* GetPathPoints() override { return &_path; }
    // Cells taken into the closed set by the last search, the start included.
    int64_t GetExpandedCount() const { return _expanded; }

private:
    std::vector<Point> _path;
    int _pathLength = 0;
    int64_t _expanded = 0;
    std::vector<int64_t> _cost;
    std::vector<int32_t> _parent;
    std::vector<bool> _closed;
    std::vector<uint64_t> _entered; // when each cell was first reached
};
