#pragma once

// Which cells of a map can be entered: the one view of a map that path finding, the scenes and
// the scripts share. Cells are addressed by column x and row y, both from 0, rows growing down.
class mapData2D {
public:
    // Non-zero when the cell cannot be entered; each kind has its own non-zero values.
    virtual int isObstacle(int x, int y) = 0;
    // Non-zero when the cell is marked as cover.
    virtual int isCover(int x, int y) = 0;
    virtual int getMapDataRows() = 0;
    virtual int getMapDataCols() = 0;
    virtual ~mapData2D() = default;
};
