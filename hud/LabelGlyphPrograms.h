#pragma once

namespace cocos2d {
class GLProgramState;
}

// The two programs that every HUD glyph of the process draws with: plain, and outlined in black
// from the border coverage that outline atlases keep in red. Made on first need; a purge of a
// node's atlas lets them go, and the next need makes them again.
class LabelGlyphPrograms {
public:
    // Makes both when the plain one is missing.
    static void ensure();
    // The shared state of one program, made first when needed.
    static cocos2d::GLProgramState* state(bool outline);
    // Releases those that exist and forgets both.
    static void release();
    static bool exist();
};
