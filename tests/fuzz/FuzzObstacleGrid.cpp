// The packed obstacle grid with the cells an obstacle-grid file brings: after its four header
// bytes, two cells a byte, as many as the file holds (the rest blocked). The game sizes the grid
// from the map's pixel size, not from the file; here the header bytes choose it, up to 256 x 256.
// Every query and setter at the edges, row reads, and path searches between the corners.
#include "mapData2DRectGrid.h"
#include "pathFindAStar.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    const int rows = (data[0] | data[1] << 8) % 257;
    const int cols = (data[2] | data[3] << 8) % 257;
    mapData2DRectGrid grid(rows, cols);
    const size_t cells = std::min<size_t>(size - 4, grid.getByteLength());
    if (grid.getByteLength() > 0) {
        std::memset(grid.getData(), 0xFF, grid.getByteLength());
        std::memcpy(grid.getData(), data + 4, cells);
    }

    volatile int sum = grid.getMapDataRows() + grid.getMapDataCols();
    for (int x : {-1, 0, 1, cols - 1, cols, cols + 1}) {
        for (int y : {-1, 0, 1, rows - 1, rows, rows + 1}) {
            sum = sum + grid.isObstacle(x, y) + grid.isCover(x, y);
            grid.setCover(x, y, static_cast<uint8_t>(x & 1));
            grid.setObstacle(x, y, grid.isObstacle(x, y) != 0 ? 1 : 0);
        }
    }
    // One cell on each side of the row, and at most 512 within it.
    const int rowLength = std::min(cols, 512) + 2;
    std::unique_ptr<bool[]> row(new bool[static_cast<size_t>(rowLength)]);
    for (int y : {-1, 0, rows - 1, rows}) {
        grid.getObstacleRow(-1, y, rowLength, row.get());
        for (int i = 0; i < rowLength; ++i)
            sum = sum + row[i];
    }

    pathFindAStar finder;
    sum = sum + finder.FindPath(0, 0, cols - 1, rows - 1, &grid);
    sum = sum + finder.FindPath(cols - 1, 0, 0, rows - 1, &grid);
    return 0;
}
