#include <windows.h>

#include <map>

namespace {
std::map<HWND, win32::WindowProcedure>& windows() {
    static std::map<HWND, win32::WindowProcedure> registered;
    return registered;
}
} // namespace

namespace win32 {
void registerWindow(HWND window, WindowProcedure procedure) {
    windows()[window] = std::move(procedure);
}

void unregisterWindow(HWND window) {
    windows().erase(window);
}
} // namespace win32

LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    auto found = windows().find(hWnd);
    if (found == windows().end())
        return 0;
    // A copy: the window may unregister itself while it handles the message.
    const win32::WindowProcedure procedure = found->second;
    return procedure(hWnd, Msg, wParam, lParam);
}
