#pragma once

// The C run-time's folder creation: 0 when made, else -1 (it exists, or a parent is missing).
int _mkdir(const char* dirname);
