#pragma once

// The A* finder written the plain way, as the reference that the fast finder must match: open
// and closed sets are hash maps of nodes, and each step scans the whole open set for the node
// with the smallest F (the one that entered first among equal F). Slow; tests and benchmarks only.
#include "pathFind.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace testsupport {

class LiteralAStar : public pathFind {
public:
    int FindPath(int sx, int sy, int ex, int ey, mapData2D* map) override;
    int GetPathLength() override { return _pathLength; }
    std::vector<Point>* GetPathPoints() override { return &_path; }
    // Cells taken into the closed set by the last search, the start included.
    int64_t GetExpandedCount() const { return _expanded; }

private:
    struct Node {
        int64_t F;
        int64_t G;
        int64_t H;
        Point pos;
        const Node* parent;
        uint64_t entry; // when the node entered the open set
    };

    static uint32_t key(Point point) { return uint32_t{point.x} << 16 | point.y; }
    void expand(const Node& node, mapData2D* map);

    std::vector<Point> _path;
    int _pathLength = 0;
    std::unordered_map<uint32_t, Node> _openSet;
    std::unordered_map<uint32_t, Node> _closedSet;
    uint64_t _entries = 0;
    int64_t _expanded = 0;
    int _endX = 0;
    int _endY = 0;
};

} // namespace testsupport
