/*
 * Produces fixtures for the asset updater: zip archives built through minizip in a temporary
 * folder, including damaged and oversized ones, and an UpdatePackage that describes its files in a
 * project manifest and a version manifest in JSON. file(), zip() and archive() store bytes in
 * _files and a Listing of MD5 and size in _listings; listing() alone adds an entry that is
 * described but not served. serveOn() reads _files and renders both manifests when called, so
 * files added afterwards are not served by it.
 */
#include "UpdatePackage.h"

#include "HostHarness.h"
#include "LoopbackHttpServer.h"

#include <minizip/zip.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace testsupport {

namespace {

// A JSON string literal; control bytes (NUL included) as \u escapes.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string number(double value) {
    char text[64];
    // %.17g keeps every digit a double needs to read back the same value, and a whole size such as
    // 1024 prints with no decimal point.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

} // namespace

std::string md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Hashes in one call and writes each digest byte as two lowercase hex digits, so MD5 gives 32
    // characters.
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex(2 * length, '\0');
    for (unsigned int i = 0; i < length; ++i)
        std::snprintf(&hex[2 * i], 3, "%02x", digest[i]);
    return hex;
}

namespace {

// The bytes of a zip archive that write() fills through minizip.
template <class Write> std::string writtenZip(Write write) {
    // zipOpen64 works on a path, so the archive goes to a file in a temporary folder and its bytes
    // are read back before returning.
    TempDir folder;
    const std::string path = folder.path() + "archive.zip";
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr)
        throw std::runtime_error("cannot write a zip archive");
    // write() gets the open handle and closes each entry it opens; zipClose then writes the
    // central directory.
    write(zip);
    zipClose(zip, nullptr);
    return folder.read("archive.zip");
}

// Entry info is zeroed, so times and attributes are zero; method 0 stores the bytes as they are
// with level 0, while Z_DEFLATED uses zlib's default level.
void addEntry(zipFile zip, const std::string& name, const std::string& bytes, int method) {
    zip_fileinfo info{};
    zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                          method == 0 ? 0 : Z_DEFAULT_COMPRESSION, 0);
    zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
    zipCloseFileInZip(zip);
}

} // namespace

std::string zipArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
    return writtenZip([&](zipFile zip) {
        // Empty entries are stored: a deflate stream each would make archives of many entries
        // slow to write.
        for (const auto& [name, bytes] : entries)
            addEntry(zip, name, bytes, bytes.empty() ? 0 : Z_DEFLATED);
    });
}

std::string
zipArchiveWithDamagedEntry(const std::vector<std::pair<std::string, std::string>>& entries,
                           size_t damaged) {
    const std::string& plain = entries.at(damaged).second;
    std::string bytes = writtenZip([&](zipFile zip) {
        for (size_t i = 0; i < entries.size(); ++i)
            addEntry(zip, entries[i].first, entries[i].second, i == damaged ? 0 : Z_DEFLATED);
    });
    // The damaged entry is stored, so its bytes appear in the archive exactly as given and
    // changing one of them leaves the recorded CRC stale.
    const size_t at = bytes.find(plain);
    // The bytes must be non-empty and found only once, or the change could land elsewhere; content
    // equal to an entry name, for instance, also matches in the headers.
    if (plain.empty() || at == std::string::npos || bytes.find(plain, at + 1) != std::string::npos)
        throw std::runtime_error("the damaged entry needs bytes found once in the archive");
    // XOR with 0x20 always changes the byte (for ASCII letters it flips case).
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    return bytes;
}

std::string zipOfZeros(const std::string& name, size_t bytes) {
    return writtenZip([&](zipFile zip) {
        zip_fileinfo info{};
        // Best compression keeps the archive small however many zeros go in.
        zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_BEST_COMPRESSION, 0);
        // Writes one reused 1 MiB buffer piece by piece, so memory stays fixed whatever the size;
        // bytes of 0 gives an empty entry.
        const std::string zeros(1 << 20, '\0');
        for (size_t left = bytes; left > 0;) {
            const size_t piece = std::min(left, zeros.size());
            zipWriteInFileInZip(zip, zeros.data(), static_cast<unsigned>(piece));
            left -= piece;
        }
        zipCloseFileInZip(zip);
    });
}

std::string zipDeclaring(const std::string& name, uint64_t declaredBytes) {
    return writtenZip([&](zipFile zip) {
        // The last argument asks for zip64 records, so declaredBytes may go beyond 4 GiB.
        zip_fileinfo info{};
        // Raw: the bytes go in as they are and the records take the sizes given at the close.
        zipOpenNewFileInZip2_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1,
                                1);
        // The entry holds the one byte "x"; at the close the records take declaredBytes as its
        // unpacked size and the CRC of empty data, matching neither the stored byte nor the
        // declared count.
        zipWriteInFileInZip(zip, "x", 1);
        zipCloseFileInZipRaw64(zip, declaredBytes, crc32(0, nullptr, 0));
    });
}

UpdatePackage& UpdatePackage::file(const std::string& key, const std::string& bytes) {
    // A key given twice keeps the last bytes and the last listing.
    _files[key] = bytes;
    // file() marks the entry not compressed and archive() marks it compressed; the size goes in as
    // a double, as the manifest prints it.
    return listing(key, {md5Hex(bytes), static_cast<double>(bytes.size()), false});
}

UpdatePackage& UpdatePackage::zip(const std::string& key,
                                  const std::vector<std::pair<std::string, std::string>>& entries) {
    return archive(key, zipArchive(entries));
}

UpdatePackage& UpdatePackage::archive(const std::string& key, const std::string& bytes) {
    _files[key] = bytes;
    return listing(key, {md5Hex(bytes), static_cast<double>(bytes.size()), true});
}

UpdatePackage& UpdatePackage::listing(const std::string& key, const Listing& listing) {
    _listings[key] = listing;
    return *this;
}

UpdatePackage& UpdatePackage::urls(const std::string& packageUrl, const std::string& manifestUrl,
                                   const std::string& versionUrl) {
    _packageUrl = packageUrl;
    _manifestUrl = manifestUrl;
    _versionUrl = versionUrl;
    return *this;
}

UpdatePackage& UpdatePackage::searchPath(const std::string& path) {
    _searchPaths.push_back(path);
    return *this;
}

std::string UpdatePackage::header() const {
    // The fields both manifests share, left open so each caller appends more before its closing
    // brace; empty addresses are omitted.
    std::string json = "{\n  \"version\": " + quoted(_version);
    if (!_packageUrl.empty())
        json += ",\n  \"packageUrl\": " + quoted(_packageUrl);
    if (!_manifestUrl.empty())
        json += ",\n  \"remoteManifestUrl\": " + quoted(_manifestUrl);
    if (!_versionUrl.empty())
        json += ",\n  \"remoteVersionUrl\": " + quoted(_versionUrl);
    return json;
}

std::string UpdatePackage::versionManifest() const {
    return header() + "\n}\n";
}

// searchPaths come in insertion order and assets in key order, as std::map iterates; a package
// with no listings gives an empty assets object.
std::string UpdatePackage::manifest() const {
    std::string json = header();
    json += ",\n  \"searchPaths\": [";
    for (size_t i = 0; i < _searchPaths.size(); ++i)
        json += (i == 0 ? "" : ", ") + quoted(_searchPaths[i]);
    json += "],\n  \"assets\": {";
    bool first = true;
    for (const auto& [key, listing] : _listings) {
        // A separator goes before every entry but the first, so no trailing comma is written.
        json += first ? "\n    " : ",\n    ";
        first = false;
        // compressed appears only when true, for example {"md5": "…", "size": 120, "compressed":
        // true}.
        json += quoted(key) + ": {\"md5\": " + quoted(listing.md5) +
                ", \"size\": " + number(listing.size) +
                (listing.compressed ? ", \"compressed\": true}" : "}");
    }
    return json + "\n  }\n}\n";
}

UpdatePackage& UpdatePackage::serveOn(LoopbackHttpServer& server, const std::string& prefix) {
    // The package address carries the prefix while both manifest addresses sit at the root; root()
    // is joined with no separator, in step with the "/"-led paths served below.
    urls(server.root() + prefix, server.root() + "project.manifest",
         server.root() + "version.manifest");
    for (const auto& [key, bytes] : _files)
        server.serve("/" + prefix + key, bytes);
    server.serve("/project.manifest", manifest());
    server.serve("/version.manifest", versionManifest());
    return *this;
}

} // namespace testsupport
