#pragma once

// The few Windows types and calls the client uses, over POSIX.
#include <cstddef>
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
using HGLOBAL = void*;
using HIMC = void*;
using LPVOID = void*;
using PVOID = void*;
using SIZE_T = size_t;
using ULONG_PTR = uintptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using __time64_t = int64_t;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#define WINAPI
#define APIENTRY

#define WM_COPYDATA 0x004A
#define CF_TEXT 1
#define GMEM_MOVEABLE 0x0002
#define GMEM_DDESHARE 0x2000

struct COPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    PVOID lpData;
};
using PCOPYDATASTRUCT = COPYDATASTRUCT*;

// Global memory: blocks owned by handles, reached through a lock.
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
LPVOID GlobalLock(HGLOBAL hMem);
BOOL GlobalUnlock(HGLOBAL hMem);
SIZE_T GlobalSize(HGLOBAL hMem);
HGLOBAL GlobalFree(HGLOBAL hMem);

// The clipboard: SDL's when a video device is up, else one held by this process. Data placed
// with SetClipboardData belongs to the clipboard from then on.
BOOL OpenClipboard(HWND hWndNewOwner);
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
HANDLE GetClipboardData(UINT uFormat);
BOOL CloseClipboard();

// Delivered synchronously to a window registered with win32::registerWindow in this process;
// 0 for any other window.
LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// Input-method contexts: every window starts with one; associating none stops SDL's text input.
HIMC ImmGetContext(HWND hWnd);
HIMC ImmAssociateContext(HWND hWnd, HIMC hIMC);
BOOL ImmReleaseContext(HWND hWnd, HIMC hIMC);

// Seconds of the calendar clock.
__time64_t _time64(__time64_t* destTime);

namespace win32 {
// Replaces the clock behind _time64; an empty function restores the calendar clock.
void setTime64Source(std::function<int64_t()> source);

// A window of this process that SendMessageW reaches.
using WindowProcedure = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
void registerWindow(HWND window, WindowProcedure procedure);
void unregisterWindow(HWND window);

// Failures that tests can force until they turn them off again.
enum class Failure { OpenClipboard, GlobalAlloc };
void setFailure(Failure failure, bool on);
} // namespace win32

int APIENTRY wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);
