#pragma once

// Atlases of the tile scene for tests: for one layer, library and atlas number, the sprite
// sheet "<name>.plist" and its texture "<name>.png" under the names the client looks for
// ("scene/tiles/tiles3_2", frames "tiles3_000042.png"). Each frame is one solid colour.
#include "Images.h"
#include "SpriteSheetWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class TileAtlasWriter {
public:
    TileAtlasWriter(int layer, int library, int index)
        : _layer(layer), _library(library), _index(index) {}

    // The base name, without extension.
    std::string name() const;
    static std::string atlasName(int layer, int library, int index);
    static std::string frameName(int layer, int library, int image);
    // A colour of its own for every (layer, library, image), opaque.
    static uint32_t colourOf(int layer, int library, int image);

    // A frame of the image, the sizes the scene draws being 48 x 32 (a cell), 96 x 64 (a
    // background tile, or a flat object) and 96 x 128 (a standing object).
    TileAtlasWriter& add(int image, int width = 48, int height = 32);
    TileAtlasWriter& add(int image, int width, int height, uint32_t colour);
    // Frames of count images from first on.
    TileAtlasWriter& addRange(int first, int count, int width = 48, int height = 32);

    std::string plist() const;
    std::string png() const;
    // Writes both files under a folder ending in "/"; returns the sheet's path.
    std::string write(const std::string& folder) const;

private:
    struct Frame {
        int image;
        uint32_t colour;
    };

    int _layer;
    int _library;
    int _index;
    SpriteSheetWriter _sheet{2};
    std::vector<Frame> _frames;
};

} // namespace testsupport
