#pragma once

// The example's game data, written by the example_data tool and read back by the end-to-end
// test, which derives the colours it expects on screen from the same values.
#include "ExampleFigure.h"
#include "ExampleMeadow.h"
#include "Images.h"
#include "TileAtlasWriter.h"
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

// The chunk stage's map (ExampleMeadow.h) has its chunks in the file server's "chunks/meadow/",
// its obstacle grid "chunks/meadow.grid" beside them and its low-detail picture
// "chunks/meadow_ld.png" in the game folder.

// The tile stage's town: a tile map of 40 x 24 cells of 48 x 32 pixels, split by a wall with a
// door of two cells, drawn by the tile scene from three atlases of library 1 (one per layer,
// split kTownSplit) that the scene downloads with the map from the file server.
constexpr int kTownCols = 40;
constexpr int kTownRows = 24;
constexpr int kTownSplit = 100;
// The town's rows as text, marked as the field's are, with 'D' for a door cell.
const std::vector<std::string>& townRows();
testsupport::TileMapWriter townMap();
// The background image (0 or 1) that cell (x, y) shows.
int townFloorImage(int x, int y);
// The two backgrounds, one 96 x 64 image under every 2 x 2 cells in a checker pattern, the wall
// drawn over a wall cell as a small tile, and the door's two images (closed, then open), each
// one colour.
constexpr uint32_t kTownFloorColours[2] = {rgba(96, 160, 72), rgba(120, 176, 80)};
constexpr uint32_t kTownWallColour = rgba(120, 110, 100);
constexpr uint32_t kTownDoorClosedColour = rgba(150, 90, 40);
constexpr uint32_t kTownDoorOpenColour = rgba(60, 40, 25);
// The door's number and the frame offset that shows its open image.
constexpr uint8_t kTownDoor = 1;
constexpr uint8_t kTownDoorFrameOffset = 1;
// The three atlases, as the file server holds them.
std::vector<testsupport::TileAtlasWriter> townAtlases();
// The town's mini-map picture "maps/town_mini.png", also on the file server: a pixel per cell,
// floor light, walls dark, the door in its closed colour.
testsupport::Pixels townMiniMap();

// Writes the game folder (mod_launcher/: the art, the font, the skeleton, the low-detail
// picture) and the file server's folder (the tile maps, the town's atlases, the chunks and the
// obstacle grid, which the example downloads); false when a file cannot be written.
bool writeGameFolder(const std::string& folder);
bool writeServerFolder(const std::string& folder);

} // namespace exampledata
