/*
 * Unpacks a zip archive into one staging file per entry, in two walks over minizip's central
 * directory. readEntries walks every entry first, checking names with isSafeRelativePath and
 * summing declared sizes against ZipLimits, so a rejected archive writes nothing. unpackZip then
 * walks again in the same order, matching entries by index, and writeCurrentEntry streams each
 * file entry to stagingPrefix plus its index. A failure once writing has begun removes the staged
 * files through removeStaged and clears entries, so the caller gets a full set or nothing.
 */
#include "ZipUnpacker.h"

#include "UpdaterFiles.h"

#include <minizip/unzip.h>

#include <cstdio>
#include <memory>

namespace cocos2d {
namespace extension {

namespace {

struct ZipCloser {
    void operator()(void* zip) const { unzClose(zip); }
};
using ZipFile = std::unique_ptr<void, ZipCloser>;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// The entries' names and the bytes they declare, checked against the limits. The reader never
// yields more of an entry than its central directory record declares, so the declared sizes
// bound what unpacking writes.
bool readEntries(unzFile zip, uint64_t archiveBytes, const ZipLimits& limits,
                 std::vector<ZipEntry>& entries, std::string& error) {
    // Stays at most limits.maxBytes, so the subtraction below cannot wrap.
    uint64_t declared = 0;
    for (int status = unzGoToFirstFile(zip); status != UNZ_END_OF_LIST_OF_FILE;
         status = unzGoToNextFile(zip)) {
        // Counted as read: the archive's own count stops at 65,535 without its zip64 record.
        if (status == UNZ_OK && entries.size() == limits.maxEntries) {
            error = "more than " + std::to_string(limits.maxEntries) + " entries";
            return false;
        }
        unz_file_info64 info;
        if (status != UNZ_OK ||
            unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            error = "damaged archive";
            return false;
        }
        std::string name(info.size_filename, '\0');
        // The first call only learned the sizes; this one copies the name into a string already
        // sized to it.
        if (unzGetCurrentFileInfo64(zip, &info, name.data(), info.size_filename + 1, nullptr, 0,
                                    nullptr, 0) != UNZ_OK) {
            error = "damaged archive";
            return false;
        }
        if (!updater_files::isSafeRelativePath(name)) {
            error = "entry outside the folder: " + name;
            return false;
        }
        // Compared as a remainder so the sum cannot overflow: with maxBytes 100 and 70 declared,
        // an entry of 31 bytes fails.
        if (info.uncompressed_size > limits.maxBytes - declared) {
            error = "unpacks to more than " + std::to_string(limits.maxBytes) + " bytes";
            return false;
        }
        declared += info.uncompressed_size;
        entries.push_back({std::move(name), ""});
    }
    // Dividing rather than multiplying avoids overflow. With maxRatio 100 and a 1,000-byte
    // archive, 200,000 declared bytes give 2,000 > 1,000 and fail once past graceBytes.
    if (declared > limits.graceBytes && declared / limits.maxRatio > archiveBytes) {
        error = "unpacks to more than " + std::to_string(limits.maxRatio) + " times its size";
        return false;
    }
    return true;
}

bool writeCurrentEntry(unzFile zip, const ZipEntry& entry, const std::atomic<bool>& cancelled,
                       std::string& error) {
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        error = "cannot unpack " + entry.name;
        return false;
    }
    bool ok = true;
    {
        // Scoped so the output file closes before the entry does, on every path.
        std::unique_ptr<FILE, FileCloser> out(std::fopen(entry.stagedPath.c_str(), "wb"));
        ok = out != nullptr;
        char buffer[64 * 1024];
        while (ok && !cancelled) {
            // Gives the bytes read, 0 at the entry's end, negative on error.
            const int read = unzReadCurrentFile(zip, buffer, sizeof buffer);
            if (read == 0)
                break;
            ok = read > 0 && std::fwrite(buffer, 1, static_cast<size_t>(read), out.get()) ==
                                 static_cast<size_t>(read);
        }
        // A cancelled loop exits with ok still true, so cancellation becomes failure here.
        ok = ok && !cancelled && std::fflush(out.get()) == 0;
    }
    // Reports a CRC mismatch of a fully read entry.
    ok = unzCloseCurrentFile(zip) == UNZ_OK && ok;
    if (!ok)
        error = cancelled ? "cancelled" : "cannot unpack " + entry.name;
    return ok;
}

void removeStaged(const std::vector<ZipEntry>& entries) {
    for (const ZipEntry& entry : entries) {
        // Folders and entries not reached have no staged path; the entry that failed midway has
        // one, so its partial file goes too.
        if (!entry.stagedPath.empty())
            std::remove(entry.stagedPath.c_str());
    }
}

} // namespace

bool unpackZip(const std::string& archive, const std::string& stagingPrefix,
               const ZipLimits& limits, const std::atomic<bool>& cancelled,
               std::vector<ZipEntry>& entries, std::string& error) {
    entries.clear();
    // A missing or unreadable archive gives -1 and is never opened.
    const double archiveBytes = updater_files::fileSize(archive);
    ZipFile zip(archiveBytes < 0 ? nullptr : unzOpen64(archive.c_str()));
    if (!zip) {
        error = "not a zip archive";
        return false;
    }
    if (!readEntries(zip.get(), static_cast<uint64_t>(archiveBytes), limits, entries, error)) {
        entries.clear();
        return false;
    }
    size_t index = 0;
    bool written = true;
    // The index ties each position of this walk to the name readEntries checked at the same
    // position.
    for (int status = unzGoToFirstFile(zip.get()); status == UNZ_OK && index < entries.size();
         status = unzGoToNextFile(zip.get()), ++index) {
        ZipEntry& entry = entries[index];
        // Names are never empty here, since isSafeRelativePath refused empty ones; a trailing
        // slash marks a folder, which gets no staged path.
        if (entry.name.back() == '/')
            continue;
        entry.stagedPath = stagingPrefix + std::to_string(index);
        written = writeCurrentEntry(zip.get(), entry, cancelled, error);
        if (!written)
            break;
    }
    // Fewer entries on this walk than on the first means the directory could not be walked again.
    if (written && index < entries.size()) {
        error = "damaged archive";
        written = false;
    }
    if (!written) {
        removeStaged(entries);
        entries.clear();
    }
    return written;
}

} // namespace extension
} // namespace cocos2d
