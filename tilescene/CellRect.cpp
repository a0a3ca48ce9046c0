/*
 * Rectangle arithmetic on cell ranges: the overlap of two views, and the cells of one view that
 * the other does not cover, returned as strips.
 */
#include "CellRect.h"

#include <algorithm>

bool Intersect(const CellRect& a, const CellRect& b, CellRect& overlap) {
    if (a.empty() || b.empty())
        return false;
    // Takes the largest start and the smallest end on each axis; overlap stays untouched when
    // nothing is shared.
    const CellRect shared{std::max(a.left, b.left), std::max(a.top, b.top),
                          std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (shared.empty())
        return false;
    overlap = shared;
    return true;
}

CellStrips SplitRect(const CellRect& r, const CellRect& o) {
    CellStrips result;
    auto add = [&result](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        result.strips[result.count++] = CellRect{left, top, right, bottom};
    };
    // Example: r 0..9 x 0..9 and o 3..9 x 2..9 give column strip 0..2 x 0..9 and row strip 3..9 x
    // 0..1; row strips span only o's columns, so corners are not listed twice.
    if (o.left > r.left)
        add(r.left, r.top, o.left - 1, r.bottom);
    if (o.right < r.right)
        add(o.right + 1, r.top, r.right, r.bottom);
    if (o.top > r.top)
        add(o.left, r.top, o.right, o.top - 1);
    if (o.bottom < r.bottom)
        add(o.left, o.bottom + 1, o.right, r.bottom);
    return result;
}
