/*
 * Paints the meadow once into one image the size of all the chunks: each pixel's ground, then the
 * trees on top. It then cuts that image into chunk images with grid lines and index plates. Pixel
 * lookups, the flatness test and the JPEG files all read those chunks. The low-detail picture
 * reads the landscape before grid lines and plates are added. landscape() and meadowChunk() each
 * build their image on their first call and keep it, and meadowChunk's first call builds the
 * landscape too.
 */
#include "ExampleMeadow.h"

#include "ChunkMaps.h"
#include "GridMaps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace exampledata {

namespace {

using testsupport::channel;
using testsupport::Pixels;

// Whole chunks, 3 x 512 = 1536 by 2 x 512 = 1024 pixels, more than the 1200 x 900 map, so the
// right and bottom chunks are painted out to their edges.
constexpr int kImageWidth = kChunkColumns * kChunkSize;
constexpr int kImageHeight = kChunkRows * kChunkSize;
// The obstacle grid's cells: the 1200-pixel width gives 19 columns (rounded up) and the 900-pixel
// height gives 21 rows, so wall row 10 spans y 440 to 483.
constexpr int kCellWidth = 66;
constexpr int kCellHeight = 44;

// The road runs straight across the map through the wall's gate.
constexpr double kRoadX0 = 240, kRoadY0 = 160, kRoadSlope = 352.0 / 720.0;
// Pixels within 15 of the road's centre line are road; from 15 up to 18 they are the darker verge.
constexpr double kRoadHalfWidth = 15, kRoadVerge = 3;
// The pond: an ellipse.
constexpr double kPondX = 330, kPondY = 700, kPondRadiusX = 150, kPondRadiusY = 90;
// One tree at most per square of this size.
constexpr int kTreeSpacing = 80;

// Plates: digits of 5 x 7 cells drawn kDigitScale pixels to a cell, on a plate with a margin.
constexpr int kDigitScale = 5;
constexpr int kPlateMargin = 6;
// Within a 512-pixel chunk, plates stand at 128 and 384 on each axis, so there are four per chunk.
constexpr int kPlateSpacing = 256;
constexpr int kGridLineWidth = 3;
// Rows from the top, the leftmost cell in the highest bit.
constexpr std::array<std::array<uint8_t, 7>, 10> kDigits = {{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},
    {0x1E, 0x01, 0x01, 0x0E, 0x01, 0x01, 0x1E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
}};

// Mixes the two coordinates with wrapping unsigned arithmetic, so that the same cell always gives
// the same value and the picture is the same on every run.
uint32_t hash(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// Multiplies red, green and blue by factor and clamps the results to 0..255; for example, 200 at
// 0.7 gives 140.
uint32_t scaled(uint32_t colour, double factor) {
    const auto part = [&](int i) {
        return static_cast<uint8_t>(std::clamp(channel(colour, i) * factor, 0.0, 255.0));
    };
    return rgba(part(0), part(1), part(2));
}

// Grass with a gentle swell of shades and a fine mottle.
uint32_t grass(int x, int y) {
    // swell runs from -1 to 1. mottle runs from -3 to 3 and is shared by each 4 x 4 block. Red
    // thus stays within 83..101, and the other channels stay in range as well.
    const double swell = std::sin(x * 0.013 + 1.3) * std::cos(y * 0.017);
    const int mottle = static_cast<int>(hash(x / 4, y / 4) % 7) - 3;
    return rgba(static_cast<uint8_t>(92 + 6 * swell + mottle),
                static_cast<uint8_t>(158 + 10 * swell + mottle),
                static_cast<uint8_t>(70 + 4 * swell + mottle));
}

// Perpendicular distance to the road's line: the vertical offset divided by sqrt(1 + slope²). For
// example, (240, 170) is 10 above the line at y 160, and 10 / 1.113 ≈ 9 puts it on the road.
double roadDistance(double x, double y) {
    return std::fabs(y - (kRoadY0 + (x - kRoadX0) * kRoadSlope)) /
           std::sqrt(1 + kRoadSlope * kRoadSlope);
}

// The wall row's pixels, columns 2 to 16, x 132 to 1121, widened by slack on every side so that
// trees can be kept clear of it; slack 0 is the wall itself.
bool inWallBand(int x, int y, int slack) {
    const int top = kMeadowWallRow * kCellHeight - slack;
    const int bottom = (kMeadowWallRow + 1) * kCellHeight + slack;
    return y >= top && y < bottom && x >= 2 * kCellWidth - slack &&
           x < ((kChunkMapWidth + kCellWidth - 1) / kCellWidth - 2) * kCellWidth + slack;
}

// Gate columns 12 and 13, x 792 to 923.
bool inGate(int x) {
    return x >= kMeadowGateFirstColumn * kCellWidth && x < (kMeadowGateLastColumn + 1) * kCellWidth;
}

// Distance in units of the ellipse's radii: below 1 inside, 1 on the rim. For example, (480, 700)
// gives exactly 1.
double pondReach(double x, double y) {
    const double dx = (x - kPondX) / kPondRadiusX, dy = (y - kPondY) / kPondRadiusY;
    return std::sqrt(dx * dx + dy * dy);
}

// Ground, road, pond and wall, without the trees.
uint32_t ground(int x, int y) {
    // Later layers win: grass, then road, then pond, then wall.
    uint32_t colour = grass(x, y);
    const double road = roadDistance(x, y);
    if (road < kRoadHalfWidth)
        colour = rgba(176, 146, 98);
    else if (road < kRoadHalfWidth + kRoadVerge)
        colour = rgba(150, 122, 80);
    const double pond = pondReach(x, y);
    if (pond < 1.0)
        colour = pond < 0.9 ? rgba(64, 120, 184) : rgba(200, 190, 140);
    if (inWallBand(x, y, 0) && !inGate(x)) {
        // Stones of 22 x 11 pixels, every other course shifted by half a stone.
        const int course = (y - kMeadowWallRow * kCellHeight) / 11;
        // A mortar line lies on every 11th row of the band and every 22nd column, and odd courses
        // are shifted by 11.
        const bool mortar =
            (y - kMeadowWallRow * kCellHeight) % 11 == 0 || (x + (course % 2) * 11) % 22 == 0;
        colour = mortar ? rgba(96, 92, 84) : rgba(150, 144, 132);
    } else if (inWallBand(x, y - 4, 0) && !inGate(x)) {
        colour = scaled(colour, 0.7); // the wall's shadow
    }
    return colour;
}

// Crown centre and radius, in map pixels.
struct Tree {
    int x, y, radius;
};

// Trees stand on open grass only.
std::vector<Tree> trees() {
    std::vector<Tree> found;
    // One candidate per 80-pixel square: 19 columns by 12 rows.
    for (int cy = 0; cy < kImageHeight / kTreeSpacing; ++cy) {
        for (int cx = 0; cx < kImageWidth / kTreeSpacing; ++cx) {
            const uint32_t h = hash(cx + 1000, cy + 2000);
            // Residues 0 and 1 of the five leave the square empty.
            if (h % 5 < 2)
                continue;
            // Separate bits of h place the tree 20 to 59 pixels into its square and give a radius
            // of 12 to 19.
            const Tree tree{cx * kTreeSpacing + 20 + static_cast<int>(h >> 8) % 40,
                            cy * kTreeSpacing + 20 + static_cast<int>(h >> 16) % 40,
                            12 + static_cast<int>(h >> 24) % 8};
            // A candidate is dropped if its crown comes near the road, the wall or the pond. The
            // pond margin is in ellipse units scaled by the smaller radius; radius 15 needs a
            // reach of at least 1 + 25/90 ≈ 1.28.
            if (roadDistance(tree.x, tree.y) < kRoadHalfWidth + tree.radius + 12 ||
                inWallBand(tree.x, tree.y, tree.radius + 10) ||
                pondReach(tree.x, tree.y) < 1.0 + (tree.radius + 10) / kPondRadiusY)
                continue;
            found.push_back(tree);
        }
    }
    return found;
}

// A shadow to the lower right, the crown, and a lighter patch where the light falls.
void drawTree(Pixels& image, const Tree& tree) {
    // The shadow circle is offset by 5 and extends to radius + 5, so a reach of radius + 6 covers
    // it. Pixels outside the image are skipped.
    const int reach = tree.radius + 6;
    for (int y = tree.y - reach; y <= tree.y + reach; ++y) {
        for (int x = tree.x - reach; x <= tree.x + reach; ++x) {
            if (x < 0 || y < 0 || x >= image.width || y >= image.height)
                continue;
            const double crown = std::hypot(x - tree.x, y - tree.y);
            const double light =
                std::hypot(x - tree.x + tree.radius / 3.0, y - tree.y + tree.radius / 3.0);
            const double shadow = std::hypot(x - tree.x - 5, y - tree.y - 5);
            // The light patch lies within 5/6 of the radius from the centre, so it always falls
            // inside the crown. The shadow only darkens what lies outside the crown, including
            // trees drawn earlier.
            if (light < tree.radius / 2.0)
                image.set(x, y, rgba(70, 136, 62));
            else if (crown < tree.radius)
                image.set(x, y, rgba(38, 96, 44));
            else if (shadow < tree.radius)
                image.set(x, y, scaled(image.at(x, y), 0.65));
        }
    }
}

// Built on the first call; every later call returns the same 1536 x 1024 image.
const Pixels& landscape() {
    static const Pixels image = [] {
        Pixels made = testsupport::solidPixels(kImageWidth, kImageHeight, 0);
        for (int y = 0; y < kImageHeight; ++y)
            for (int x = 0; x < kImageWidth; ++x)
                made.set(x, y, ground(x, y));
        for (const Tree& tree : trees())
            drawTree(made, tree);
        return made;
    }();
    return image;
}

// Clips the rectangle to the image, so negative corners or overhanging sizes are cut off, and a
// width or height of zero or less draws nothing.
void fill(Pixels& pixels, int left, int top, int width, int height, uint32_t colour) {
    for (int y = std::max(top, 0); y < std::min(top + height, pixels.height); ++y)
        for (int x = std::max(left, 0); x < std::min(left + width, pixels.width); ++x)
            pixels.set(x, y, colour);
}

// The index on a plate centred on (cx, cy).
void drawPlate(Pixels& pixels, int cx, int cy, int index) {
    // For index 5: textWidth = 1 x (25 + 5) - 5 = 25 and textHeight = 35, so the plate is 37 x 47.
    // Two digits give a text width of 55.
    const std::string digits = std::to_string(index);
    const int digitWidth = 5 * kDigitScale, gap = kDigitScale;
    const int textWidth = static_cast<int>(digits.size()) * (digitWidth + gap) - gap;
    const int textHeight = 7 * kDigitScale;
    const int left = cx - textWidth / 2, top = cy - textHeight / 2;
    fill(pixels, left - kPlateMargin, top - kPlateMargin, textWidth + 2 * kPlateMargin,
         textHeight + 2 * kPlateMargin, kMeadowPlateColour);
    for (size_t d = 0; d < digits.size(); ++d) {
        const auto& rows = kDigits[static_cast<size_t>(digits[d] - '0')];
        for (int row = 0; row < 7; ++row)
            for (int column = 0; column < 5; ++column)
                if (rows[static_cast<size_t>(row)] >> (4 - column) & 1)
                    fill(pixels,
                         left + static_cast<int>(d) * (digitWidth + gap) + column * kDigitScale,
                         top + row * kDigitScale, kDigitScale, kDigitScale, kMeadowLabelColour);
    }
}

Pixels drawChunk(int index) {
    // Index is 1-based, row by row. For example, 4 gives left = 3 % 3 x 512 = 0 and top = 3 / 3 x
    // 512 = 512.
    const int left = (index - 1) % kChunkColumns * kChunkSize;
    const int top = (index - 1) / kChunkColumns * kChunkSize;
    Pixels chunk = testsupport::solidPixels(kChunkSize, kChunkSize, 0);
    for (int y = 0; y < kChunkSize; ++y)
        for (int x = 0; x < kChunkSize; ++x)
            chunk.set(x, y, landscape().at(left + x, top + y));
    // Lines only along the top and left edges, so each boundary between neighbouring chunks is
    // marked once.
    fill(chunk, 0, 0, kChunkSize, kGridLineWidth, kMeadowGridLineColour);
    fill(chunk, 0, 0, kGridLineWidth, kChunkSize, kMeadowGridLineColour);
    for (int y = kPlateSpacing / 2; y < kChunkSize; y += kPlateSpacing)
        for (int x = kPlateSpacing / 2; x < kChunkSize; x += kPlateSpacing)
            drawPlate(chunk, x, y, index);
    return chunk;
}

} // namespace

// All six chunks are built on the first call. An index outside 1..6 makes at() throw
// std::out_of_range.
const Pixels& meadowChunk(int index) {
    static const std::vector<Pixels> chunks = [] {
        std::vector<Pixels> made;
        for (int i = 1; i <= kChunkColumns * kChunkRows; ++i)
            made.push_back(drawChunk(i));
        return made;
    }();
    return chunks.at(static_cast<size_t>(index - 1));
}

std::string meadowChunkJpeg(int index) {
    return testsupport::encodeJpeg(meadowChunk(index));
}

uint32_t meadowPixel(int x, int y) {
    // For example, (600, 700) falls in row 1 and column 1, so index 1 x 3 + 1 + 1 = 5, at local
    // position (88, 188).
    const int index = y / kChunkSize * kChunkColumns + x / kChunkSize + 1;
    return meadowChunk(index).at(x % kChunkSize, y % kChunkSize);
}

bool meadowFlatAround(int x, int y, int radius, int tolerance) {
    const uint32_t centre = meadowPixel(x, y);
    // Checks the square of side 2 x radius + 1, not a circle. Any pixel beyond the chunk images
    // counts as not flat.
    for (int ny = y - radius; ny <= y + radius; ++ny) {
        for (int nx = x - radius; nx <= x + radius; ++nx) {
            if (nx < 0 || ny < 0 || nx >= kImageWidth || ny >= kImageHeight ||
                !testsupport::nearColour(meadowPixel(nx, ny), centre, tolerance))
                return false;
        }
    }
    return true;
}

Pixels meadowLowDetail() {
    constexpr int kScale = 10;
    // A 120 x 90 picture, read from the landscape without grid lines and plates.
    Pixels picture = testsupport::solidPixels(kChunkMapWidth / kScale, kChunkMapHeight / kScale, 0);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            int sum[3] = {0, 0, 0};
            for (int dy = 0; dy < kScale; ++dy)
                for (int dx = 0; dx < kScale; ++dx)
                    for (int i = 0; i < 3; ++i)
                        sum[i] += channel(landscape().at(x * kScale + dx, y * kScale + dy), i);
            // Dividing by twice the 100 samples halves the brightness. For example, a block all at
            // red 200 sums to 20000, and 20000 / 200 = 100.
            const int half = 2 * kScale * kScale;
            picture.set(x, y,
                        rgba(static_cast<uint8_t>(sum[0] / half),
                             static_cast<uint8_t>(sum[1] / half),
                             static_cast<uint8_t>(sum[2] / half)));
        }
    }
    return picture;
}

std::string meadowObstacleGrid() {
    const int rows = (kChunkMapHeight + kCellHeight - 1) / kCellHeight;
    const int cols = (kChunkMapWidth + kCellWidth - 1) / kCellWidth;
    auto grid = testsupport::filledGrid(rows, cols, 0);
    // Columns 2 to 16 of row 10, except the gate's 12 and 13, match the pixels that inWallBand
    // paints.
    for (int x = 2; x < cols - 2; ++x)
        if (x < kMeadowGateFirstColumn || x > kMeadowGateLastColumn)
            grid->setObstacle(x, kMeadowWallRow, 1);
    return testsupport::obstacleGridFile(*grid);
}

} // namespace exampledata
