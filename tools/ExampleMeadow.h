#pragma once

// The chunk stage's map "meadow": a landscape of 1200 x 900 pixels (grass, a road, a stone wall
// with a gate, a pond and trees) cut into chunks of 512 x 512 pixels, 3 columns and 2 rows. Each
// chunk shows a grid line along its top and left edges and its index on plates every 256
// pixels, so that a view shows which chunks were streamed in. Map pixels have x to the right and
// y downward from the map's top-left corner.
#include "Images.h"

#include <string>

namespace exampledata {

using testsupport::rgba;

constexpr int kChunkMapWidth = 1200;
constexpr int kChunkMapHeight = 900;
constexpr int kChunkSize = 512;
constexpr int kChunkColumns = (kChunkMapWidth + kChunkSize - 1) / kChunkSize;
constexpr int kChunkRows = (kChunkMapHeight + kChunkSize - 1) / kChunkSize;

// The obstacle grid's cells are 66 x 44 pixels; the wall fills one row of them across the
// map but for its two outermost cells on each side and the gate's cells.
constexpr int kMeadowWallRow = 10;
constexpr int kMeadowGateFirstColumn = 12;
constexpr int kMeadowGateLastColumn = 13;

constexpr uint32_t kMeadowGridLineColour = rgba(240, 240, 224);
constexpr uint32_t kMeadowLabelColour = rgba(250, 250, 240);
constexpr uint32_t kMeadowPlateColour = rgba(44, 44, 40);

// Chunk index (1 and up, row by row) as its pixels stand before JPEG compression.
const testsupport::Pixels& meadowChunk(int index);
// The chunk file, "<index>.jpg".
std::string meadowChunkJpeg(int index);
// The colour of map pixel (x, y) in the chunk images, 0 <= x < 1536 and 0 <= y < 1024.
uint32_t meadowPixel(int x, int y);
// Whether every chunk pixel within radius of (x, y) stays within tolerance of its colour, so
// that a screen sample there can be compared after compression and scaling.
bool meadowFlatAround(int x, int y, int radius, int tolerance);
// The low-detail picture: a tenth of the map's size, the landscape at half brightness, without
// grid lines and plates.
testsupport::Pixels meadowLowDetail();
// The obstacle-grid file: open ground but for the wall.
std::string meadowObstacleGrid();

} // namespace exampledata
