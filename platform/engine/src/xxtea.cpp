/*
 * Encrypts and decrypts byte strings with XXTEA over little-endian 32-bit words. encrypt packs the
 * bytes into words, stores the byte count in an extra last word and runs encryptBlock; decrypt
 * reverses this and uses the stored count to reject text whose length does not fit its word count.
 */
#include "xxtea.h"

#include <cstdint>
#include <cstring>

namespace cocos2d {
namespace xxtea {

namespace {
constexpr uint32_t kDelta = 0x9e3779b9;

// Key bytes past 16 are ignored and a shorter key is padded with zeros, then packed little-endian
// into four words.
void toKey(const std::string& key, uint32_t k[4]) {
    unsigned char bytes[16] = {};
    std::memcpy(bytes, key.data(), key.size() < 16 ? key.size() : 16);
    for (int i = 0; i < 4; ++i) {
        k[i] = static_cast<uint32_t>(bytes[i * 4]) | static_cast<uint32_t>(bytes[i * 4 + 1]) << 8 |
               static_cast<uint32_t>(bytes[i * 4 + 2]) << 16 |
               static_cast<uint32_t>(bytes[i * 4 + 3]) << 24;
    }
}

uint32_t mx(uint32_t sum, uint32_t y, uint32_t z, size_t p, uint32_t e, const uint32_t k[4]) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

} // namespace

void encryptBlock(uint32_t* v, size_t n, const uint32_t k[4]) {
    if (n < 2)
        return;
    uint32_t z = v[n - 1], y, sum = 0;
    // The round count shrinks as the block grows: 2 words get 6 + 26 = 32 rounds, 60 words get 6 +
    // 0 = 6.
    for (uint32_t rounds = 6 + 52 / static_cast<uint32_t>(n); rounds > 0; --rounds) {
        sum += kDelta;
        const uint32_t e = (sum >> 2) & 3;
        size_t p = 0;
        for (; p < n - 1; ++p) {
            y = v[p + 1];
            z = v[p] += mx(sum, y, z, p, e, k);
        }
        // After the loop p is n - 1, so the last word mixes with v[0] and uses the last word's key
        // index.
        y = v[0];
        z = v[n - 1] += mx(sum, y, z, p, e, k);
    }
}

void decryptBlock(uint32_t* v, size_t n, const uint32_t k[4]) {
    if (n < 2)
        return;
    const uint32_t rounds = 6 + 52 / static_cast<uint32_t>(n);
    // sum starts where encryption's last round left it, wrapping modulo 2^32, and steps back by
    // kDelta each round.
    uint32_t sum = rounds * kDelta, y = v[0], z;
    for (uint32_t r = rounds; r > 0; --r) {
        const uint32_t e = (sum >> 2) & 3;
        size_t p = n - 1;
        for (; p > 0; --p) {
            z = v[p - 1];
            y = v[p] -= mx(sum, y, z, p, e, k);
        }
        z = v[n - 1];
        y = v[0] -= mx(sum, y, z, p, e, k);
        sum -= kDelta;
    }
}

std::vector<unsigned char> encrypt(const unsigned char* data, size_t size, const std::string& key) {
    // At least two words: XXTEA mixes neighbouring words.
    std::vector<uint32_t> words(size == 0 ? 2 : (size + 3) / 4 + 1, 0);
    for (size_t i = 0; i < size; ++i)
        words[i / 4] |= static_cast<uint32_t>(data[i]) << ((i % 4) * 8);
    // The last word holds the byte count: 5 bytes give (5 + 3) / 4 + 1 = 3 words, the third
    // holding 5.
    words.back() = static_cast<uint32_t>(size);
    uint32_t k[4];
    toKey(key, k);
    encryptBlock(words.data(), words.size(), k);
    std::vector<unsigned char> out(words.size() * 4);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<unsigned char>(words[i / 4] >> ((i % 4) * 8));
    return out;
}

bool decrypt(const unsigned char* data, size_t size, const std::string& key,
             std::vector<unsigned char>& out) {
    if (size < 8 || size % 4 != 0)
        return false;
    std::vector<uint32_t> words(size / 4, 0);
    for (size_t i = 0; i < size; ++i)
        words[i / 4] |= static_cast<uint32_t>(data[i]) << ((i % 4) * 8);
    uint32_t k[4];
    toKey(key, k);
    decryptBlock(words.data(), words.size(), k);
    const size_t length = words.back();
    const size_t capacity = (words.size() - 1) * 4;
    // Accepts only a count that fits and leaves at most 3 bytes of padding: with 3 words (capacity
    // 8), counts 5 to 8 pass. Capacity 4 is exempt, which lets an empty text (length 0 in 2 words)
    // through.
    if (length > capacity || (length + 4 <= capacity && capacity > 4))
        return false;
    out.resize(length);
    for (size_t i = 0; i < length; ++i)
        out[i] = static_cast<unsigned char>(words[i / 4] >> ((i % 4) * 8));
    return true;
}

} // namespace xxtea
} // namespace cocos2d
