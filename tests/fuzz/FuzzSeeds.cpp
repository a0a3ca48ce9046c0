// Writes the seed corpora of the fuzz harnesses from the tests' fixture writers:
// fuzz_seeds <folder> makes <folder>/<harness>/ for every harness.
#include "BuildSettings.h"
#include "ChunkMaps.h"
#include "Fonts.h"
#include "GamePeer.h"
#include "GridMaps.h"
#include "Images.h"
#include "SkeletonWriter.h"
#include "SpriteSheetWriter.h"
#include "TileMapWriter.h"
#include "UpdatePackage.h"
#include "netClient.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::obstacleGridFile;
using testsupport::TileMapWriter;

namespace {

// Names the files seed-0, seed-1 and so on in vector order and writes them in binary, so NUL and
// CR bytes stay as they are; create_directories also makes missing parents and does not fail when
// the folder exists.
void writeSeeds(const fs::path& folder, const std::vector<std::string>& seeds) {
    fs::create_directories(folder);
    for (size_t i = 0; i < seeds.size(); ++i)
        std::ofstream(folder / ("seed-" + std::to_string(i)), std::ios::binary) << seeds[i];
}

// Six-bit encodings of the empty string, one and two characters, and 36 bytes of 0x7f, plus one
// with plain text after the encoded part.
std::vector<std::string> sixBitSeeds() {
    return {nettest::encode6Bit(""), nettest::encode6Bit("a"), nettest::encode6Bit("ab"),
            nettest::encode6Bit(std::string(36, '\x7f')),
            nettest::encode6Bit("hello, world") + " tail after a space"};
}

std::vector<std::string> frameSeeds() {
    using nettest::compress;
    using nettest::encode6Bit;
    using nettest::encodeFrame;
    using nettest::frame;
    // Also used as the body of the first frame in both, so the same text appears uncompressed and,
    // further down, compressed.
    const std::string text = encode6Bit("a message body");
    // Two frames back to back, to reach the case where one read holds more than one frame.
    const std::string both = encodeFrame(frame(1, text)) + encodeFrame(frame(7, encode6Bit("x")));
    return {
        encodeFrame(frame(1, text)),
        encodeFrame(frame(3, std::string("raw\0bytes", 9))),
        encodeFrame(frame(netClient::kHeartbeatMsgId)),
        encodeFrame(frame(1, compress(text), 1)),
        encodeFrame(frame(3, compress(std::string(4096, 'z')), 1)),
        encodeFrame(frame(2, compress(encode6Bit(std::string(20000, 'q'))), 1)),
        encodeFrame(frame(100, text), 1 << 20), // announces more than it carries
        both,
        both.substr(0, both.size() - 5), // the second frame cut short
    };
}

// For each of the versions 0, 2 and 6, a 5 x 4 map with three blocked cells and two filled-in
// cells, once whole and once cut to 7 bytes.
std::vector<std::string> tileMapSeeds() {
    std::vector<std::string> seeds;
    for (int8_t version : {0, 2, 6}) {
        TileMapWriter map(5, 4, version);
        map.setBlocked(2, 0, true);
        map.setBlocked(2, 1, true);
        map.setBlocked(2, 2, true);
        map.cell(2, 3) = {0, 0, 7, 0x85, 0x03, 0x82, 4, 1, 2, 3, 4};
        map.cell(4, 3).TilesArea = 9;
        seeds.push_back(map.bytes());
        seeds.push_back(map.bytes(7)); // shorter than its header says
    }
    // A 1 x 1 map cut to no bytes, followed by a stray byte.
    seeds.push_back(TileMapWriter(1, 1, 0).bytes(0) + "x");
    return seeds;
}

std::vector<std::string> gridSeeds() {
    // A fixed seed, so every run writes the same random grid.
    std::mt19937 random(17);
    const std::vector<std::string> drawn = {"....#....", "....#....", "....#....", "........."};
    return {
        obstacleGridFile(*testsupport::drawGrid(drawn)),
        obstacleGridFile(*testsupport::randomGrid(20, 30, 0.3, random)),
        obstacleGridFile(*testsupport::filledGrid(3, 3, 0)),
        obstacleGridFile(*testsupport::filledGrid(7, 5, 0xFF)).substr(0, 8), // a short file
    };
}

// A chunk map's size in pixels, 16 bits each, then its obstacle-grid file.
std::string chunkGridInput(uint16_t width, uint16_t height, const std::string& file) {
    // Low byte first, as FuzzChunkGrid reads data[0] | data[1] << 8; for example, 1000 is 0x03E8
    // and is written as E8 03.
    return std::string{static_cast<char>(width & 0xFF), static_cast<char>(width >> 8),
                       static_cast<char>(height & 0xFF), static_cast<char>(height >> 8)} +
           file;
}

std::vector<std::string> chunkGridSeeds() {
    std::mt19937 random(23);
    // 1,000 x 700 pixels: 16 x 16 cells.
    const std::string whole = obstacleGridFile(*testsupport::randomGrid(16, 16, 0.3, random));
    // The seeds cover the whole file, a cut file, extra bytes at the end and an empty file, plus a
    // zero width and 4096 x 4096, the largest size the harness's % 4097 leaves.
    return {
        chunkGridInput(1000, 700, whole),
        chunkGridInput(1000, 700, whole.substr(0, 40)), // cut short
        chunkGridInput(1000, 700, whole + "trailing bytes"),
        chunkGridInput(1000, 700, ""), // an empty file
        chunkGridInput(0, 700, whole),
        chunkGridInput(4096, 4096, whole),
    };
}

// Encrypts with the client's key and sign, giving an encrypted form of the same text for the
// harnesses that read through the file layer.
std::string sealed(const std::string& plain) {
    return testsupport::sealWithXXTEA(plain, CLIENT_XXTEA_KEY, CLIENT_XXTEA_SIGN);
}

// Short line-based texts: with and without a final newline, with CRLF endings, with number and
// flag text including a number followed by letters, one beginning with the default sign, and one
// encrypted.
std::vector<std::string> settingsSeeds() {
    return {"a\nx\nb\n2\n",
            "k\nv",
            "k\r\nv\r\n",
            "f\n1.500000\nflag\ntrue\nn\n-12abc\n",
            std::string(CLIENT_XXTEA_DEFAULT_SIGN) + "key\nvalue\n",
            sealed("secret\n42\n")};
}

// hwnd given as a quoted number, after a UTF-8 BOM with a space and a trailing letter, as a bare
// number, as a negative number next to deep nesting, and encrypted.
std::vector<std::string> launcherSeeds() {
    return {R"({"hwnd": "4242", "other": 1})", "\xEF\xBB\xBF{\"hwnd\":\" 77x\"}",
            R"({"hwnd": 4242})", R"({"hwnd":"-5","deep":[[[{"a":[1,2.5e3,null,true]}]]]})",
            sealed(R"({"hwnd":"99"})")};
}

// The generated skeleton matches the second page of the skeleton harness's atlas.
std::vector<std::string> skeletonSeeds() {
    using testsupport::SkeletonJsonWriter;
    // The sample skeleton, a generated one, and the sample with its skeleton header replaced and
    // flipX set on the second bone.
    return {testsupport::sampleSkeleton().text(), testsupport::generatedSkeleton(6, 3, 2, 6).text(),
            SkeletonJsonWriter(testsupport::sampleSkeleton())
                .set("/skeleton", R"({"spine": "2.1.27", "width": 10, "height": 20})")
                .set("/bones/1/flipX", "true")
                .text()};
}

std::vector<std::string> atlasSeeds() {
    // A page with a stripped region that is followed by split and pad lines, and then a second
    // region.
    testsupport::AtlasWriter stripped;
    stripped.page("a.png", 32, 32)
        .region("body", 0, 0, 8, 8, true)
        .stripped(12, 10, 1, 2)
        .line("  split: 1, 2, 3, 4")
        .line("  pad: 0, 0, 1, 1")
        .region("hand", 8, 0, 4, 4);
    return {testsupport::sampleAtlas().text(), testsupport::generatedAtlas(3, 2).text(),
            stripped.text()};
}

std::vector<std::string> manifestSeeds() {
    using testsupport::UpdatePackage;
    // A 2.0 package with two files, a zip, a listing that claims 3e9 bytes, the three URLs and a
    // search path; an older 1.0 manifest is added as well.
    UpdatePackage package("2.0");
    package.file("a.txt", "a")
        .file("d/e.txt", "e")
        .zip("pack.zip", {{"x/y.txt", "y"}})
        .listing("huge.bin", {"0123456789abcdef0123456789abcdef", 3e9, false})
        .urls("http://127.0.0.1/pkg/", "http://127.0.0.1/project.manifest",
              "http://127.0.0.1/version.manifest")
        .searchPath("res");
    return {package.manifest(), package.versionManifest(),
            UpdatePackage("1.0").file("a.txt", "old").manifest()};
}

std::vector<std::string> zipSeeds() {
    using testsupport::zipArchive;
    // Nested folders, an empty archive, a name containing "..", a damaged second entry, 256 KiB of
    // zeros and an entry that declares 3 GiB.
    return {
        zipArchive({{"a.txt", "a"}, {"img/", ""}, {"img/x.png", "x"}, {"y/z.txt", "zz"}}),
        zipArchive({}),
        zipArchive({{"../out.txt", "evil"}}),
        testsupport::zipArchiveWithDamagedEntry({{"a.txt", "a"}, {"b.txt", "second entry"}}, 1),
        testsupport::zipOfZeros("zeros.bin", 256 << 10),
        testsupport::zipDeclaring("huge.bin", 3ull << 30),
    };
}

// The first byte of a font seed picks the pixel size (6 + its low six bits) and the outline (its
// two high bits).
std::vector<std::string> fontSeeds() {
    // The first bytes give a size of 14 with outline 0 (8), 16 with outline 1 (0x4A), 46 with
    // outline 3 (0xE8), and 26 with outline 0 for the encrypted font (20).
    const std::string font = testsupport::tinyTrueTypeFont();
    return {std::string(1, 8) + font, std::string(1, static_cast<char>(0x40 | 10)) + font,
            std::string(1, static_cast<char>(0xC0 | 40)) + font, std::string(1, 20) + sealed(font)};
}

std::vector<std::string> sheetSeeds() {
    std::vector<std::string> seeds;
    for (int format = 0; format <= 3; ++format)
        seeds.push_back(testsupport::SpriteSheetWriter::sample(format).plist("sheet.png"));
    // Copies the format 3 plist before push_back, because push_back can move the vector's
    // elements.
    const std::string whole = seeds.back();
    seeds.push_back(whole.substr(0, whole.size() / 2)); // cut inside a frame
    return seeds;
}

std::vector<std::string> imageSeeds() {
    using testsupport::JpegLayout;
    using testsupport::PngLayout;
    // A 9 x 7 picture in a single colour, with one half-transparent pixel and the last pixel fully
    // transparent.
    testsupport::Pixels pixels = testsupport::solidPixels(9, 7, testsupport::rgba(200, 30, 90));
    pixels.set(3, 2, testsupport::rgba(10, 250, 40, 128));
    pixels.set(8, 6, testsupport::rgba(0, 0, 0, 0));
    std::vector<std::string> seeds = {
        testsupport::encodePng(pixels), testsupport::encodeJpeg(pixels),
        testsupport::pngClaiming(20000, 3), testsupport::jpegWithScans(pixels, 14)};
    for (PngLayout layout : {PngLayout::Grey, PngLayout::GreyAlpha, PngLayout::Rgb,
                             PngLayout::Palette, PngLayout::Rgba16, PngLayout::Interlaced})
        seeds.push_back(testsupport::encodePngAs(pixels, layout));
    for (JpegLayout layout : {JpegLayout::Grey, JpegLayout::Cmyk, JpegLayout::Progressive})
        seeds.push_back(testsupport::encodeJpegAs(pixels, layout));
    return seeds;
}

std::vector<std::string> richTextSeeds() {
    // The tags and entities the layout handles, text that must wrap, CDATA with non-ASCII text and
    // a missing image, tags nested six deep, and an unclosed tag.
    return {"<font face='fonts/none.ttf' size='20' color='#FF8000'>a<b>b</b></font><br/>"
            "<a href='http://x/'><u>c</u></a> &amp; <small>d</small><big>e</big>"
            "<img src='img/dot.png' width='10' height='5'/><del><i>f g h</i></del>",
            "plain words that wrap over a narrow width",
            "<![CDATA[<b>not a tag</b>]]>\n<font size='3'>\u00e9\u4e2d</font><img src='none.png'/>",
            "<b><i><u><b><i><u>deep</u></i></b></u></i></b>", "<b>open"};
}

} // namespace

int main(int argc, char** argv) {
    // Exits with 2 unless given exactly one argument.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const fs::path folder = argv[1];
    writeSeeds(folder / "sixbit", sixBitSeeds());
    writeSeeds(folder / "frames", frameSeeds());
    writeSeeds(folder / "tilemap", tileMapSeeds());
    // The tile map seeds also serve as the tile scene harness's corpus.
    writeSeeds(folder / "tilescene", tileMapSeeds());
    writeSeeds(folder / "grid", gridSeeds());
    writeSeeds(folder / "chunkgrid", chunkGridSeeds());
    writeSeeds(folder / "settings", settingsSeeds());
    writeSeeds(folder / "launcher", launcherSeeds());
    writeSeeds(folder / "font", fontSeeds());
    writeSeeds(folder / "sheet", sheetSeeds());
    writeSeeds(folder / "skeleton", skeletonSeeds());
    writeSeeds(folder / "atlas", atlasSeeds());
    writeSeeds(folder / "manifest", manifestSeeds());
    writeSeeds(folder / "zip", zipSeeds());
    writeSeeds(folder / "image", imageSeeds());
    writeSeeds(folder / "richtext", richTextSeeds());
    return 0;
}
