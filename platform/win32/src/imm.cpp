#include <windows.h>

#include <SDL.h>

#include <cstdint>
#include <map>

namespace {
// The context associated with each window that has been asked about; a window not listed still
// has its own default context.
std::map<HWND, HIMC>& associations() {
    static std::map<HWND, HIMC> associated;
    return associated;
}

HIMC& association(HWND window) {
    static uintptr_t lastContext = 0;
    auto found = associations().find(window);
    if (found == associations().end())
        found = associations().emplace(window, reinterpret_cast<HIMC>(++lastContext)).first;
    return found->second;
}
} // namespace

HIMC ImmGetContext(HWND hWnd) {
    return hWnd != nullptr ? association(hWnd) : nullptr;
}

HIMC ImmAssociateContext(HWND hWnd, HIMC hIMC) {
    if (hWnd == nullptr)
        return nullptr;
    HIMC& current = association(hWnd);
    HIMC previous = current;
    current = hIMC;
    // SDL composes text for its one game window only while text input runs.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        if (hIMC != nullptr)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }
    return previous;
}

BOOL ImmReleaseContext(HWND hWnd, HIMC hIMC) {
    return hWnd != nullptr && hIMC != nullptr ? TRUE : FALSE;
}
