#pragma once

#include <cstdint>
#include <string>

// Names under which the tile scene finds a tile's image: frames "tiles3_000042.png" and the
// atlases "scene/tiles/tiles3_2" (sheet ".plist" and texture ".png") that hold them.
namespace tilenames {

// The frame of image `image` of library `library` on a layer of 0 to 2, into out (reused, so a
// warm string does not allocate): "tiles%d_%06d.png", "smtiles%d_%06d.png" or "obj%d_%06d.png".
void FrameName(int layer, uint8_t library, uint16_t image, std::string& out);

// The atlas number `index` of a library on a layer of 0 to 2: "scene/tiles/tiles%d_%d",
// "scene/smtiles/smtiles%d_%d" or "scene/objects/obj%d_%d".
void AtlasName(int layer, uint8_t library, int32_t index, std::string& out);

} // namespace tilenames
