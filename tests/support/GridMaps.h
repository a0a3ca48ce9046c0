#pragma once

// Obstacle grids for tests and benchmarks.
#include "mapData2DRectGrid.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace testsupport {

// Every byte of the grid set to fill: 0 for open cells, 0xFF for obstacles with cover.
std::unique_ptr<mapData2DRectGrid> filledGrid(int rows, int cols, uint8_t fill);

// A grid drawn as text rows of equal length: '#' blocks a cell.
std::unique_ptr<mapData2DRectGrid> drawGrid(const std::vector<std::string>& rows);

// Each cell blocked with the given chance.
std::unique_ptr<mapData2DRectGrid> randomGrid(int rows, int cols, double density,
                                              std::mt19937& random);

} // namespace testsupport
