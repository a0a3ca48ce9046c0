/*
 * Makes obstacle grids by filling every byte of a new grid with one value and then, for drawn or
 * random grids, setting each cell's obstacle state.
 */
#include "GridMaps.h"

#include <cstring>

namespace testsupport {

std::unique_ptr<mapData2DRectGrid> filledGrid(int rows, int cols, uint8_t fill) {
    auto grid = std::make_unique<mapData2DRectGrid>(rows, cols);
    std::memset(grid->getData(), fill, grid->getByteLength());
    return grid;
}

std::unique_ptr<mapData2DRectGrid> drawGrid(const std::vector<std::string>& rows) {
    const int height = static_cast<int>(rows.size());
    const int width = static_cast<int>(rows[0].size());
    auto grid = filledGrid(height, width, 0);
    for (int y = 0; y < height; ++y) {
        // setObstacle takes the column first, then the row; the width comes from the first row.
        for (int x = 0; x < width; ++x)
            grid->setObstacle(x, y, rows[y][x] == '#');
    }
    return grid;
}

std::unique_ptr<mapData2DRectGrid> randomGrid(int rows, int cols, double density,
                                              std::mt19937& random) {
    auto grid = filledGrid(rows, cols, 0);
    std::bernoulli_distribution blocked(density);
    // Cells are drawn in row order, so the same generator state yields the same grid.
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x)
            grid->setObstacle(x, y, blocked(random));
    }
    return grid;
}

} // namespace testsupport
