/*
 * Builds chunk-map fixtures: a colour and a solid JPEG per chunk index, a per-channel closeness
 * test, and obstacle-grid files of a header and the grid's raw bytes.
 */
#include "ChunkMaps.h"

#include "Images.h"

#include <cstdlib>

namespace testsupport {

namespace {
constexpr uint8_t kLevels[] = {16, 72, 128, 184, 240};
} // namespace

uint32_t chunkColour(uint64_t index) {
    // 37 is prime to 125: neighbouring indices land far apart among the 125 colours.
    const uint64_t code = index * 37 % 125;
    // The base-5 digits of code pick one of five levels 56 apart for each channel; index 1 gives
    // code 37, digits 2, 2, 1, so levels 128, 128, 72.
    return rgba(kLevels[code % 5], kLevels[code / 5 % 5], kLevels[code / 25]);
}

std::string chunkJpeg(uint64_t index, int width, int height) {
    return encodeJpeg(solidPixels(width, height, chunkColour(index)));
}

bool nearColour(uint32_t a, uint32_t b, int tolerance) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(channel(a, i) - channel(b, i)) > tolerance)
            return false;
    }
    return true;
}

std::string obstacleGridFile(mapData2DRectGrid& grid) {
    const int rows = grid.getMapDataRows();
    const int cols = grid.getMapDataCols();
    // Each count is written low byte first, so 300 rows give the bytes 0x2C, 0x01.
    std::string file{static_cast<char>(rows), static_cast<char>(rows >> 8), static_cast<char>(cols),
                     static_cast<char>(cols >> 8)};
    file.append(reinterpret_cast<const char*>(grid.getData()), grid.getByteLength());
    return file;
}

} // namespace testsupport
