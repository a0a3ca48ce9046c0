/*
 * Builds the sprite sheet and texture of one tile-scene atlas. Each add() puts a named frame into
 * the inner SpriteSheetWriter and its colour into _frames at the same position, so index i of the
 * sheet's layout and of _frames mean the same frame. png() paints every stored part in its colour
 * over the sheet's texture, plist() names that texture, and write() puts both files under a
 * folder.
 */
#include "TileAtlasWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testsupport {

namespace {
// Indexed by layer; layer 0, library 3, atlas 2 gives "scene/tiles/tiles3_2".
const char* const kAtlasPatterns[] = {"scene/tiles/tiles%d_%d", "scene/smtiles/smtiles%d_%d",
                                      "scene/objects/obj%d_%d"};
// Image numbers are padded to six digits: layer 1, library 1, image 42 gives
// "smtiles1_000042.png".
const char* const kFramePatterns[] = {"tiles%d_%06d.png", "smtiles%d_%06d.png", "obj%d_%06d.png"};

// Creates the parent folders first; a stream that has failed by the end of the write becomes a
// runtime_error naming the path.
void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}
} // namespace

std::string TileAtlasWriter::atlasName(int layer, int library, int index) {
    char name[128];
    std::snprintf(name, sizeof name, kAtlasPatterns[layer], library, index);
    return name;
}

std::string TileAtlasWriter::frameName(int layer, int library, int image) {
    char name[128];
    std::snprintf(name, sizeof name, kFramePatterns[layer], library, image);
    return name;
}

// Mixes layer, library and image, multiplies the result in 32-bit unsigned arithmetic and takes
// the top three bytes of the product as red, green and blue.
uint32_t TileAtlasWriter::colourOf(int layer, int library, int image) {
    const uint32_t mixed =
        static_cast<uint32_t>((layer * 131 + library) * 65599 + image) * 2654435761u;
    return rgba(static_cast<uint8_t>(mixed >> 24), static_cast<uint8_t>(mixed >> 16),
                static_cast<uint8_t>(mixed >> 8));
}

std::string TileAtlasWriter::name() const {
    return atlasName(_layer, _library, _index);
}

TileAtlasWriter& TileAtlasWriter::add(int image, int width, int height) {
    return add(image, width, height, colourOf(_layer, _library, image));
}

TileAtlasWriter& TileAtlasWriter::add(int image, int width, int height, uint32_t colour) {
    _sheet.add(frameName(_layer, _library, image), width, height);
    _frames.push_back(Frame{image, colour});
    return *this;
}

TileAtlasWriter& TileAtlasWriter::addRange(int first, int count, int width, int height) {
    for (int image = first; image < first + count; ++image)
        add(image, width, height);
    return *this;
}

std::string TileAtlasWriter::plist() const {
    const std::string base = name();
    // The sheet names its texture by the last path part only, as both files sit side by side:
    // "scene/tiles/tiles3_2" names "tiles3_2.png".
    return _sheet.plist(base.substr(base.find_last_of('/') + 1) + ".png");
}

std::string TileAtlasWriter::png() const {
    // Relies on layout() keeping the order of addition, which lines placed[i] up with _frames[i].
    Pixels texture = _sheet.texture();
    const std::vector<PlacedFrame> placed = _sheet.layout();
    for (size_t i = 0; i < placed.size(); ++i) {
        for (int y = 0; y < placed[i].storedHeight; ++y) {
            for (int x = 0; x < placed[i].storedWidth; ++x)
                texture.set(placed[i].x + x, placed[i].y + y, _frames[i].colour);
        }
    }
    return encodePng(texture);
}

// folder is joined with no separator: "out/" and atlas (1, 1, 0) give
// "out/scene/smtiles/smtiles1_0.plist".
std::string TileAtlasWriter::write(const std::string& folder) const {
    const std::string base = folder + name();
    writeFile(base + ".plist", plist());
    writeFile(base + ".png", png());
    return base + ".plist";
}

} // namespace testsupport
