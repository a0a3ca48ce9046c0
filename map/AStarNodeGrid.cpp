#include "AStarNodeGrid.h"

#include "mapData2D.h"

#include <algorithm>
#include <iterator>
#include <limits>

template <class Word> void AStarNodeGrid<Word>::reset(mapData2D* newMap, int newCols, int newRows) {
    map = newMap;
    if (newCols != cols || newRows != rows) {
        cols = newCols;
        rows = newRows;
        pagesPerRow = (static_cast<size_t>(cols) + kPageMask) >> kPageShift;
        const size_t pageRows = (static_cast<size_t>(rows) + kPageMask) >> kPageShift;
        directory.assign(pagesPerRow * pageRows, nullptr);
        pagesAttached = 0;
    }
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
        if (pagesAttached == pages.size())
            pages.push_back(std::make_unique<Page>());
        page = pages[pagesAttached++].get();
        directory[index] = page;
    }
    page->stamp = stamp;
    std::fill(std::begin(page->readyRows), std::end(page->readyRows), 0);
    return page;
}

template <class Word>
void AStarNodeGrid<Word>::prepare(Page& page, int x, int y, uint64_t wanted, int firstStrip,
                                  int lastStrip) {
    const int left = x & ~kPageMask;
    const int top = y & ~kPageMask;
    const int height = std::min(kPageSide, rows - top);
    const uint64_t rowsInside = ~uint64_t{0} >> (kPageSide - height);
    for (int strip = firstStrip; strip <= lastStrip; ++strip) {
        const int start = strip << kStripShift;
        const int end = std::min(start + (1 << kStripShift), cols - left);
        const uint64_t missing = wanted & ~page.readyRows[strip];
        for (uint64_t rowsLeft = missing & rowsInside; rowsLeft != 0; rowsLeft &= rowsLeft - 1) {
            const int row = __builtin_ctzll(rowsLeft);
            bool blocked[1 << kStripShift];
            map->getObstacleRow(left + start, top + row, end - start, blocked);
            Word* nodes = page.nodes + (row << kPageShift) + start;
            for (int column = 0; column < end - start; ++column)
                nodes[column] = Word{0} - Word{!blocked[column]}; // kFree or 0
        }
        page.readyRows[strip] |= wanted;
    }
}

template class AStarNodeGrid<uint64_t>;
template class AStarNodeGrid<unsigned __int128>;
