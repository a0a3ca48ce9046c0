/*
 * File-system helpers for the updater. They check that paths cannot leave a folder, normalize
 * folders for containment tests, hash files with MD5 in a way a flag can stop, and read and write
 * whole files. The functions share no state and may be called in any order. They report failure as
 * false, "" or -1 rather than by exceptions, since every std::filesystem call here takes an
 * error_code.
 */
#include "UpdaterFiles.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace fs = std::filesystem;

namespace cocos2d {
namespace extension {
namespace updater_files {

bool isSafeRelativePath(const std::string& path) {
    // The explicit length 2 puts the NUL into the searched set; the literal alone would end at it.
    if (path.empty() || path.front() == '/' ||
        path.find_first_of(std::string("\\\0", 2)) != std::string::npos)
        return false;
    // Drive-letter paths such as "C:x" are refused on every platform, not only where they would be
    // absolute.
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
        return false;
    size_t begin = 0;
    // Walks each slash-separated component, including the empty one after a trailing slash; begin
    // passing size ends it. For "a/../b" the second component equals ".." and the path fails,
    // while "a..b" passes.
    while (begin <= path.size()) {
        size_t end = path.find('/', begin);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(begin, end - begin, "..") == 0)
            return false;
        begin = end + 1;
    }
    return true;
}

std::string normalizedFolder(const std::string& folder) {
    std::error_code ignored;
    // lexically_normal works on the text alone and does not follow symbolic links.
    std::string normal = fs::absolute(fs::path(folder), ignored).lexically_normal().string();
    if (normal.empty() || normal.back() != '/')
        normal += '/';
    return normal;
}

bool isSameOrInside(const std::string& inner, const std::string& folder) {
    const std::string a = normalizedFolder(inner);
    const std::string b = normalizedFolder(folder);
    // Both end in "/", so the prefix test keeps to whole components: "/data/ab/" is not inside
    // "/data/a/".
    return a.compare(0, b.size(), b) == 0;
}

std::string md5OfFile(const std::string& path, const std::atomic<bool>& cancelled) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "";
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1)
        return "";
    char buffer[64 * 1024];
    // The flag is looked at once per 64 KiB block, so a stop waits for at most one read and one
    // digest update.
    while (in) {
        if (cancelled)
            return "";
        in.read(buffer, sizeof buffer);
        // The last read is short and sets failbit, ending the loop, but its gcount bytes are still
        // hashed.
        if (in.gcount() > 0 &&
            EVP_DigestUpdate(context.get(), buffer, static_cast<size_t>(in.gcount())) != 1)
            return "";
    }
    // bad() tells a read error apart from the ordinary end of file.
    if (in.bad())
        return "";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return "";
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first: a byte 0xa5 gives "a5".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

bool md5Equals(const std::string& a, const std::string& b) {
    // Case is ignored, so "ABC1" equals "abc1"; differing lengths never match.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

double fileSize(const std::string& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? -1 : static_cast<double>(size);
}

bool readFile(const std::string& path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool createParentFolders(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    if (parent.empty())
        return true;
    std::error_code error;
    fs::create_directories(parent, error);
    // Success is judged by what exists afterwards: an existing folder counts, while a file at that
    // path fails.
    return fs::is_directory(parent, error);
}

bool writeFile(const std::string& path, const std::string& content) {
    if (!createParentFolders(path))
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    // Checked after close so that a failed flush of buffered bytes also gives false.
    return !out.fail();
}

void removeFolder(const std::string& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace updater_files
} // namespace extension
} // namespace cocos2d
