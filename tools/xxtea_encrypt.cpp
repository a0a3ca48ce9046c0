// Encrypts a file the way the file layer expects signed data: the sign, then the XXTEA-encrypted
// bytes. Usage: xxtea_encrypt <key> <sign> <input> <output>
#include "xxtea.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <key> <sign> <input> <output>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[3], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[3]);
        return 1;
    }
    const std::vector<unsigned char> plain((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    const std::vector<unsigned char> sealed =
        cocos2d::xxtea::encrypt(plain.data(), plain.size(), argv[1]);
    std::ofstream out(argv[4], std::ios::binary);
    out << argv[2];
    out.write(reinterpret_cast<const char*>(sealed.data()),
              static_cast<std::streamsize>(sealed.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
