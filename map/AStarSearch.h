#pragma once

#include "AStarNodeGrid.h"
#include "AStarOpenQueue.h"
#include "pathFind.h"

#include <cstdint>
#include <vector>

class mapData2D;

// What one search is asked: the searched area is the map's first cols x rows cells (at most 65536
// each), the goal lies inside it, and the start, a 16-bit point, may lie outside.
struct AStarRequest {
    mapData2D* map;
    int cols;
    int rows;
    int startX;
    int startY;
    int endX;
    int endY;
};

// The A* search on keys held in a Word. A key is F << fShift | order << 3 | step: order counts the
// cells in the order they entered the open set, and step is the index of the step that reached
// the cell with this F, so keys sort by F, then order. An open node holds its key, so that one
// comparison tells whether a way improves it; a closed node holds its step, below any key, and a
// free node not reached yet holds all ones.
template <class Word> class AStarSearch {
public:
    // Whether a Word holds every key of the request.
    static bool holds(const AStarRequest& request);

    // Fills path with the cells from the goal back to the one next to the start, or leaves it
    // empty; returns the count of cells expanded, the start included. The search must hold the
    // request's keys.
    int64_t run(const AStarRequest& request, std::vector<pathFind::Point>& path);

private:
    // Opens the neighbours of an expanded cell or makes their ways cheaper; keyF is the cell's F
    // in place in a key, center its node, null for a start outside the area. A newly opened
    // neighbour whose key is below every key of the open set is not pushed but left in nextKey,
    // to be expanded straight away.
    void expand(int x, int y, Word keyF, Word* center);
    void buildPath(int x, int y, std::vector<pathFind::Point>& path);

    AStarNodeGrid<Word> nodes;
    AStarOpenQueue<Word> openSet;
    // The cell of each order given out so far, x in the low 16 bits.
    std::vector<uint32_t> cellOfOrder;
    // The cell to expand next when it skipped the open set: its key, 0 when there is none, and
    // the cell.
    Word nextKey = 0;
    uint32_t nextCell = 0;
    AStarRequest request{};
    int fShift = 0;
    Word belowF = 0; // the bits of a key below F
};
