// Puts the example's stage screenshots side by side at half their size, three to a row with
// white gaps, for the README's picture.
// Usage: example_montage <output.png> <screenshot.png>...
#include "Images.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

constexpr int kColumns = 3;
constexpr int kGap = 4;

// A file that cannot be opened yields an empty string.
std::string readFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Each pixel the mean of a square of four.
testsupport::Pixels halved(const testsupport::Pixels& image) {
    // Odd sizes lose their last column or row; for example, 801 wide becomes 400. All four
    // channels, alpha included, are averaged with truncating division.
    testsupport::Pixels half = testsupport::solidPixels(image.width / 2, image.height / 2, 0);
    for (int y = 0; y < half.height; ++y) {
        for (int x = 0; x < half.width; ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    for (int i = 0; i < 4; ++i)
                        sum[i] += testsupport::channel(image.at(2 * x + dx, 2 * y + dy), i);
            half.set(x, y,
                     testsupport::rgba(
                         static_cast<uint8_t>(sum[0] / 4), static_cast<uint8_t>(sum[1] / 4),
                         static_cast<uint8_t>(sum[2] / 4), static_cast<uint8_t>(sum[3] / 4)));
        }
    }
    return half;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: example_montage <output.png> <screenshot.png>...\n");
        return 2;
    }
    std::vector<testsupport::Pixels> shots;
    for (int i = 2; i < argc; ++i) {
        shots.push_back(halved(testsupport::decodeImage(readFile(argv[i]))));
        // Every screenshot must halve to the first one's size, and width 0 is rejected.
        if (shots.back().width == 0 || shots.back().width != shots.front().width ||
            shots.back().height != shots.front().height) {
            std::fprintf(stderr, "example_montage: %s is no screenshot of the size of the first\n",
                         argv[i]);
            return 1;
        }
    }
    // At most three columns, and rows rounded up. For example, five shots give 3 columns and 2
    // rows, a montage 3w + 8 wide and 2h + 4 high, with the sixth slot left white.
    const int columns = std::min(kColumns, static_cast<int>(shots.size()));
    const int rows = (static_cast<int>(shots.size()) + kColumns - 1) / kColumns;
    const int width = shots[0].width, height = shots[0].height;
    testsupport::Pixels montage = testsupport::solidPixels(columns * width + (columns - 1) * kGap,
                                                           rows * height + (rows - 1) * kGap,
                                                           testsupport::rgba(255, 255, 255));
    for (size_t i = 0; i < shots.size(); ++i) {
        // Shot i goes in column i % 3 and row i / 3, each step adding its size plus the gap.
        const int left = static_cast<int>(i) % kColumns * (width + kGap);
        const int top = static_cast<int>(i) / kColumns * (height + kGap);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                montage.set(left + x, top + y, shots[i].at(x, y));
    }
    std::ofstream out(argv[1], std::ios::binary);
    const std::string png = testsupport::encodePng(montage);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    // Exits with 1 if the PNG could not be written out.
    return out.flush() ? 0 : 1;
}
