/*
 * Implements the paged node grid: reset sizes the page directory only when the dimensions change
 * and advances the generation stamp. startPage attaches a page from a pool that lives across
 * searches, and prepare fills blocks from the map row by row. The class is instantiated for 64-
 * and 128-bit words.
 */
#include "AStarNodeGrid.h"

#include "mapData2D.h"

#include <algorithm>
#include <limits>
#include <new>

template <class Word> void AStarNodeGrid<Word>::reset(mapData2D* newMap, int newCols, int newRows) {
    map = newMap;
    if (newCols != cols || newRows != rows) {
        cols = newCols;
        rows = newRows;
        // For example, 100 columns give (100 + 63) >> 6 = 2 pages per row, and 65 rows give 2 page
        // rows, so the directory has 4 entries.
        pagesPerRow = (static_cast<size_t>(cols) + kPageMask) >> kPageShift;
        const size_t pageRows = (static_cast<size_t>(rows) + kPageMask) >> kPageShift;
        // The old directory goes first, so that two large ones are never held at once.
        directory.reset();
        directory.reset(static_cast<Page**>(
            std::calloc(std::max<size_t>(pagesPerRow * pageRows, 1), sizeof(Page*))));
        if (directory == nullptr)
            throw std::bad_alloc();
        // A new directory sends every page back to the pool; the page objects stay in pages for
        // reuse.
        pagesAttached = 0;
    }
    // At 65535, every page is set back to 0 and the stamp then becomes 1, so no old stamp can
    // match the new search.
    if (stamp == std::numeric_limits<uint16_t>::max()) {
        // The stamp wraps: forget the stamps written so far.
        for (const std::unique_ptr<Page>& page : pages)
            page->stamp = 0;
        stamp = 0;
    }
    ++stamp;
}

template <class Word>
typename AStarNodeGrid<Word>::Page* AStarNodeGrid<Word>::startPage(size_t index) {
    Page* page = directory[index];
    if (page == nullptr) {
        // The pool grows only when every page it holds is attached. A reused page keeps its old
        // nodes, but its readyBlocks of 0 forces them to be read again.
        if (pagesAttached == pages.size())
            pages.push_back(std::make_unique<Page>());
        page = pages[pagesAttached++].get();
        directory[index] = page;
    }
    page->stamp = stamp;
    // Reset even for a page already in the directory whose stamp is stale.
    page->readyBlocks = 0;
    return page;
}

namespace {

template <class Word> Word nodeOf(bool blocked) {
    // A blocked cell gives 0 - 0 = 0, and a free one gives 0 - 1, all ones, which is kFree,
    // without a branch.
    return Word{0} - Word{!blocked}; // kFree or 0
}

} // namespace

template <class Word> void AStarNodeGrid<Word>::prepare(Page& page, int x, int y, unsigned blocks) {
    const int pageLeft = x & ~kPageMask;
    const int pageTop = y & ~kPageMask;
    // missing &= missing - 1 clears the lowest set bit each round. For example, block 5 lies in
    // column 5 % 4 = 1 and row 1, so left = 16 and top = 16.
    for (unsigned missing = blocks & ~page.readyBlocks; missing != 0; missing &= missing - 1) {
        const int block = __builtin_ctz(missing);
        const int left = (block % kBlocksPerSide) << kBlockShift;
        const int top = (block / kBlocksPerSide) << kBlockShift;
        // The block is clipped at the grid's edge. With 100 columns, a page at column 64 and a
        // block at 32, the width is min(16, 100 - 64 - 32) = 4.
        const int width = std::min(kBlockSide, cols - pageLeft - left);
        const int height = std::min(kBlockSide, rows - pageTop - top);
        for (int row = top; row < top + height; ++row) {
            bool blocked[kBlockSide];
            map->getObstacleRow(pageLeft + left, pageTop + row, width, blocked);
            // row << kPageShift is the start of that row inside the page.
            Word* nodes = page.nodes + (row << kPageShift) + left;
            // Unrolled for the usual whole row: the loop's own instructions would cost as much.
            if (width == kBlockSide) {
#pragma GCC unroll 16
                for (int column = 0; column < kBlockSide; ++column)
                    nodes[column] = nodeOf<Word>(blocked[column]);
            } else {
                for (int column = 0; column < width; ++column)
                    nodes[column] = nodeOf<Word>(blocked[column]);
            }
        }
    }
    // Every requested block is marked ready, including those that already were.
    page.readyBlocks |= static_cast<uint16_t>(blocks);
}

template class AStarNodeGrid<uint64_t>;
template class AStarNodeGrid<unsigned __int128>;
