/*
 * Checks decoding and saving in Image through a host harness that supplies a game folder and a
 * captured log. It covers PNG and JPEG layouts from testsupport encoders, headers claiming sizes
 * past the limits, damaged or cut files, and a save onto a full disk. Pixel checks decode bytes
 * through testsupport::decodeImage. Failure checks go through readFile, which writes the bytes
 * into the harness folder and opens them by path so that a failure leaves a log line. logged then
 * looks for the line "Image: <path> does not decode: <reason>" and, when it is absent, lists every
 * captured line.
 */
#include "FileSizeLimit.h"
#include "HostHarness.h"
#include "Images.h"
#include "cocos2d.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace cocos2d;
using testsupport::JpegLayout;
using testsupport::Pixels;
using testsupport::PngLayout;
using testsupport::rgba;

namespace {

// Colours with every channel different, half of them partly transparent.
Pixels sample() {
    Pixels pixels = testsupport::solidPixels(7, 5, rgba(10, 20, 30, 255));
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            // v = x * 30 + y * 7 is at most 6 * 30 + 4 * 7 = 208, so green, 255 - v, never wraps.
            // Alpha is 255 where x + y is odd and 40 + x elsewhere, so pixel (0, 0) is (0, 255, 0,
            // 40) and (1, 0) is (30, 225, 0, 255).
            const auto v = static_cast<uint8_t>(x * 30 + y * 7);
            pixels.set(x, y,
                       rgba(v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(y * 50),
                            (x + y) % 2 ? 255 : static_cast<uint8_t>(40 + x)));
        }
    }
    return pixels;
}

// Four flat 16 x 16 quarters, so that JPEG keeps each quarter's colour away from its edges.
Pixels quarters() {
    Pixels pixels = testsupport::solidPixels(32, 32, 0);
    const uint32_t colours[4] = {rgba(200, 40, 40), rgba(40, 200, 40), rgba(40, 40, 200),
                                 rgba(220, 220, 60)};
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x)
            pixels.set(x, y, colours[(y / 16) * 2 + x / 16]);
    }
    return pixels;
}

// Colours that change from pixel to pixel, so that most of a JPEG of it is scan data.
Pixels busy() {
    Pixels pixels = testsupport::solidPixels(64, 64, 0);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x)
            pixels.set(x, y,
                       rgba(static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4),
                            static_cast<uint8_t>(x * y)));
    }
    return pixels;
}

class ImageTest : public ::testing::Test {
protected:
    // Writes the bytes under the game folder and reads them back through the file layer.
    bool readFile(const std::string& name, const std::string& bytes, Image& image) {
        host.root().write(name, bytes);
        // The result is what initWithImageFile returns for the harness root's path followed by the
        // name.
        return image.initWithImageFile(host.root().path() + name);
    }

    ::testing::AssertionResult logged(const std::string& name, const std::string& reason) {
        const std::string line =
            "Image: " + host.root().path() + name + " does not decode: " + reason;
        // The log's contains also matches fragments of a line elsewhere in this file, so an empty
        // reason matches any line with this prefix.
        if (host.log().contains(line))
            return ::testing::AssertionSuccess();
        ::testing::AssertionResult failure = ::testing::AssertionFailure();
        failure << "no line with '" << line << "' in:";
        for (const std::string& logged : host.log().lines())
            failure << "\n  " << logged;
        return failure;
    }

    testsupport::HostHarness host;
};

} // namespace

TEST_F(ImageTest, EveryPngLayoutDecodesToItsRgbaPixels) {
    const Pixels pixels = sample();
    struct Case {
        const char* name;
        std::string bytes;
        // What each source pixel becomes.
        uint32_t (*expect)(uint32_t);
    };
    auto same = [](uint32_t c) { return c; };
    // A grey file repeats the source's first channel in all three colour channels with full alpha,
    // and greyAlpha keeps the source's alpha as well.
    auto grey = [](uint32_t c) {
        const uint8_t r = testsupport::channel(c, 0);
        return rgba(r, r, r);
    };
    auto greyAlpha = [](uint32_t c) {
        const uint8_t r = testsupport::channel(c, 0);
        return rgba(r, r, r, testsupport::channel(c, 3));
    };
    // ORing in 0xFF000000 forces alpha to 255, since an RGB file keeps no alpha.
    auto opaque = [](uint32_t c) { return c | 0xFF000000u; };
    const Case cases[] = {
        {"rgba", testsupport::encodePng(pixels), same},
        {"grey", testsupport::encodePngAs(pixels, PngLayout::Grey), grey},
        {"grey and alpha", testsupport::encodePngAs(pixels, PngLayout::GreyAlpha), greyAlpha},
        {"rgb", testsupport::encodePngAs(pixels, PngLayout::Rgb), opaque},
        {"palette with alpha", testsupport::encodePngAs(pixels, PngLayout::Palette), same},
        {"16 bits", testsupport::encodePngAs(pixels, PngLayout::Rgba16), same},
        {"interlaced", testsupport::encodePngAs(pixels, PngLayout::Interlaced), same},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Through Image::initWithImageData.
        const Pixels out = testsupport::decodeImage(c.bytes);
        ASSERT_EQ(out.width, pixels.width);
        ASSERT_EQ(out.height, pixels.height);
        for (int y = 0; y < pixels.height; ++y) {
            for (int x = 0; x < pixels.width; ++x)
                ASSERT_EQ(out.at(x, y), c.expect(pixels.at(x, y))) << x << "," << y;
        }
    }
}

TEST_F(ImageTest, EveryJpegLayoutDecodesCloseToItsPixels) {
    const Pixels pixels = quarters();
    struct Case {
        const char* name;
        std::string bytes;
        bool grey;
    };
    const Case cases[] = {
        {"baseline", testsupport::encodeJpeg(pixels), false},
        {"progressive", testsupport::encodeJpegAs(pixels, JpegLayout::Progressive), false},
        {"grey", testsupport::encodeJpegAs(pixels, JpegLayout::Grey), true},
        {"cmyk", testsupport::encodeJpegAs(pixels, JpegLayout::Cmyk), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Through Image::initWithImageData.
        const Pixels out = testsupport::decodeImage(c.bytes);
        ASSERT_EQ(out.width, 32);
        ASSERT_EQ(out.height, 32);
        // The middle of each quarter.
        for (auto [x, y] : {std::pair{8, 8}, {24, 8}, {8, 24}, {24, 24}}) {
            const uint32_t want = pixels.at(x, y);
            const uint32_t got = out.at(x, y);
            for (int channel = 0; channel < 3; ++channel) {
                // For the grey file every output channel is compared with the source's first
                // channel, and otherwise each channel with its own, each within 8.
                const int expected = testsupport::channel(want, c.grey ? 0 : channel);
                EXPECT_LE(std::abs(testsupport::channel(got, channel) - expected), 8)
                    << "channel " << channel << " at " << x << "," << y;
            }
            // JPEG stores no alpha, so every decoded pixel must be opaque.
            EXPECT_EQ(testsupport::channel(got, 3), 255);
        }
    }
}

TEST_F(ImageTest, SizesPastTheLimitsAreRefusedFromTheHeader) {
    const std::string jpeg = testsupport::encodeJpeg(testsupport::solidPixels(8, 8, 0));
    // The expected reasons show the side limit: one past it reads 16385, so the limit is 16384.
    const uint32_t side = Image::MAX_SIDE;
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"wide.png", testsupport::pngClaiming(side + 1, 1), "16385x1 is larger than allowed"},
        {"tall.png", testsupport::pngClaiming(1, side + 1), "1x16385 is larger than allowed"},
        {"many.png", testsupport::pngClaiming(9000, 9000), "9000x9000 is larger than allowed"},
        {"wide.jpg", testsupport::jpegClaiming(jpeg, 20000, 8), "20000x8 is larger than allowed"},
        {"many.jpg", testsupport::jpegClaiming(jpeg, 9000, 9000),
         "9000x9000 is larger than allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        EXPECT_FALSE(readFile(c.name, c.bytes, image));
        // A refused image keeps no data.
        EXPECT_EQ(image.getDataLen(), 0);
        EXPECT_TRUE(logged(c.name, c.reason));
    }
    // At the side limit the header passes, and the missing pixels are what fails.
    Image image;
    // A side exactly at the limit gets no size line, and the failure comes from the pixel data the
    // header promised.
    EXPECT_FALSE(readFile("edge.png", testsupport::pngClaiming(side, 1), image));
    EXPECT_FALSE(logged("edge.png", "16384x1 is larger than allowed"));
}

TEST_F(ImageTest, ProgressiveJpegOfTooManyScansIsRefused) {
    const Pixels pixels = quarters();
    Image atCap;
    EXPECT_TRUE(
        readFile("cap.jpg", testsupport::jpegWithScans(pixels, Image::MAX_JPEG_SCANS), atCap));
    EXPECT_EQ(atCap.getWidth(), 32);

    Image pastCap;
    EXPECT_FALSE(readFile("bomb.jpg", testsupport::jpegWithScans(pixels, Image::MAX_JPEG_SCANS + 1),
                          pastCap));
    EXPECT_TRUE(
        logged("bomb.jpg", "more than " + std::to_string(Image::MAX_JPEG_SCANS) + " scans"));
}

TEST_F(ImageTest, FilesThatDoNotDecodeAreLoggedWithTheDecodersReason) {
    const std::string png = testsupport::encodePng(sample());
    std::string damagedCrc = png;
    // Flips bits six bytes past the IDAT tag, inside the chunk's data, so the chunk no longer
    // matches its checksum.
    damagedCrc[png.find("IDAT") + 6] ^= 0x55;
    const std::string jpeg = testsupport::encodeJpeg(quarters());
    // Cut off mid-body, as by a download whose server announced no length.
    const std::string busyJpeg = testsupport::encodeJpeg(busy());
    const std::string progressive = testsupport::encodeJpegAs(busy(), JpegLayout::Progressive);
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // An empty reason leaves the text after the prefix open, while the length check below still
    // requires that some reason follows.
    const Case cases[] = {
        {"text.png", "not an image", "neither PNG nor JPEG"},
        {"empty.png", "", "the file is empty"},
        {"cut.png", png.substr(0, png.size() / 2), "the data ends early"},
        {"crc.png", damagedCrc, ""},
        {"header.jpg", jpeg.substr(0, 30), ""},
        {"cut.jpg", busyJpeg.substr(0, busyJpeg.size() * 3 / 4), "the data ends early"},
        {"cut-progressive.jpg", progressive.substr(0, progressive.size() * 3 / 4),
         "the data ends early"},
        {"bare.jpg", "\xFF\xD8\xFF", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that exactly one line is counted.
        host.log().clear();
        Image image;
        EXPECT_FALSE(readFile(c.name, c.bytes, image));
        EXPECT_TRUE(logged(c.name, c.reason));
        const std::vector<std::string> lines = host.log().lines();
        ASSERT_EQ(lines.size(), 1u);
        // The line must be longer than its prefix, so the reason is never blank.
        EXPECT_GT(lines[0].size(), (host.root().path() + c.name + " does not decode: ").size() +
                                       std::string("Image: ").size())
            << "a reason follows: " << lines[0];
    }

    host.log().clear();
    Image missing;
    EXPECT_FALSE(missing.initWithImageFile(host.root().path() + "missing.png"));
    // A file that does not exist fails before any decoding, and its log line comes from the file
    // layer instead.
    EXPECT_FALSE(host.log().contains("does not decode")) << "the file layer says it is missing";
}

TEST_F(ImageTest, ASpriteOfAnImageThatDoesNotDecodeIsNilWithALogLine) {
    host.root().write("mod_launcher/bad.png", "\x89PNG\r\n\x1a\n and then nothing");
    // An empty main script lets the launch complete so that Lua can be run.
    host.writeLauncherFile("scripts/main.lua", "");
    host.launch();
    // The failed load reaches Lua as nil, not as a sprite.
    EXPECT_EQ(host.runLuaValues("return cc.Sprite:create('bad.png')"),
              std::vector<std::string>{"nil"});
    EXPECT_TRUE(host.log().contains("bad.png does not decode: "));
}

TEST_F(ImageTest, ASaveThatDoesNotFitOnTheDiskFailsAndKeepsTheEarlierFile) {
    const Pixels pixels = busy();
    Image image;
    // Uses the busy pixels, so that the encoded file needs more room than the limit below allows.
    ASSERT_TRUE(image.initWithRawData(pixels.rgba.data(), static_cast<ssize_t>(pixels.rgba.size()),
                                      pixels.width, pixels.height));
    for (const char* name : {"shot.png", "shot.jpg"}) {
        SCOPED_TRACE(name);
        const std::string path = host.root().write(std::string("shots/") + name, "earlier");
        {
            // The limit holds only inside this block and is lifted before the second save.
            testsupport::FileSizeLimit limit(1024);
            EXPECT_FALSE(image.saveToFile(path));
        }
        // Only the earlier file remains, so a failed save leaves nothing partial in shots.
        EXPECT_EQ(host.root().tree("shots").size(), 1u) << "nothing half-written stays";
        EXPECT_EQ(host.root().read(std::string("shots/") + name), "earlier");

        EXPECT_TRUE(image.saveToFile(path));
        EXPECT_EQ(testsupport::decodeImage(host.root().read(std::string("shots/") + name)).width,
                  pixels.width);
        EXPECT_EQ(host.root().tree("shots").size(), 1u);
        // Removed so that the next name finds shots holding only its own earlier file.
        std::filesystem::remove(path);
    }
}
