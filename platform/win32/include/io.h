#pragma once

// The C run-time's file-access test. Mode 0 tests existence; 2, 4 and 6 add write, read, both.
// 0 when the test passes, else -1.
int _access(const char* path, int mode);
