// The view: which cells the camera shows, widened by a margin, and the tiles loaded and unloaded
// as those cells change, strip by strip.
#include "CCCamera.h"
#include "CCDirector.h"
#include "CellImage.h"
#include "mapData2DTile.h"
#include "tileSceneManager.h"

#include <algorithm>
#include <cmath>

using cocos2d::Rect;
using cocos2d::Vec2;

namespace {
// Cells beyond this are beyond every map: conversions saturate here, so arithmetic on cell
// numbers never overflows.
constexpr int32_t kCellLimit = 1 << 30;
// Tiles exist only in these columns and rows.
constexpr int32_t kLastCell = 0xFFFF;
// Margins of cells around the view; objects reach further down, as they stand up from their
// cells.
constexpr int32_t kMargin = 3;
constexpr int32_t kObjectsBottomMargin = 15;

// Toward zero, for a finite value.
int32_t truncated(double value) {
    if (value >= kCellLimit)
        return kCellLimit;
    if (value <= -kCellLimit)
        return -kCellLimit;
    return static_cast<int32_t>(value);
}

// The cells of a rectangle from the scripts, its four edges truncated toward zero; false for a
// rectangle that is not finite.
bool cellsOf(const Rect& rect, CellRect& cells) {
    // The far edges are summed before the finiteness check, so a sum that overflows to infinity is
    // rejected as well.
    const float right = rect.origin.x + rect.size.width;
    const float bottom = rect.origin.y + rect.size.height;
    if (!std::isfinite(rect.origin.x) || !std::isfinite(rect.origin.y) || !std::isfinite(right) ||
        !std::isfinite(bottom))
        return false;
    cells = CellRect{truncated(rect.origin.x), truncated(rect.origin.y), truncated(right),
                     truncated(bottom)};
    return true;
}

bool isPositiveFinite(float value) {
    return std::isfinite(value) && value > 0;
}

// Visits the cells row by row, left to right, having called prefetch(x, y) for each a few
// cells before: what a visit reads from memory is on its way while the ones before it run.
// Cells are within the map's 16-bit range, so the cursors do not overflow.
template <class Prefetch, class Visit>
void walkCells(const CellRect& cells, Prefetch prefetch, Visit visit) {
    struct Cursor {
        int32_t x;
        int32_t y;
    };
    // Advances along the row and wraps to the next row past the right edge; a cursor is finished
    // once its y passes cells.bottom.
    const auto step = [&cells](Cursor& c) {
        if (++c.x > cells.right) {
            c.x = cells.left;
            ++c.y;
        }
    };
    if (cells.empty())
        return;
    constexpr int kAhead = 4;
    Cursor ahead{cells.left, cells.top};
    // Primes the prefetches so that `ahead` runs kAhead cells in front of the visiting cursor. A
    // rectangle of fewer cells stops the priming early; a 2 x 2 rectangle is prefetched whole
    // here.
    for (int i = 0; i < kAhead && ahead.y <= cells.bottom; ++i, step(ahead))
        prefetch(ahead.x, ahead.y);
    for (Cursor at{cells.left, cells.top}; at.y <= cells.bottom; step(at)) {
        // Once `ahead` has left the rectangle, the remaining cells were all prefetched already,
        // and only visits remain.
        if (ahead.y <= cells.bottom) {
            prefetch(ahead.x, ahead.y);
            step(ahead);
        }
        visit(at.x, at.y);
    }
}
} // namespace

// Without a camera the zoom is 1 on both axes. Otherwise the window's far corner and the origin
// are projected to the screen, and the window size is divided by the projected span. A camera that
// shows twice the window's width of world thus gives a zoom of 2. A zero span gives an infinite or
// NaN zoom, which calcScreenAreaRect rejects.
Vec2 tileSceneManager::GetCameraZoom() const {
    if (_camera == nullptr)
        return Vec2(1, 1);
    const cocos2d::Size window = cocos2d::Director::getInstance()->getWinSize();
    const Vec2 far = _camera->projectGL(cocos2d::Vec3(window.width, window.height, 0));
    const Vec2 near = _camera->projectGL(cocos2d::Vec3(0, 0, 0));
    return Vec2(window.width / (far.x - near.x), window.height / (far.y - near.y));
}

// On any non-finite input or result it returns false and leaves _screenRect as it was. The area is
// the window scaled by the zoom, centred on the position shifted by _viewCenterOffset, with y
// negated. Example: window 960 x 640, zoom 1, no offset, position (1000, -500) gives origin (520,
// 180) and size 960 x 640.
bool tileSceneManager::calcScreenAreaRect(const Vec2& position) {
    if (!std::isfinite(position.x) || !std::isfinite(position.y))
        return false;
    const Vec2 zoom = GetCameraZoom();
    if (!isPositiveFinite(zoom.x) || !isPositiveFinite(zoom.y))
        return false;
    const cocos2d::Size window = cocos2d::Director::getInstance()->getWinSize();
    const float width = window.width * zoom.x;
    const float height = window.height * zoom.y;
    const float halfWidth = width * 0.5f + _viewCenterOffset.x;
    const float halfHeight = height * 0.5f + _viewCenterOffset.y;
    const Rect area(position.x - halfWidth, -position.y - halfHeight, width, height);
    if (!std::isfinite(area.origin.x) || !std::isfinite(area.origin.y) ||
        !std::isfinite(area.origin.x + width) || !std::isfinite(area.origin.y + height))
        return false;
    _screenRect = area;
    return true;
}

void tileSceneManager::calcScreenTiles() {
    const float left = _screenRect.origin.x;
    const float top = _screenRect.origin.y;
    // First column and row come from the left and top edges, and are never negative.
    const int32_t x0 = std::max(truncated(left / kCellWidth), 0);
    const int32_t y0 = std::max(truncated(top) / kCellHeight, 0);
    const int32_t qx = truncated(left + _screenRect.size.width);
    int32_t x1 = qx / kCellWidth;
    // A right edge part-way into a cell takes that cell too, but never steps past _mapCols. For
    // example, if cells were 48 wide, an edge at 100 gives 2 remainder 4, and so 3.
    if (qx % kCellWidth > 0 && x1 < _mapCols)
        ++x1;
    const int32_t qy = truncated(top + _screenRect.size.height);
    int32_t y1 = qy / kCellHeight;
    if (qy % kCellHeight > 0 && y1 < _mapRows)
        ++y1;
    const int32_t first = std::max(x0 - kMargin, 0);
    const int32_t firstRow = std::max(y0 - kMargin, 0);
    const int32_t last = std::min(x1 + kMargin, _mapCols - 1);
    // The old rectangles are kept before being overwritten, so that streamGroup can load and
    // unload only the difference.
    _prevObjsRect = _objsRect;
    // The objects rectangle shares the tiles rectangle's columns and top row, but reaches
    // kObjectsBottomMargin rows below the view instead of kMargin.
    _objsRect = CellRect{first, firstRow, last, std::min(y1 + kObjectsBottomMargin, _mapRows - 1)};
    _prevTilesRect = _tilesRect;
    _tilesRect = CellRect{first, firstRow, last, std::min(y1 + kMargin, _mapRows - 1)};
}

void tileSceneManager::followPlayer(const Vec2& position) {
    // Without map data, or when the area cannot be computed, the view and its rectangles stay as
    // they were.
    if (_mapData == nullptr || !calcScreenAreaRect(position))
        return;
    calcScreenTiles();
    // Nothing streams while the view stays within the same cells.
    if (_objsRect != _prevObjsRect || _tilesRect != _prevTilesRect)
        loadScreenTile();
}

void tileSceneManager::loadScreenTile() {
    // Each group is compared with its own previous rectangle; the tiles group covers layers 0 and
    // 1, and the objects group covers layer 2.
    streamGroup(_prevTilesRect, _tilesRect, false);
    streamGroup(_prevObjsRect, _objsRect, true);
}

void tileSceneManager::streamGroup(const CellRect& previous, const CellRect& current,
                                   bool objects) {
    CellRect overlap;
    // Strips of the previous rectangle outside the overlap are unloaded, then strips of the
    // current one outside it are loaded. For a step of one column right, from {0,0,10,8} to
    // {1,0,11,8}, column 0 goes and column 11 comes.
    if (Intersect(previous, current, overlap)) {
        // The exact difference, also when the view changed its size.
        const CellStrips gone = SplitRect(previous, overlap);
        const CellStrips come = SplitRect(current, overlap);
        for (int i = 0; i < gone.count; ++i)
            unloadCells(gone.strips[i], objects);
        for (int i = 0; i < come.count; ++i)
            loadCells(come.strips[i], objects);
        return;
    }
    // Without an overlap, as after forgetView leaves empty rectangles, the group's layers are
    // emptied whole and the current rectangle is loaded from scratch.
    if (objects) {
        UnloadAllTile(2);
    } else {
        UnloadAllTile(1);
        UnloadAllTile(0);
    }
    loadCells(current, objects);
}

void tileSceneManager::reloadAllTile() {
    UnloadAllTile(2);
    UnloadAllTile(0);
    UnloadAllTile(1);
    // Emptying the rectangles makes the next followPlayer see a change and load the view again.
    forgetView();
}

void tileSceneManager::forgetView() {
    _objsRect = _prevObjsRect = _tilesRect = _prevTilesRect = CellRect{};
}

CellRect tileSceneManager::clampToMap(const CellRect& cells) const {
    // A rectangle lying wholly outside the map comes out with its far edge before its near one, so
    // there are no cells to walk.
    return CellRect{std::max(cells.left, 0), std::max(cells.top, 0),
                    std::min(cells.right, _mapCols - 1), std::min(cells.bottom, _mapRows - 1)};
}

// Prefetches the same entries that loadCells and unloadCells touch: layer 0 only where the cell
// may show an image, layer 1 always.
void tileSceneManager::prefetchCell(int32_t x, int32_t y, bool objects) const {
    const int32_t key = GenTileIdx(x, y);
    if (objects) {
        _layers[2].prefetch(key);
        return;
    }
    if (CellMayShowImage(0, x, y))
        _layers[0].prefetch(key);
    _layers[1].prefetch(key);
}

void tileSceneManager::loadCells(const CellRect& cells, bool objects) {
    const CellRect inMap = clampToMap(cells);
    walkCells(
        inMap, [&](int32_t x, int32_t y) { prefetchCell(x, y, objects); },
        [&](int32_t x, int32_t y) {
            if (objects) {
                LoadOneTile(2, x, y);
            } else {
                LoadOneTile(0, x, y);
                LoadOneTile(1, x, y);
            }
        });
}

void tileSceneManager::unloadCells(const CellRect& cells, bool objects) {
    if (!hasLayers())
        return;
    // Bounded by the 16-bit cell range rather than the map's size, so tiles outside the map can
    // still be unloaded.
    const CellRect held{std::max(cells.left, 0), std::max(cells.top, 0),
                        std::min(cells.right, kLastCell), std::min(cells.bottom, kLastCell)};
    if (held.empty())
        return;
    const size_t tiles = objects ? GetTileCount(2) : GetTileCount(0) + GetTileCount(1);
    // _walk is a buffer kept between calls; it gathers the tiles that unloadWalk then unloads.
    _walk.clear();
    // Chooses the cheaper search. A strip of 3 x 4 = 12 cells with 500 tiles held looks up each
    // cell. A huge script rectangle with the same 500 tiles scans the tiles instead. cellCount is
    // 64-bit, so a 65536 x 65536 rectangle does not overflow.
    if (held.cellCount() <= static_cast<int64_t>(tiles)) {
        walkCells(
            held, [&](int32_t x, int32_t y) { prefetchCell(x, y, objects); },
            [&](int32_t x, int32_t y) {
                const int32_t key = GenTileIdx(x, y);
                if (objects) {
                    takeTile(2, key);
                } else {
                    if (CellMayShowImage(0, x, y))
                        takeTile(0, key);
                    takeTile(1, key);
                }
            });
        unloadWalk();
        return;
    }
    // Fewer tiles than cells: find them in the layer maps, then unload in visiting order.
    auto collect = [&](Tile* tile) {
        if (held.contains(tile->x, tile->y))
            _walk.push_back(tile);
    };
    for (int layer = objects ? 2 : 0; layer <= (objects ? 2 : 1); ++layer)
        _layers[layer].forEach(collect);
    // Row, column, then layer: the order the cell walk would have produced, with layer 0 before
    // layer 1 in a cell.
    std::sort(_walk.begin(), _walk.end(), [](const Tile* a, const Tile* b) {
        if (a->y != b->y)
            return a->y < b->y;
        if (a->x != b->x)
            return a->x < b->x;
        return a->layer < b->layer;
    });
    // Erasing starts only after forEach has finished, so no layer map changes while it is
    // iterated.
    for (Tile* tile : _walk)
        _layers[tile->layer].erase(tile->key);
    unloadWalk();
}

void tileSceneManager::LoadTilesInRect(const Rect& rect) {
    CellRect cells;
    // Rectangles from scripts that are not finite are ignored; loadCells then clamps the rest to
    // the map.
    if (cellsOf(rect, cells))
        loadCells(cells, false);
}

void tileSceneManager::UnloadTilesInRect(const Rect& rect) {
    CellRect cells;
    if (cellsOf(rect, cells))
        unloadCells(cells, false);
}

void tileSceneManager::LoadObjsInRect(const Rect& rect) {
    CellRect cells;
    if (cellsOf(rect, cells))
        loadCells(cells, true);
}

void tileSceneManager::UnloadObjsInRect(const Rect& rect) {
    CellRect cells;
    if (cellsOf(rect, cells))
        unloadCells(cells, true);
}
