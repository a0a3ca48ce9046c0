#include "AStarNodeGrid.h"

#include <limits>

void AStarNodeGrid::reset(int newCols, int newRows) {
    if (newCols != cols || newRows != rows) {
        cols = newCols;
        rows = newRows;
        pagesPerRow = (static_cast<size_t>(cols) + kPageMask) >> kPageShift;
        const size_t pageRows = (static_cast<size_t>(rows) + kPageMask) >> kPageShift;
        directory.assign(pagesPerRow * pageRows, nullptr);
        pagesAttached = 0;
    }
    if (stamp == std::numeric_limits<uint16_t>::max()) {
        // The stamp wraps: forget every stamp written so far.
        for (const std::unique_ptr<Node[]>& nodes : pages) {
            for (size_t i = 0; i < kPageNodes; ++i)
                nodes[i].stamp = 0;
        }
        stamp = 0;
    }
    ++stamp;
}

AStarNodeGrid::Node* AStarNodeGrid::attachPage(size_t page) {
    if (pagesAttached == pages.size())
        pages.push_back(std::make_unique<Node[]>(kPageNodes));
    Node* nodes = pages[pagesAttached++].get();
    directory[page] = nodes;
    return nodes;
}
