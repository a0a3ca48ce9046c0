#pragma once

#include <cstdint>
#include <string>

namespace cocos2d {
class EventListenerCustom;
}

// The launcher hand-shake and the clipboard. The launcher's window handle comes from
// "launcher_env.json" at every start-up; when the game window closes the launcher is told once.
class Win32BridgeCtl {
public:
    static Win32BridgeCtl* Inst();
    // Forgets the launcher's handle of the instance, once made, and unhooks the close notice,
    // for a client that starts after another in the same process. A Lua-state restart keeps
    // both.
    static void ResetInst();

    // Reads the launcher file and, once per client, hooks the close notice up.
    void Init();
    // Sends the close notice when the launcher gave a positive handle.
    void NotifyLauncherClosed();

    // Stores the text up to its first zero byte; failures are silent.
    void copyToClipboard(const std::string& text);
    // "" when the clipboard cannot be read or holds no text.
    std::string getTextFromClipboard();

private:
    Win32BridgeCtl() = default;
    void readLauncherFile();

    std::string hwndText;
    // Retained while hooked up; the director's event dispatcher holds it too.
    cocos2d::EventListenerCustom* closeListener = nullptr;
};

// The record that tells the launcher the game window closed, in the host's byte order
// (little-endian on every target of the client).
struct LauncherCloseNotice {
    static constexpr int kTextUnits = 260;

    int32_t first = 1;
    char16_t text[kTextUnits] = {u'1'};
    int32_t last = 1;
};
static_assert(sizeof(LauncherCloseNotice) == 528, "the launcher reads a 528-byte record");

// The game window's handle for the Windows calls; null without a game view.
void* GameWindowHandle();
