#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class mapData2D;

// The nodes of one A* search, a Word per cell, in 64 x 64 cell pages kept from search to search.
// A strip of 16 cells of a page row is made ready the first time a search comes near it: each of
// its nodes learns from the map whether its cell is free. A generation stamp per page tells the
// pages of the current search from stale ones, so a new search clears nothing, a warmed-up search
// allocates nothing, and a map whose header claims a huge size costs only the pages visited.
template <class Word> class AStarNodeGrid {
public:
    // The node of a free cell when it becomes ready; an obstacle's node is 0.
    static constexpr Word kFree = ~Word{0};

    // Starts a search over the map's first cols x rows cells (each at most 65536).
    void reset(mapData2D* map, int cols, int rows);

    // The node of a cell inside the grid; its neighbours in the same page are ready too.
    Word& at(int x, int y) {
        Page& page = pageOf(x, y);
        const int row = y & kPageMask;
        const int column = x & kPageMask;
        const uint64_t rows = around(row);
        const int firstStrip = (column > 0 ? column - 1 : 0) >> kStripShift;
        const int lastStrip = (column < kPageMask ? column + 1 : kPageMask) >> kStripShift;
        if ((page.readyRows[firstStrip] & page.readyRows[lastStrip] & rows) != rows)
            prepare(page, x, y, rows, firstStrip, lastStrip);
        return page.nodes[(row << kPageShift) | column];
    }

    // Whether the eight neighbours of (x, y) lie in its page, where neighbour() finds them.
    static bool neighboursSharePage(int x, int y) {
        return static_cast<unsigned>((x & kPageMask) - 1) < kPageMask - 1 &&
               static_cast<unsigned>((y & kPageMask) - 1) < kPageMask - 1;
    }
    // The node dx, dy away from one that at() gave and whose neighbours share its page.
    static Word& neighbour(Word& node, int dx, int dy) { return (&node)[dy * kPageSide + dx]; }

private:
    static constexpr int kPageShift = 6;
    static constexpr int kPageSide = 1 << kPageShift;
    static constexpr int kPageMask = kPageSide - 1;
    static constexpr size_t kPageNodes = size_t{1} << (2 * kPageShift);
    static constexpr int kStripShift = 4;
    static constexpr int kStrips = kPageSide >> kStripShift;

    struct Page {
        uint64_t readyRows[kStrips]; // per strip column, a bit per row whose nodes are ready
        uint16_t stamp;              // the search that last used the page
        Word nodes[kPageNodes];
    };

    // A row of a page and the rows next to it, as a mask.
    static uint64_t around(int row) {
        const int first = row > 0 ? row - 1 : 0;
        const int last = row < kPageMask ? row + 1 : kPageMask;
        return (~uint64_t{0} >> (kPageMask - last)) & (~uint64_t{0} << first);
    }

    Page& pageOf(int x, int y) {
        const size_t index = static_cast<size_t>(y >> kPageShift) * pagesPerRow +
                             static_cast<size_t>(x >> kPageShift);
        Page* page = directory[index];
        if (page == nullptr || page->stamp != stamp)
            page = startPage(index);
        return *page;
    }

    // Attaches the page if needed and marks it used by this search, nothing ready.
    Page* startPage(size_t index);
    // Reads the cells of the strips that are not ready yet from the map: the given rows of the
    // strip columns from first to last.
    void prepare(Page& page, int x, int y, uint64_t rows, int firstStrip, int lastStrip);

    mapData2D* map = nullptr;
    std::vector<Page*> directory;
    std::vector<std::unique_ptr<Page>> pages;
    size_t pagesAttached = 0;
    size_t pagesPerRow = 0;
    int cols = -1;
    int rows = -1;
    uint16_t stamp = 0;
};
