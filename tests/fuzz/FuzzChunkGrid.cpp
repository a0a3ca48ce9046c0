// The chunk scene's obstacle-grid file, as a download brings it, loaded for a map whose size in
// pixels the file's own header bytes choose here (the game takes it from the map's record; up to
// 128 x 128 cells). The grid it gives answers for every cell of the map and at its edges.
#include "FuzzHost.h"
#include "sceneManager.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr uint32_t kCellWidth = 66;
constexpr uint32_t kCellHeight = 44;
constexpr uint32_t kMaxCells = 128;

uint32_t headerWord(const uint8_t* data, size_t size, size_t offset) {
    return offset + 1 < size ? static_cast<uint32_t>(data[offset] | data[offset + 1] << 8) : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testsupport::HostHarness& host = fuzzsupport::host();
    host.writeLauncherFile("maps/fuzz.grid",
                           std::string(reinterpret_cast<const char*>(data), size));
    const uint32_t height = headerWord(data, size, 0) % (kMaxCells * kCellHeight + 1);
    const uint32_t width = headerWord(data, size, 2) % (kMaxCells * kCellWidth + 1);

    sceneManager* scene = sceneManager::Inst();
    scene->LoadMap("maps/fuzz/", "maps/fuzz.grid", "fuzz-ld", width, height);
    mapData2DRectGrid* grid = scene->GetMapData2DPtr();
    const int cols = grid->getMapDataCols();
    const int rows = grid->getMapDataRows();
    // The grid covers the map, whole cells.
    if (static_cast<uint32_t>(cols) * kCellWidth < width ||
        static_cast<uint32_t>(rows) * kCellHeight < height ||
        scene->GetMapWidthInPixel() != static_cast<uint32_t>(cols) * kCellWidth ||
        scene->GetMapHeightInPixel() != static_cast<uint32_t>(rows) * kCellHeight)
        std::abort();
    volatile int sum = 0;
    for (int y = -1; y <= rows; ++y)
        for (int x = -1; x <= cols; ++x)
            sum = sum + grid->isObstacle(x, y) + grid->isCover(x, y);
    return 0;
}
