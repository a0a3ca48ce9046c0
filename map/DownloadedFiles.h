#pragma once

#include <string>

// What became of a file that failed to load.
enum class FileRemoval {
    kRemoved,
    // The file layer finds no such file (or could not delete it).
    kNotFound,
    // It lies outside the writable folder, where downloads go: shipped with the game, it stays.
    kShipped,
};

// Deletes a file that the file layer finds, so that it is fetched again, but only when its
// resolved path lies inside the writable folder.
FileRemoval removeDownloadedFile(const std::string& filename);
