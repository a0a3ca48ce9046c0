#pragma once

#include "AStarSearch.h"
#include "pathFind.h"

// A* over the eight neighbours of a cell: straight steps cost 10, diagonal ones 14, and the
// estimate is the squared distance to the goal plus 10. Of the open cells with the smallest F,
// the one that entered the open set first is expanded next. F, G and H are 64-bit, so that goal
// distances of tens of thousands of cells cannot overflow them.
class pathFindAStar : public pathFind {
public:
    pathFindAStar() = default;
    virtual ~pathFindAStar() = default;

    int FindPath(int sx, int sy, int ex, int ey, mapData2D* map) override;
    int GetPathLength() override { return pathLength; }
    std::vector<Point>* GetPathPoints() override { return &path; }

    // Cells taken into the closed set by the last search, the start included.
    int64_t GetExpandedCount() const { return expandedCount; }

private:
    // Refused requests: no map, start equal to goal, goal blocked or outside the map.
    bool isRefused(int sx, int sy, int ex, int ey, mapData2D* map) const;

    std::vector<Point> path;
    int pathLength = 0;
    int64_t expandedCount = 0;
    // Keys fit in 64 bits unless the map is huge; the wide search takes the rest.
    AStarSearch<uint64_t> narrowSearch;
    AStarSearch<unsigned __int128> wideSearch;
};
