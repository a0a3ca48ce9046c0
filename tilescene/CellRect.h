#pragma once

#include <cstdint>

// A rectangle of cells, both ends included: columns left to right, rows top to bottom. Empty
// when right < left or bottom < top.
struct CellRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = -1;
    int32_t bottom = -1;

    bool empty() const { return right < left || bottom < top; }
    int64_t cellCount() const {
        return empty() ? 0 : (int64_t{right} - left + 1) * (int64_t{bottom} - top + 1);
    }
    bool contains(int32_t x, int32_t y) const {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
    bool operator==(const CellRect& r) const {
        return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
    }
    bool operator!=(const CellRect& r) const { return !(*this == r); }
};

// Whether two rectangles share a cell; overlap receives the shared part.
bool Intersect(const CellRect& a, const CellRect& b, CellRect& overlap);

// r without o, where o lies inside r, as at most four strips: the columns left of o and those
// right of it over all rows of r, then the rows above o and those below it over o's columns.
// For two rectangles of one size (a view that moved) at most one column and one row strip.
struct CellStrips {
    CellRect strips[4];
    int count = 0;
};
CellStrips SplitRect(const CellRect& r, const CellRect& o);
