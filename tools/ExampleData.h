#pragma once

// The example's game data, written by the example_data tool and read back by the end-to-end
// test, which derives the colours it expects on screen from the same values.
#include "Images.h"
#include "TileMapWriter.h"

#include <string>
#include <vector>

namespace exampledata {

using testsupport::rgba;

// The walk stage's field: a tile map of 20 x 12 cells, each drawn 24 x 24 design pixels from
// the bottom-left corner of the screen (row 0 at the top).
constexpr int kFieldCols = 20;
constexpr int kFieldRows = 12;
constexpr int kCellSize = 24;
constexpr uint8_t kStartArea = 10;
// The field's rows as text: '#' is a wall, '.' floor, 'S' the player's start and '1' to '3'
// the goals it walks to in that order. The cell's Area field marks them: kStartArea for the
// start, the goal's number for a goal.
const std::vector<std::string>& fieldRows();
testsupport::TileMapWriter fieldMap();

// Fill colours of the two tiles of "art/tiles.png" (floor, then wall); each tile has a rim one
// pixel wide in a darker shade.
constexpr uint32_t kFloorColour = rgba(110, 170, 90);
constexpr uint32_t kWallColour = rgba(90, 90, 115);
// "art/player.png": a disc of 16 pixels across.
constexpr uint32_t kPlayerColour = rgba(240, 200, 40);
// The walking figure of "art/hero.png" (four 24 x 32 frames): its body, from row 12 to 23.
constexpr uint32_t kHeroBodyColour = rgba(200, 40, 40);

// The chunk stage's map: 1200 x 900 pixels in chunks of 512 (3 columns, 2 rows) in the file
// server's "chunks/meadow/", chunk i a solid JPEG of testsupport::chunkColour(i), with its
// obstacle grid "chunks/meadow.grid" beside them and its low-detail picture
// "chunks/meadow_ld.png" (each chunk's colour at half brightness) in the game folder.
constexpr int kChunkMapWidth = 1200;
constexpr int kChunkMapHeight = 900;
constexpr int kChunkSize = 512;

// Writes the game folder (mod_launcher/: the art, the font, the skeleton, the low-detail
// picture) and the file server's folder (the tile map, the chunks and the obstacle grid, which
// the example downloads); false when a file cannot be written.
bool writeGameFolder(const std::string& folder);
bool writeServerFolder(const std::string& folder);

} // namespace exampledata
