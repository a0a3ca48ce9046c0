/*
 * Places rectangles row by row on fixed-size pages with padding around each. A new row starts when
 * the current one is full and a new page when rows run out; reset starts over at page 0.
 */
#include "CCFontAtlasPacker.h"

#include <algorithm>

namespace cocos2d {

FontAtlasPacker::FontAtlasPacker(int pageWidth, int pageHeight, int padding)
    : _pageWidth(pageWidth), _pageHeight(pageHeight), _padding(padding) {
    reset();
}

void FontAtlasPacker::reset() {
    _page = 0;
    _x = _padding;
    _y = _padding;
    _rowHeight = 0;
}

bool FontAtlasPacker::place(int width, int height, Slot& out) {
    // An empty page takes any size that passes this check; with 256-wide pages and padding 2 the
    // widest is 252.
    if (width < 0 || height < 0 || width > _pageWidth - 2 * _padding ||
        height > _pageHeight - 2 * _padding)
        return false;
    // E.g. with x at 104, a 160-wide item needs 104 + 160 + 2 = 266 > 256, so it moves to a row
    // below the tallest item so far.
    if (_x + width + _padding > _pageWidth) {
        _y += _rowHeight + _padding;
        _x = _padding;
        _rowHeight = 0;
    }
    if (_y + height + _padding > _pageHeight) {
        ++_page;
        _x = _padding;
        _y = _padding;
        _rowHeight = 0;
    }
    out.page = _page;
    out.x = _x;
    out.y = _y;
    _x += width + _padding;
    _rowHeight = std::max(_rowHeight, height);
    return true;
}

} // namespace cocos2d
