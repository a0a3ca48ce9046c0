/*
 * Keeps two process-wide flags, one per forced failure; any Failure other than OpenClipboard
 * selects the GlobalAlloc flag.
 */
#include "failures.h"

namespace {
bool s_openClipboard = false;
bool s_globalAlloc = false;

bool& flag(win32::Failure failure) {
    return failure == win32::Failure::OpenClipboard ? s_openClipboard : s_globalAlloc;
}
} // namespace

namespace win32 {
void setFailure(Failure failure, bool on) {
    flag(failure) = on;
}

bool failing(Failure failure) {
    return flag(failure);
}
} // namespace win32
