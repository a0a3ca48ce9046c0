#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cocos2d {
namespace xxtea {

// The block cipher itself on n >= 2 words in place (fewer are left as they are), with a
// 128-bit key of four words.
void encryptBlock(uint32_t* v, size_t n, const uint32_t key[4]);
void decryptBlock(uint32_t* v, size_t n, const uint32_t key[4]);

// XXTEA over 32-bit little-endian words with the plain length stored in the last word;
// the key is the first 16 bytes of key, padded with zeros.
std::vector<unsigned char> encrypt(const unsigned char* data, size_t size, const std::string& key);
// False when the data is not a whole number of words or its stored length does not fit.
bool decrypt(const unsigned char* data, size_t size, const std::string& key,
             std::vector<unsigned char>& out);

} // namespace xxtea
} // namespace cocos2d
