#pragma once

#include "AStarNodeGrid.h"
#include "AStarOpenQueue.h"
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
    using Node = AStarNodeGrid::Node;

    // Refused requests: no map, start equal to goal, goal blocked or outside the map.
    bool isRefused(int sx, int sy, int ex, int ey, mapData2D* map) const;
    int search(mapData2D* map);
    // Opens the neighbours of an expanded cell or makes their ways cheaper; center is the cell's
    // node, null for a start outside the map.
    void expand(int x, int y, int64_t G, Node* center);
    int64_t estimate(int x, int y) const;
    int buildPath(int x, int y);

    std::vector<Point> path;
    int pathLength = 0;
    AStarNodeGrid nodes;
    AStarOpenQueue openSet;
    uint32_t nextOrder = 0;
    int64_t expandedCount = 0;
    int startX = 0;
    int startY = 0;
    int endX = 0;
    int endY = 0;
    // The searched area: the map's columns and rows, at most 65536 each (a point's range).
    int cols = 0;
    int rows = 0;
};
