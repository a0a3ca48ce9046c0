#include "xxtea.h"
#include "HostHarness.h"
#include "cocos2d.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Known answers of the cipher, worked out apart from this code: a change to the delta, the
// mixing function, the round count or the word order breaks every file that the game ships.

namespace {
struct BlockCase {
    uint32_t key[4];
    std::vector<uint32_t> plain;
    std::vector<uint32_t> cipher;
};

// The first is the widely published all-zero vector; the others come from the reference routine
// as published with the algorithm, run on its own.
const BlockCase kBlockCases[] = {
    {{0, 0, 0, 0}, {0, 0}, {0x053704ab, 0x575d8c80}},
    {{0x03020100, 0x07060504, 0x0b0a0908, 0x0f0e0d0c},
     {0x41424344, 0x45464748},
     {0x27719461, 0x240d5ff0}},
    {{0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff},
     {0xffffffff, 0xffffffff, 0xffffffff},
     {0xb36e89ad, 0x738770b0, 0x93158ac3}},
    {{0x9abcdef0, 0x12345678, 0xdeadbeef, 0x0badf00d},
     {1, 2, 3, 4},
     {0x0adbd3e8, 0xcc1c9b7c, 0x0d6b145f, 0xff2237fd}},
    // Six words: 14 rounds instead of 32.
    {{0, 0, 0, 0},
     {0, 0, 0, 0, 0, 0},
     {0x27083e25, 0xc44977eb, 0x93a3207e, 0x6929d5d9, 0x2a56de08, 0x5761ee10}},
};
} // namespace

TEST(Xxtea, BlocksGiveTheKnownCipherWordsAndBack) {
    for (const BlockCase& c : kBlockCases) {
        std::vector<uint32_t> words = c.plain;
        cocos2d::xxtea::encryptBlock(words.data(), words.size(), c.key);
        EXPECT_EQ(words, c.cipher) << "block of " << c.plain.size() << " words";
        cocos2d::xxtea::decryptBlock(words.data(), words.size(), c.key);
        EXPECT_EQ(words, c.plain) << "block of " << c.plain.size() << " words";
    }
}

// Files prepared for the game: the sign, then the text's little-endian words and its length as
// the last word, enciphered with the key's first 16 bytes (zeros after a shorter key). The
// bytes were made apart from this code.
TEST(Xxtea, PreparedFilesReadAsTheirTextThroughTheFileLayer) {
    testsupport::TempDir root;
    cocos2d::FileUtils::destroyInstance();
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    files->setDefaultResourceRootPath(root.path());
    files->setSearchPaths({""});
    files->setXXTEAKeyAndSign("WqPzTkLo", 8, "Rb7uQwYv", 8);
    files->setXXTEAKeyAndSignDefault("ZbwKTg5mp2", 10, "!quvendo", 8);

    const unsigned char withPair[] = "\x52\x62\x37\x75\x51\x77\x59\x76\x2e\x77\x57\x9a\xf6\xe6"
                                     "\xd4\x06";
    const unsigned char withDefaultPair[] =
        "\x21\x71\x75\x76\x65\x6e\x64\x6f\x85\xfe\xc9\x63\xaf\xe7\x2f\xbe\x8c\xde\x13\xe1\x81"
        "\xf1\x34\x20\x67\x8e\x88\x2e\xd0\x62\xcd\x6d\x71\x28\x25\x5e\x4e\x7c\x00\xdd\x36\x1e"
        "\x05\x2e\x89\x62\x73\x30\xec\xbd\xf7\x1f\x5f\xfd\x7a\x97";
    root.write("short.lua",
               std::string(reinterpret_cast<const char*>(withPair), sizeof withPair - 1));
    root.write("main.lua", std::string(reinterpret_cast<const char*>(withDefaultPair),
                                       sizeof withDefaultPair - 1));

    EXPECT_EQ(files->getStringFromFile("short.lua"), "abc");
    EXPECT_EQ(files->getStringFromFile("main.lua"),
              "-- prepared with the game's pair\nreturn 42\n");
    cocos2d::FileUtils::destroyInstance();
}
