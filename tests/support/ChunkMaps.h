#pragma once

// Files of chunk maps for tests, benchmarks and the example game: chunk images in a colour of
// their own per index, and obstacle-grid files.
#include "mapData2DRectGrid.h"

#include <cstdint>
#include <string>

namespace testsupport {

// The colour of a chunk: indices 1 to 125 each get their own, any two apart by at least 56 levels
// in some channel, so that JPEG compression leaves each one recognisable.
uint32_t chunkColour(uint64_t index);
// A solid JPEG of the chunk's colour, 512 x 512 unless told otherwise.
std::string chunkJpeg(uint64_t index, int width = 512, int height = 512);

// Whether two colours differ by at most tolerance levels in each of red, green and blue.
bool nearColour(uint32_t a, uint32_t b, int tolerance = 12);

// An obstacle-grid file of the grid: four header bytes (the row and column counts, 16 bits each,
// which readers skip), then its packed cells.
std::string obstacleGridFile(mapData2DRectGrid& grid);

} // namespace testsupport
