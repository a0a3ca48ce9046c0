#pragma once

#include <cstdint>
#include <vector>

class mapData2D;

// A path finder over a mapData2D: one request gives the cells of a path, kept until the next.
class pathFind {
public:
    struct Point {
        uint16_t x;
        uint16_t y;

        bool operator==(const Point& other) const { return x == other.x && y == other.y; }
        bool operator!=(const Point& other) const { return !(*this == other); }
    };

    // One search from (sx, sy) to (ex, ey); the number of cells in the path, 0 without one.
    virtual int FindPath(int sx, int sy, int ex, int ey, mapData2D* map) = 0;
    // What the last FindPath returned.
    virtual int GetPathLength() = 0;
    // The cells of the last path, from the goal back to the cell next to the start; valid until
    // the next FindPath.
    virtual std::vector<Point>* GetPathPoints() = 0;

protected:
    // Finders are never deleted through this interface.
    ~pathFind() = default;
};
