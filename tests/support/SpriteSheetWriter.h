#pragma once

// Writes sprite sheets for tests: the property list in any format (0 to 3) and the texture
// pixels, with rotated and trimmed frames laid out as a sheet packer stores them.
#include "Images.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct SheetFrame {
    std::string name;
    // The untrimmed size.
    int width = 0;
    int height = 0;
    // Stored turned 90 degrees clockwise (formats 2 and 3).
    bool rotated = false;
    // Transparent margins that the sheet leaves out, in pixels of the untrimmed image.
    int trimLeft = 0;
    int trimTop = 0;
    int trimRight = 0;
    int trimBottom = 0;
    // Further names (format 3).
    std::vector<std::string> aliases;
};

// A frame's place in the texture, as the sheet describes it.
struct PlacedFrame {
    SheetFrame frame;
    // Top-left texel of the stored part.
    int x = 0;
    int y = 0;
    // Upright size of the stored part (the texture area is turned when rotated).
    int storedWidth = 0;
    int storedHeight = 0;
    // From the centre of the untrimmed box to the centre of the stored part, y up.
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};

class SpriteSheetWriter {
public:
    explicit SpriteSheetWriter(int format = 2) : _format(format) {}

    // A sheet of an upright 48 x 32 frame "plain.png", a trimmed 96 x 64 "trimmed.png" and,
    // in formats 2 and 3, a trimmed 96 x 128 "rotated.png" stored turned (with the alias
    // "turned.png" in format 3).
    static SpriteSheetWriter sample(int format);

    SpriteSheetWriter& add(const SheetFrame& frame);
    SpriteSheetWriter& add(const std::string& name, int width, int height);

    // The frames in order of addition, laid out in rows across the texture.
    std::vector<PlacedFrame> layout() const;
    // The property list naming the given texture file.
    std::string plist(const std::string& textureFileName) const;
    // The whole texture: each stored part in its place, the rest transparent.
    Pixels texture() const;

    // Writes basePath + ".plist" and the texture basePath + ".png" that it names, with their
    // folders.
    void write(const std::string& basePath) const;

    // A frame as it looks untrimmed: the pattern of frame index inside, transparent margins.
    Pixels untrimmed(const std::string& name) const;
    // The colour of pixel (x, y) of an untrimmed frame, rows top to bottom.
    static uint32_t patternPixel(size_t index, const SheetFrame& frame, int x, int y);

private:
    int _format;
    std::vector<SheetFrame> _frames;
};

} // namespace testsupport
