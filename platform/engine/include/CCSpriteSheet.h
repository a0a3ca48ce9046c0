#pragma once

#include "CCGeometry.h"

#include <cstddef>
#include <string>
#include <vector>

namespace cocos2d {

// One frame of a sprite-sheet property list, in texture pixels.
struct SpriteSheetFrame {
    std::string name;
    // Where the frame lies in the texture. The size is the upright size: a rotated frame is
    // stored turned 90 degrees clockwise and covers height x width texels.
    Rect rect;
    bool rotated = false;
    // From the centre of the untrimmed box to the centre of the stored part, y up.
    Vec2 offset;
    // The untrimmed size.
    Size originalSize;
    // Further names of the same frame.
    std::vector<std::string> aliases;
};

struct SpriteSheet {
    int format = 0;
    // The texture that the sheet names, relative to the sheet; empty when it names none.
    std::string textureFileName;
    std::vector<SpriteSheetFrame> frames;
};

// Largest sheet text read, names per sheet (frames and their aliases), and magnitude of any
// coordinate or size.
constexpr size_t kMaxSpriteSheetBytes = 32u << 20;
constexpr size_t kMaxSpriteSheetFrames = 65536;
constexpr float kMaxSpriteSheetExtent = 65536.0f;

// Reads a sprite-sheet property list of format 0 to 3. False, with sheet untouched, for text
// that is not one, lacks a frame's rectangle, or holds a number out of range.
bool parseSpriteSheet(const char* text, size_t size, SpriteSheet& sheet);

} // namespace cocos2d
