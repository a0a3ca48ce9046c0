/*
 * Paints the example's pictures in memory, builds the field and town tile maps from rows of text,
 * builds the town's atlases and mini-map, and writes all of them out as files. The same text rows
 * drive the maps' blocking, marks and images and the mini-map, so they agree cell for cell.
 * Colours and sizes come from the header, so a reader of the files can expect the same values.
 * writeGameFolder and writeServerFolder are the two entry points, and each reports whether every
 * file was written.
 */
#include "ExampleData.h"

#include <cmath>
#include <filesystem>
#include <fstream>

namespace exampledata {

namespace {

using testsupport::Pixels;

// A failure to create the folders is ignored here; it shows up when the open fails. The result is
// then the stream's state after flushing, so a failed open or write returns false.
bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file.flush());
}

// Each channel is scaled to three quarters in integer arithmetic; for example the floor colour
// (110, 170, 90) becomes (82, 127, 67).
uint32_t darker(uint32_t colour) {
    return rgba(testsupport::channel(colour, 0) * 3 / 4, testsupport::channel(colour, 1) * 3 / 4,
                testsupport::channel(colour, 2) * 3 / 4);
}

// Floor and wall side by side, each with its rim.
Pixels tiles() {
    // Two tiles of kCellSize square side by side: the floor in the left tile and the wall in the
    // right one. Each tile's outermost ring of pixels takes the darker shade.
    Pixels pixels = testsupport::solidPixels(2 * kCellSize, kCellSize, 0);
    const uint32_t fills[2] = {kFloorColour, kWallColour};
    for (int tile = 0; tile < 2; ++tile) {
        for (int y = 0; y < kCellSize; ++y) {
            for (int x = 0; x < kCellSize; ++x) {
                const bool rim = x == 0 || y == 0 || x == kCellSize - 1 || y == kCellSize - 1;
                pixels.set(tile * kCellSize + x, y, rim ? darker(fills[tile]) : fills[tile]);
            }
        }
    }
    return pixels;
}

Pixels player() {
    // Pixels are tested at their integer coordinates against a centre of (7.5, 7.5). So (0, 7), at
    // 7.5 from the centre, is painted, and the corner (0, 0), at about 10.6, keeps the background
    // 0.
    Pixels pixels = testsupport::solidPixels(16, 16, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (std::hypot(x - 7.5, y - 7.5) < 8.0)
                pixels.set(x, y, kPlayerColour);
    return pixels;
}

// A round figure whose feet swing with the frame.
Pixels hero() {
    Pixels pixels = testsupport::solidPixels(4 * 24, 32, 0);
    for (int frame = 0; frame < 4; ++frame) {
        // Swing is 0, 2, 0, -2 over the four frames. The feet are centred at -3 - swing and 3 +
        // swing from the middle: spread to plus or minus 5 in frame 1, drawn in to plus or minus 1
        // in frame 3.
        const int swing = frame == 1 ? 2 : frame == 3 ? -2 : 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 24; ++x) {
                const double hx = x - 11.5;
                const bool head = std::hypot(hx, y - 7.0) < 5.5;
                const bool body = y >= 12 && y < 24 && std::fabs(hx) < 6.0;
                const bool feet = y >= 24 && y < 31 &&
                                  (std::fabs(hx + 3 + swing) < 2 || std::fabs(hx - 3 - swing) < 2);
                // Head wins over body and body over feet where they overlap; other pixels stay
                // transparent.
                if (head)
                    pixels.set(frame * 24 + x, y, rgba(240, 200, 160));
                else if (body)
                    pixels.set(frame * 24 + x, y, kHeroBodyColour);
                else if (feet)
                    pixels.set(frame * 24 + x, y, rgba(60, 40, 30));
            }
        }
    }
    return pixels;
}

// The start and the goals into the cells' Area field.
void markStartAndGoals(testsupport::TileMapWriter& map, const std::vector<std::string>& rows) {
    for (size_t y = 0; y < rows.size(); ++y) {
        for (size_t x = 0; x < rows[y].size(); ++x) {
            const char mark = rows[y][x];
            auto& cell = map.cell(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
            // Marks other than 'S' and '1' to '9' leave Area untouched. A goal's Area is its
            // digit, and kStartArea (10) never equals one.
            if (mark == 'S')
                cell.Area = kStartArea;
            else if (mark >= '1' && mark <= '9')
                cell.Area = static_cast<uint8_t>(mark - '0');
        }
    }
}

} // namespace

const std::vector<std::string>& fieldRows() {
    static const std::vector<std::string> rows = {
        "####################", //
        "#........#........3#", //
        "#..###...#...####..#", //
        "#..#.....#......#..#", //
        "#..#..######....#..#", //
        "#.....#.1.......#..#", //
        "#.....#...####.....#", //
        "#..####......#.....#", //
        "#.........#..#..####", //
        "#..####...#........#", //
        "#S........#.......2#", //
        "####################", //
    };
    return rows;
}

const std::vector<std::string>& townRows() {
    static const std::vector<std::string> rows = {
        "########################################", //
        "#...................#..................#", //
        "#...................#..................#", //
        "#....######.........#..................#", //
        "#.........#.........#....#######.......#", //
        "#.........#.........#..........#.......#", //
        "#.........#.........#..........#.......#", //
        "#...###...#.........#..........#.......#", //
        "#.....#.............#..3.......#.......#", //
        "#.....#.............#..........#.......#", //
        "#.....#######.......#..................#", //
        "#..................1D..................#", //
        "#...................D..2...............#", //
        "#.......#...........#..................#", //
        "#.......#....####...#.....######.......#", //
        "#.......#.......#...#..........#.......#", //
        "#.......#.......#...#..........#.......#", //
        "#..######.......#...#..........#.......#", //
        "#...............#...#..................#", //
        "#...............#...#..................#", //
        "#..S............#...#..................#", //
        "#...................#..................#", //
        "#...................#..................#", //
        "########################################", //
    };
    return rows;
}

// Each cell marked '#' in the rows becomes blocked, after the start and goals have been marked.
testsupport::TileMapWriter fieldMap() {
    testsupport::TileMapWriter map(kFieldCols, kFieldRows, 1);
    markStartAndGoals(map, fieldRows());
    for (int y = 0; y < kFieldRows; ++y)
        for (int x = 0; x < kFieldCols; ++x)
            if (fieldRows()[y][x] == '#')
                map.setBlocked(x, y, true);
    return map;
}

int townFloorImage(int x, int y) {
    // A checker of 2 x 2 blocks: (0, 0) and (1, 1) give 0, (2, 0) gives 1, and (2, 2) gives 0
    // again.
    return (x / 2 + y / 2) % 2;
}

// Every cell has its background image (only those of even column and row draw it); a wall is
// blocked and draws the wall over it; a door cell draws the door, which blocks while closed.
testsupport::TileMapWriter townMap() {
    constexpr uint16_t kObstacleBit = 0x8000;
    constexpr uint8_t kHasDoorBit = 0x80;
    testsupport::TileMapWriter map(kTownCols, kTownRows, 1);
    markStartAndGoals(map, townRows());
    for (int y = 0; y < kTownRows; ++y) {
        for (int x = 0; x < kTownCols; ++x) {
            auto& cell = map.cell(x, y);
            const char mark = townRows()[y][x];
            // Image numbers are one-based, since image 1 is the atlas's image 0. A wall cell keeps
            // its background and sets the obstacle bit: background image 0 becomes 0x8001.
            const uint16_t background = static_cast<uint16_t>(townFloorImage(x, y) + 1);
            cell.BkImg = mark == '#' ? (kObstacleBit | background) : background;
            if (mark == '#')
                cell.MidImg = 1;
            if (mark == 'D') {
                cell.FrImg = 1;
                // The door's number with the has-door bit, 0x81; its offset of
                // kTownDoorFrameOffset selects the open image in the layer 2 atlas.
                cell.DoorIndex = kHasDoorBit | kTownDoor;
                cell.DoorOffset = kTownDoorFrameOffset;
            }
        }
    }
    return map;
}

// Library 1 of each layer; a cell's image number 1 is the atlas's image 0.
std::vector<testsupport::TileAtlasWriter> townAtlases() {
    using testsupport::TileAtlasWriter;
    std::vector<TileAtlasWriter> atlases = {TileAtlasWriter(0, 1, 0), TileAtlasWriter(1, 1, 0),
                                            TileAtlasWriter(2, 1, 0)};
    // A floor image is 96 x 64, the size of 2 x 2 cells of 48 x 32, matching townFloorImage's
    // blocks.
    atlases[0].add(0, 96, 64, kTownFloorColours[0]);
    atlases[0].add(1, 96, 64, kTownFloorColours[1]);
    atlases[1].add(0, 48, 32, kTownWallColour);
    atlases[2].add(0, 48, 32, kTownDoorClosedColour);
    // The open door is stored at the same offset the door cells carry in DoorOffset.
    atlases[2].add(kTownDoorFrameOffset, 48, 32, kTownDoorOpenColour);
    return atlases;
}

testsupport::Pixels townMiniMap() {
    // Marks other than '#' and 'D', such as the start and the goals, keep the floor colour.
    Pixels pixels = testsupport::solidPixels(kTownCols, kTownRows, rgba(210, 225, 195));
    for (int y = 0; y < kTownRows; ++y) {
        for (int x = 0; x < kTownCols; ++x) {
            const char mark = townRows()[y][x];
            if (mark == '#')
                pixels.set(x, y, rgba(50, 45, 40));
            else if (mark == 'D')
                pixels.set(x, y, kTownDoorClosedColour);
        }
    }
    return pixels;
}

bool writeGameFolder(const std::string& folder) {
    const std::filesystem::path root = folder;
    // The && chain stops at the first failed write, and the loop below writes nothing more once
    // written is false.
    bool written =
        writeFile(root / "art/tiles.png", testsupport::encodePng(tiles())) &&
        writeFile(root / "art/player.png", testsupport::encodePng(player())) &&
        writeFile(root / "art/hero.png", testsupport::encodePng(hero())) &&
        writeFile(root / "chunks/meadow_ld.png", testsupport::encodePng(meadowLowDetail()));
    for (const auto& [name, bytes] : figureFiles())
        written = written && writeFile(root / "skeleton" / name, bytes);
    std::error_code error;
    std::filesystem::create_directories(root / "fonts", error);
    // The font is copied from the system's font folder, even when an earlier write failed. error
    // last holds copy_file's outcome, and that outcome decides the result along with the writes.
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                               root / "fonts/DejaVuSans.ttf",
                               std::filesystem::copy_options::overwrite_existing, error);
    return written && !error;
}

bool writeServerFolder(const std::string& folder) {
    const std::filesystem::path root = folder;
    bool written = writeFile(root / "maps/field.map", fieldMap().bytes()) &&
                   writeFile(root / "maps/town.map", townMap().bytes()) &&
                   writeFile(root / "maps/town_mini.png", testsupport::encodePng(townMiniMap())) &&
                   writeFile(root / "chunks/meadow.grid", meadowObstacleGrid());
    // Each atlas becomes a .plist and a .png under its own name at the server folder's root.
    for (const auto& atlas : townAtlases())
        written = written && writeFile(root / (atlas.name() + ".plist"), atlas.plist()) &&
                  writeFile(root / (atlas.name() + ".png"), atlas.png());
    // Chunk pictures are numbered from 1 to kChunkColumns * kChunkRows; with 3 x 2 chunks they
    // would be 1.jpg to 6.jpg.
    for (int index = 1; index <= kChunkColumns * kChunkRows; ++index)
        written = written && writeFile(root / "chunks/meadow" / (std::to_string(index) + ".jpg"),
                                       meadowChunkJpeg(index));
    return written;
}

} // namespace exampledata
