#pragma once

// Waiting on the few waitable objects the shim layer offers (socket event objects).
#include <windows.h>

#ifndef INFINITE
#define INFINITE 0xFFFFFFFFu
#endif
#ifndef WAIT_OBJECT_0
#define WAIT_OBJECT_0 0x00000000u
#endif
#ifndef WAIT_TIMEOUT
#define WAIT_TIMEOUT 0x00000102u
#endif
#ifndef WAIT_FAILED
#define WAIT_FAILED 0xFFFFFFFFu
#endif

// WAIT_OBJECT_0 when the object is signalled within the time, WAIT_TIMEOUT when not,
// WAIT_FAILED for a handle the layer does not know.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
