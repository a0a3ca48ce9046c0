#pragma once

namespace cocos2d {

// Places glyph rectangles on fixed-size pages, row by row, with a gap around each so that
// texture filtering never reads a neighbour. New pages start as the current one fills.
class FontAtlasPacker {
public:
    struct Slot {
        int page = 0;
        int x = 0;
        int y = 0;
    };

    FontAtlasPacker(int pageWidth, int pageHeight, int padding);

    // False, placing nothing, when the rectangle with its gap is larger than a page.
    bool place(int width, int height, Slot& out);
    // Pages begun so far (at least 1).
    int getPageCount() const { return _page + 1; }
    void reset();

private:
    int _pageWidth;
    int _pageHeight;
    int _padding;
    int _page = 0;
    int _x = 0;
    int _y = 0;
    int _rowHeight = 0;
};

} // namespace cocos2d
