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
    // Whether each of count cells of row y from column x on is an obstacle: blocked[i] tells
    // isObstacle(x + i, y) != 0. Maps that read a row faster than cell by cell override it.
    // It comes after the interface's own slots, which keep their order.
    virtual void getObstacleRow(int x, int y, int count, bool* blocked) {
        for (int i = 0; i < count; ++i)
            blocked[i] = isObstacle(x + i, y) != 0;
    }
};
