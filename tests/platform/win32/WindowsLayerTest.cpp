/*
 * Exercises the Win32 layer the game runs on: messages to registered windows, a clipboard that
 * must be opened before use, movable global memory, per-window input contexts, and, with SDL video
 * up, the links from that clipboard and those contexts to the desktop clipboard and SDL text
 * input. Window handles are plain integers turned into HWNDs, and no real window exists.
 */
#include "HostHarness.h"
#include "Win32BridgeCtl.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// SDL's video subsystem on its window-less driver, as when the game window is up.
class VideoDevice {
public:
    // The driver is chosen through the environment before the subsystem starts; up records whether
    // SDL_InitSubSystem succeeded, and only then does the destructor shut it down.
    VideoDevice() {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    ~VideoDevice() {
        if (up)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool up = false;
};

HWND windowOf(intptr_t handle) {
    return reinterpret_cast<HWND>(handle);
}

} // namespace

TEST(WindowsLayer, SendMessageReachesOnlyRegisteredWindows) {
    UINT seenKind = 0;
    WPARAM seenSender = 0;
    win32::registerWindow(windowOf(10), [&](HWND, UINT kind, WPARAM sender, LPARAM) {
        seenKind = kind;
        seenSender = sender;
        return LRESULT{7};
    });
    // The handler's return value, 7, comes back from SendMessageW; window 11 has no handler and
    // gets 0.
    EXPECT_EQ(SendMessageW(windowOf(10), WM_COPYDATA, 3, 0), 7);
    EXPECT_EQ(seenKind, static_cast<UINT>(WM_COPYDATA));
    EXPECT_EQ(seenSender, WPARAM{3});
    EXPECT_EQ(SendMessageW(windowOf(11), WM_COPYDATA, 3, 0), 0);

    win32::unregisterWindow(windowOf(10));
    EXPECT_EQ(SendMessageW(windowOf(10), WM_COPYDATA, 3, 0), 0);
}

TEST(WindowsLayer, ClipboardNeedsToBeOpenAndOwnsWhatIsPlaced) {
    HGLOBAL text = GlobalAlloc(GMEM_DDESHARE, 3);
    std::memcpy(GlobalLock(text), "hi", 3);
    GlobalUnlock(text);
    EXPECT_EQ(SetClipboardData(CF_TEXT, text), nullptr);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());

    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr));
    EXPECT_EQ(SetClipboardData(CF_TEXT, text), text);
    EXPECT_EQ(GetClipboardData(CF_TEXT), text);
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    // Emptying freed the placed block: its handle leads nowhere now.
    EXPECT_EQ(GlobalLock(text), nullptr);
    EXPECT_TRUE(CloseClipboard());
}

TEST(WindowsLayer, GlobalMemoryLocksAndFrees) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 16u);
    ASSERT_NE(GlobalLock(block), nullptr);
    // GlobalUnlock answers FALSE once the lock count drops back to zero, and GlobalFree answers
    // null when it frees; afterwards the handle reports size 0.
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(GlobalSize(block), 0u);

    // Only EXPECT checks sit between switching the failure on and off, so the injected failure is
    // always cleared before later tests.
    win32::setFailure(win32::Failure::GlobalAlloc, true);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 16), nullptr);
    win32::setFailure(win32::Failure::GlobalAlloc, false);
}

TEST(WindowsLayer, InputContextsBelongToEachWindow) {
    HWND first = windowOf(20);
    HWND second = windowOf(21);
    HIMC context = ImmGetContext(first);
    ASSERT_NE(context, nullptr);
    EXPECT_NE(ImmGetContext(second), context);
    EXPECT_EQ(ImmGetContext(nullptr), nullptr);

    // ImmAssociateContext hands back the context the window had, so detaching and reattaching
    // restores the same one, while the other window keeps its own.
    EXPECT_EQ(ImmAssociateContext(first, nullptr), context);
    EXPECT_EQ(ImmGetContext(first), nullptr);
    EXPECT_NE(ImmGetContext(second), nullptr);
    EXPECT_EQ(ImmAssociateContext(first, context), nullptr);
    EXPECT_EQ(ImmGetContext(first), context);
    EXPECT_TRUE(ImmReleaseContext(first, context));
}

TEST(WindowsLayer, WithAVideoDeviceTheClipboardIsTheDesktops) {
    VideoDevice video;
    ASSERT_TRUE(video.up) << SDL_GetError();
    Win32BridgeCtl* bridge = Win32BridgeCtl::Inst();

    // The 17-byte string holds a NUL after "to desktop"; the desktop text ends there.
    bridge->copyToClipboard(std::string("to desktop\0hidden", 17));
    char* desktop = SDL_GetClipboardText();
    EXPECT_STREQ(desktop, "to desktop");
    SDL_free(desktop);

    SDL_SetClipboardText("from desktop");
    EXPECT_EQ(bridge->getTextFromClipboard(), "from desktop");
    SDL_SetClipboardText("");
    EXPECT_EQ(bridge->getTextFromClipboard(), "");
}

TEST(WindowsLayer, WithAVideoDeviceAnInputContextDecidesTextInput) {
    VideoDevice video;
    ASSERT_TRUE(video.up) << SDL_GetError();
    HWND window = windowOf(30);
    SDL_StartTextInput();

    // Detaching the window's context turns SDL text input off, and giving it back turns it on
    // again.
    HIMC context = ImmAssociateContext(window, nullptr);
    EXPECT_FALSE(SDL_IsTextInputActive());
    ImmAssociateContext(window, context);
    EXPECT_TRUE(SDL_IsTextInputActive());
}
