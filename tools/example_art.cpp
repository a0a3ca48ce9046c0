// Draws the example's pictures into a folder: "tiles.png", eight 32 x 32 floor tiles in a row,
// and "hero.png", four 24 x 32 walking frames in a row. Usage: example_art <folder>
#include "CCImage.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Pixels are four RGBA bytes each, row by row, and start as transparent black.
struct Canvas {
    int width;
    int height;
    std::vector<uint8_t> rgba;

    Canvas(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
    void set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        // x and y must lie inside the canvas; the byte offset is (y x width + x) x 4.
        uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = a;
    }
    bool save(const std::string& path) const {
        cocos2d::Image image;
        // saveToFile's false keeps the alpha channel, so the hero's undrawn pixels stay
        // transparent.
        return image.initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), width,
                                     height) &&
               image.saveToFile(path, false);
    }
};

// Grass, stone and water in a few shades, with a darker rim so that the grid shows.
void drawTiles(Canvas& canvas) {
    const uint8_t colours[8][3] = {{70, 140, 60}, {80, 150, 65},  {120, 120, 125}, {135, 130, 120},
                                   {40, 90, 170}, {50, 100, 180}, {150, 120, 70},  {90, 160, 80}};
    for (int tile = 0; tile < 8; ++tile) {
        const uint8_t* c = colours[tile];
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // Rim pixels drop to three quarters; for example, tile 0's red 70 becomes 52.
                const bool rim = x == 0 || y == 0 || x == 31 || y == 31;
                // Wherever (7x + 13y + 5 x tile) % 11 == 0, every channel gains 25, capped at 255.
                const int speckle = ((x * 7 + y * 13 + tile * 5) % 11 == 0) ? 25 : 0;
                const auto shade = [&](uint8_t v) {
                    const int value = (rim ? v * 3 / 4 : v) + speckle;
                    return static_cast<uint8_t>(value > 255 ? 255 : value);
                };
                canvas.set(tile * 32 + x, y, shade(c[0]), shade(c[1]), shade(c[2]));
            }
        }
    }
}

// A round figure whose feet swing with the frame.
void drawHero(Canvas& canvas) {
    for (int frame = 0; frame < 4; ++frame) {
        // Frames 0 to 3 get swing 0, 2, 0 and -2.
        const int swing = frame == 1 ? 2 : frame == 3 ? -2 : 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 24; ++x) {
                // 11.5 is the midpoint of columns 0 to 23, so the figure is centred.
                const float hx = static_cast<float>(x) - 11.5f;
                const bool head = std::hypot(hx, static_cast<float>(y) - 7.0f) < 5.5f;
                const bool body = y >= 12 && y < 24 && std::fabs(hx) < 6.0f;
                // Feet are centred at hx = ∓(3 + swing): frame 1 spreads them to ±5, and frame 3
                // draws them together at ±1.
                const bool feet =
                    y >= 24 && y < 31 &&
                    (std::fabs(hx + 3.0f + swing) < 2.0f || std::fabs(hx - 3.0f - swing) < 2.0f);
                // Head takes precedence over body, and body over feet. Pixels that match none stay
                // transparent.
                if (head)
                    canvas.set(frame * 24 + x, y, 240, 200, 160);
                else if (body)
                    canvas.set(frame * 24 + x, y, 200, 40, 40);
                else if (feet)
                    canvas.set(frame * 24 + x, y, 60, 40, 30);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // A trailing slash is appended, so file names can be added to the folder directly.
    const std::string folder = std::string(argv[1]) + "/";
    Canvas tiles(8 * 32, 32);
    drawTiles(tiles);
    Canvas hero(4 * 24, 32);
    drawHero(hero);
    if (!tiles.save(folder + "tiles.png") || !hero.save(folder + "hero.png")) {
        std::fprintf(stderr, "cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
