#pragma once

// The few Windows types and calls the client uses, over POSIX.
#include <cstdint>
#include <functional>

using BOOL = int;
using BYTE = unsigned char;
using WORD = unsigned short;
using DWORD = uint32_t;
using UINT = unsigned int;
using LONG = int32_t;
using WCHAR = wchar_t;
using LPWSTR = wchar_t*;
using HANDLE = void*;
using HINSTANCE = void*;
using HWND = void*;
using __time64_t = int64_t;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#define WINAPI
#define APIENTRY

// Seconds of the calendar clock.
__time64_t _time64(__time64_t* destTime);

namespace win32 {
// Replaces the clock behind _time64; an empty function restores the calendar clock.
void setTime64Source(std::function<int64_t()> source);
} // namespace win32

int APIENTRY wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine,
                      int nCmdShow);
