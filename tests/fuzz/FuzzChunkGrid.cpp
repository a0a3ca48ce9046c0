// The chunk scene's obstacle-grid file, read through the file layer as LoadMap reads it. The
// first four input bytes choose the map's size in pixels (up to 4,096 x 4,096); the rest is the
// file, placed where downloads go. The grid must hold the file's cells after its four header
// bytes and nothing else: the cells it lacks are obstacles, and bytes past its end are never read.
#include "FuzzHost.h"
#include "sceneManager.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    const uint32_t width = (data[0] | data[1] << 8) % 4097u;
    const uint32_t height = (data[2] | data[3] << 8) % 4097u;
    const std::string file(reinterpret_cast<const char*>(data) + 4, size - 4);
    fuzzsupport::host().root().write("cache/mod_launcher/fuzz.grid", file);

    sceneManager* scene = sceneManager::Inst();
    scene->LoadMap("maps/fuzz", "fuzz.grid", "fuzz", width, height);
    mapData2DRectGrid* grid = scene->GetMapData2DPtr();
    const uint8_t* cells = grid->getData();
    const size_t held = file.size() > 4 ? file.size() - 4 : 0;
    for (size_t i = 0; i < grid->getByteLength(); ++i) {
        const uint8_t wanted = i < held ? static_cast<uint8_t>(file[4 + i]) : 0xFF;
        if (cells[i] != wanted)
            std::abort();
    }
    if (scene->GetMapWidthInPixel() != static_cast<uint32_t>(grid->getMapDataCols()) * 66 ||
        scene->GetMapHeightInPixel() != static_cast<uint32_t>(grid->getMapDataRows()) * 44)
        std::abort();
    return 0;
}
