#include "failures.h"

#include <SDL.h>

#include <cstring>
#include <map>
#include <string>

namespace {
struct Clipboard {
    bool open = false;
    // Blocks the clipboard owns, by format.
    std::map<UINT, HGLOBAL> formats;
};

Clipboard& clipboard() {
    static Clipboard shared;
    return shared;
}

// With a video device up the desktop's clipboard is SDL's; without one the process keeps its own.
bool videoUp() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

void freeAll() {
    for (const auto& entry : clipboard().formats)
        GlobalFree(entry.second);
    clipboard().formats.clear();
}

// The blocks on the clipboard are freed at exit. Made when the first block is placed, so it runs
// before the global memory that holds the blocks goes, and while the clipboard's record stands.
void freeAllAtExit() {
    static const struct FreeAtExit {
        ~FreeAtExit() { freeAll(); }
    } freeAtExit;
}

void place(UINT format, HGLOBAL data) {
    std::map<UINT, HGLOBAL>& formats = clipboard().formats;
    auto found = formats.find(format);
    if (found != formats.end() && found->second != data)
        GlobalFree(found->second);
    if (data != nullptr) {
        freeAllAtExit();
        formats[format] = data;
    } else if (found != formats.end())
        formats.erase(found);
}

// A block's text up to its first zero byte, never past the block's end.
std::string blockText(HGLOBAL data) {
    const auto* bytes = static_cast<const char*>(GlobalLock(data));
    if (bytes == nullptr)
        return {};
    std::string text(bytes, strnlen(bytes, GlobalSize(data)));
    GlobalUnlock(data);
    return text;
}

// SDL's text in a new block; null when SDL holds none.
HGLOBAL desktopText() {
    char* text = SDL_GetClipboardText();
    HGLOBAL data = nullptr;
    if (text != nullptr && text[0] != '\0') {
        const size_t size = std::strlen(text) + 1;
        data = GlobalAlloc(GMEM_MOVEABLE, size);
        if (data != nullptr) {
            std::memcpy(GlobalLock(data), text, size);
            GlobalUnlock(data);
        }
    }
    SDL_free(text);
    return data;
}
} // namespace

BOOL OpenClipboard(HWND) {
    if (win32::failing(win32::Failure::OpenClipboard) || clipboard().open)
        return FALSE;
    clipboard().open = true;
    return TRUE;
}

BOOL EmptyClipboard() {
    if (!clipboard().open)
        return FALSE;
    freeAll();
    if (videoUp())
        SDL_SetClipboardText("");
    return TRUE;
}

HANDLE SetClipboardData(UINT uFormat, HANDLE hMem) {
    if (!clipboard().open || GlobalSize(hMem) == 0)
        return nullptr;
    if (uFormat == CF_TEXT && videoUp())
        SDL_SetClipboardText(blockText(hMem).c_str());
    place(uFormat, hMem);
    return hMem;
}

HANDLE GetClipboardData(UINT uFormat) {
    if (!clipboard().open)
        return nullptr;
    if (uFormat == CF_TEXT && videoUp())
        place(CF_TEXT, desktopText());
    auto found = clipboard().formats.find(uFormat);
    return found != clipboard().formats.end() ? found->second : nullptr;
}

BOOL CloseClipboard() {
    if (!clipboard().open)
        return FALSE;
    clipboard().open = false;
    return TRUE;
}
