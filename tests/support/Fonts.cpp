#include "Fonts.h"

#include "HostHarness.h"
#include "xxtea.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kDejaVuSansMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

std::string readBinaryFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path + " (install fonts-dejavu-core)");
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string sealWithXXTEA(const std::string& plain, const std::string& key,
                          const std::string& sign) {
    const auto bytes = cocos2d::xxtea::encrypt(reinterpret_cast<const unsigned char*>(plain.data()),
                                               plain.size(), key);
    return sign + std::string(bytes.begin(), bytes.end());
}

std::string installFont(const TempDir& dir, const std::string& relative,
                        const std::string& fontPath, const std::string& key,
                        const std::string& sign) {
    std::string bytes = readBinaryFile(fontPath);
    if (!sign.empty())
        bytes = sealWithXXTEA(bytes, key, sign);
    return dir.write(relative, bytes);
}

} // namespace testsupport
