#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

class mapData2D;

// The nodes of one A* search, a Word per cell, in 64 x 64 cell pages kept from search to search.
// A 16 x 16 cell block of a page is made ready the first time a search comes near it: each of its
// nodes learns from the map whether its cell is free. A generation stamp per page tells the pages
// of the current search from stale ones, so a new search clears nothing, a warmed-up search
// allocates nothing, and a map whose header claims a huge size costs only the blocks visited.
template <class Word> class AStarNodeGrid {
public:
    // The node of a free cell when it becomes ready; an obstacle's node is 0.
    static constexpr Word kFree = ~Word{0};

    // Starts a search over the map's first cols x rows cells (each at most 65536).
    void reset(mapData2D* map, int cols, int rows);

    // The node of a cell inside the grid.
    Word& at(int x, int y) {
        Page& page = pageOf(x, y);
        const unsigned block = blockBit(x & kPageMask, y & kPageMask);
        if ((page.readyBlocks & block) == 0)
            prepare(page, x, y, block);
        return page.nodes[offsetOf(x, y)];
    }
    // The node of a cell that this search has given a node, with the nodes of its neighbours in
    // the same page made ready.
    Word& reached(int x, int y) {
        Page& page = *directory[pageIndex(x, y)];
        // Looked up for every cell rather than only for those on a block's edge: which cells
        // are on an edge is hard to predict.
        const unsigned around = blocksAround(x & kPageMask, y & kPageMask);
        if ((page.readyBlocks & around) != around)
            prepare(page, x, y, around);
        return page.nodes[offsetOf(x, y)];
    }

    // Whether the eight neighbours of (x, y) lie in its page, where neighbour() finds them.
    static bool neighboursSharePage(int x, int y) {
        return static_cast<unsigned>((x & kPageMask) - 1) < kPageMask - 1 &&
               static_cast<unsigned>((y & kPageMask) - 1) < kPageMask - 1;
    }
    // The node dx, dy away from one whose neighbours share its page.
    static Word& neighbour(Word& node, int dx, int dy) { return (&node)[dy * kPageSide + dx]; }

private:
    static constexpr int kPageShift = 6;
    static constexpr int kPageSide = 1 << kPageShift;
    static constexpr int kPageMask = kPageSide - 1;
    static constexpr size_t kPageNodes = size_t{1} << (2 * kPageShift);

    static constexpr int kBlockShift = 4;
    static constexpr int kBlockSide = 1 << kBlockShift;
    static constexpr int kBlocksPerSide = kPageSide >> kBlockShift;

    struct alignas(64) Page {
        Word nodes[kPageNodes];
        uint16_t stamp;       // the search that last used the page
        uint16_t readyBlocks; // a bit per block, row by row
    };

    size_t pageIndex(int x, int y) const {
        return static_cast<size_t>(y >> kPageShift) * pagesPerRow +
               static_cast<size_t>(x >> kPageShift);
    }
    static size_t offsetOf(int x, int y) {
        return static_cast<size_t>((y & kPageMask) << kPageShift | (x & kPageMask));
    }
    // The bit of the block of a cell of the page.
    static unsigned blockBit(int column, int row) {
        return 1u << ((row >> kBlockShift) * kBlocksPerSide + (column >> kBlockShift));
    }
    // The blocks that hold a cell of the page and its neighbours in the page: by column, a bit
    // per block column; by row, a bit at the first bit of each block row. As a column's bits stay
    // below the next row's, their product sets the bit of every block of both.
    struct AroundTables {
        uint8_t columns[kPageSide];
        uint16_t rows[kPageSide];
    };
    static constexpr AroundTables makeAroundTables() {
        AroundTables tables{};
        for (int index = 0; index < kPageSide; ++index) {
            const int first = (index > 0 ? index - 1 : 0) >> kBlockShift;
            const int last = (index < kPageMask ? index + 1 : kPageMask) >> kBlockShift;
            for (int block = first; block <= last; ++block) {
                tables.columns[index] |= static_cast<uint8_t>(1u << block);
                tables.rows[index] |= static_cast<uint16_t>(1u << (block * kBlocksPerSide));
            }
        }
        return tables;
    }
    static constexpr AroundTables kAround = makeAroundTables();
    static unsigned blocksAround(int column, int row) {
        return unsigned{kAround.columns[column]} * kAround.rows[row];
    }

    Page& pageOf(int x, int y) {
        const size_t index = pageIndex(x, y);
        Page* page = directory[index];
        if (page == nullptr || page->stamp != stamp)
            page = startPage(index);
        return *page;
    }
    // Attaches the page if needed and marks it used by this search, no block ready.
    Page* startPage(size_t index);
    // Reads the cells of the given blocks of the page of (x, y) that are not ready yet.
    void prepare(Page& page, int x, int y, unsigned blocks);

    struct FreeDirectory {
        void operator()(Page** entries) const { std::free(entries); }
    };

    mapData2D* map = nullptr;
    // The page of each page index of the area, null until attached. It comes from calloc, which
    // leaves a large one to the system to zero as it is touched: a map whose header claims a huge
    // size costs only the parts of it that a search reaches.
    std::unique_ptr<Page*[], FreeDirectory> directory;
    std::vector<std::unique_ptr<Page>> pages;
    size_t pagesAttached = 0;
    size_t pagesPerRow = 0;
    int cols = -1;
    int rows = -1;
    uint16_t stamp = 0;
};
