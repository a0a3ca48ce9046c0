#pragma once

#include <string>

// Deletes a file that the file layer finds, so that it is fetched again, but only when its
// resolved path lies inside the writable folder, where downloads go: a shipped file or one
// outside stays. True when a file was deleted.
bool removeDownloadedFile(const std::string& filename);
