#pragma once

#include <windows.h>

namespace win32 {
// Whether a failure forced by a test is on.
bool failing(Failure failure);
} // namespace win32
