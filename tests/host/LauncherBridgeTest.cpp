/*
 * Checks the native services the client offers its scripts: the close notice sent to a launcher
 * window named in launcher_env.json, the clipboard bridge, the inert native bridge, and the
 * argument errors of their Lua bindings. Launcher windows are fake handles registered through
 * win32::registerWindow, and each one records the WM_COPYDATA messages it receives. The launcher
 * file must be written before launch, or before a restart, for its handle to be used. Closing the
 * game window triggers the notice, and win32::setFailure makes a named Win32 call fail for the
 * clipboard tests.
 */
#include "BuildSettings.h"
#include "HostHarness.h"
#include "cocos2d.h"
#include "xxtea.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using testsupport::HostHarness;

namespace {

// Handles are kept as 64-bit integers in the tests; converting through intptr_t gives the
// integer-to-pointer cast a type of pointer width.
HWND windowOf(int64_t handle) {
    return reinterpret_cast<HWND>(static_cast<intptr_t>(handle));
}

// Launcher windows of this process: what WM_COPYDATA brought them.
class LauncherWindows {
public:
    // One received message, with its payload copied out of the COPYDATASTRUCT.
    struct Message {
        UINT kind;
        WPARAM sender;
        ULONG_PTR dataKind;
        std::vector<unsigned char> data;
    };

    // Registers a callback for every handle. The callback captures this, so the object must
    // outlive any message sent while it is registered; the destructor unregisters each handle.
    explicit LauncherWindows(std::vector<int64_t> handles) : _handles(std::move(handles)) {
        for (int64_t handle : _handles) {
            win32::registerWindow(
                windowOf(handle), [this, handle](HWND, UINT kind, WPARAM sender, LPARAM data) {
                    // For WM_COPYDATA the LPARAM points at a COPYDATASTRUCT. Its bytes are copied
                    // into the Message because the sender's buffer is lent only for the duration
                    // of the call.
                    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(data);
                    const auto* bytes = static_cast<const unsigned char*>(copy->lpData);
                    _received[handle].push_back(
                        {kind, sender, copy->dwData, {bytes, bytes + copy->cbData}});
                    // Returning 1 reports the message as handled.
                    return LRESULT{1};
                });
        }
    }
    ~LauncherWindows() {
        for (int64_t handle : _handles)
            win32::unregisterWindow(windowOf(handle));
    }

    // This is non-const because operator[] creates an empty list for a handle that never received
    // anything, which then reads as size 0.
    const std::vector<Message>& received(int64_t handle) { return _received[handle]; }
    size_t total() const {
        size_t count = 0;
        for (const auto& entry : _received)
            count += entry.second.size();
        return count;
    }

private:
    std::vector<int64_t> _handles;
    std::map<int64_t, std::vector<Message>> _received;
};

cocos2d::GLViewImpl* gameView() {
    return static_cast<cocos2d::GLViewImpl*>(cocos2d::Director::getInstance()->getOpenGLView());
}

void closeGameWindow() {
    gameView()->requestClose();
}

// Asks the running state to replace itself, then steps one frame so the old state is closed at the
// end of that frame.
void restart(HostHarness& host) {
    auto result = host.runLua("LuaBridgeCtl:Inst():CreateNewState()");
    ASSERT_TRUE(result.ok) << result.error;
    host.stepFrame();
}

// int32 1, "1" and 259 zero UTF-16 units, int32 1; little-endian.
std::vector<unsigned char> expectedCloseRecord() {
    // An int32 (4 bytes), 260 UTF-16 units (520 bytes) and another int32 (4 bytes) add up to 528.
    // The '1' is the low byte of the first unit at offset 4, and the trailing int32 starts at
    // offset 524.
    std::vector<unsigned char> record(528, 0);
    record[0] = 1;
    record[4] = '1';
    record[524] = 1;
    return record;
}

} // namespace

TEST(LauncherBridge, NotifiesTheLauncherOnceWithTheCloseRecordAfterRestarts) {
    HostHarness host;
    host.writeLauncherFile("launcher_env.json", R"({"hwnd": "4242", "other": 1})");
    // Registered before launch, so the window exists by the time the launcher file is read.
    LauncherWindows launcher({4242});
    host.launch();
    // Two restarts happen before the close, yet the record must arrive once, not once per state.
    restart(host);
    restart(host);

    closeGameWindow();
    host.stepFrame();

    ASSERT_EQ(launcher.received(4242).size(), 1u);
    const auto& message = launcher.received(4242)[0];
    EXPECT_EQ(message.kind, static_cast<UINT>(WM_COPYDATA));
    // The sender is the game's own window handle, and it must not be null.
    EXPECT_EQ(message.sender, reinterpret_cast<WPARAM>(gameView()->getWin32Window()));
    EXPECT_NE(message.sender, WPARAM{0});
    EXPECT_EQ(message.dataKind, ULONG_PTR{1});
    EXPECT_EQ(message.data, expectedCloseRecord());
}

TEST(LauncherBridge, RestartsChangeTheNotifiedWindowOnlyWithAUsableHandle) {
    HostHarness host;
    LauncherWindows launcher({4242, 77});
    host.writeLauncherFile("launcher_env.json", R"({"hwnd": "4242"})");
    host.launch();
    // Rewritten after launch, so only the following restart reads the new content.
    host.writeLauncherFile("launcher_env.json", R"({"hwnd": "77"})");
    restart(host);
    // A JSON number is not a usable handle, so this restart keeps 77 instead of forgetting it or
    // going back to 4242.
    host.writeLauncherFile("launcher_env.json", R"({"hwnd": 4242})");
    restart(host);

    // No frame is stepped here, so the notice is sent during requestClose itself.
    closeGameWindow();

    EXPECT_EQ(launcher.received(4242).size(), 0u);
    EXPECT_EQ(launcher.received(77).size(), 1u);
}

TEST(LauncherBridge, ReadsTheLauncherFileWithTheFileLayersKeysInPlace) {
    HostHarness host;
    const std::string json = R"({"hwnd": "4242"})";
    // Sealed with the client key and prefixed with its sign. The notice arriving shows that this
    // key pair is set before the launcher file is read.
    const std::vector<unsigned char> sealed = cocos2d::xxtea::encrypt(
        reinterpret_cast<const unsigned char*>(json.data()), json.size(), CLIENT_XXTEA_KEY);
    host.writeLauncherFile("launcher_env.json",
                           CLIENT_XXTEA_SIGN + std::string(sealed.begin(), sealed.end()));
    LauncherWindows launcher({4242});
    host.launch();
    closeGameWindow();
    EXPECT_EQ(launcher.received(4242).size(), 1u);
}

TEST(LauncherBridge, MainScriptSeesTheHostServices) {
    HostHarness host;
    // Records the type of each service global while main.lua runs, which shows they exist before
    // the main script and not only after it.
    host.writeLauncherFile("scripts/main.lua", R"(
        seen = { type(UserData), type(gameEnviroment), type(NativeBridgeCtl),
                 type(Win32BridgeCtl), type(Encode6BitBuf), type(Decode6BitBuf),
                 type(urlencode), type(get_str_MD5), type(disableIME) })");
    host.launch();
    auto result = host.runLua("return unpack(seen)");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.values,
              (std::vector<std::string>{"table", "table", "table", "table", "function", "function",
                                        "function", "function", "function"}));
}

TEST(LauncherBridge, WithoutLauncherFileNothingIsSent) {
    HostHarness host;
    LauncherWindows launcher({4242});
    // With no launcher file at all, closing must not reach any window.
    host.launch();
    closeGameWindow();
    EXPECT_EQ(launcher.total(), 0u);
}

struct LauncherFileCase {
    const char* name;
    std::string content;
    int64_t notified; // 0: no window is told
};

// Lets gtest print a case by its name instead of its contents, which matters for the
// million-bracket strings.
void PrintTo(const LauncherFileCase& value, std::ostream* out) {
    *out << value.name;
}

class LauncherFile : public testing::TestWithParam<LauncherFileCase> {};

// Windows stand at every handle a case could wrongly reach, 0 among them.
TEST_P(LauncherFile, NotifiesOnlyAPositiveDecimalHandleString) {
    HostHarness host;
    host.writeLauncherFile("launcher_env.json", GetParam().content);
    // Windows at 0, -5 and -2147483648 catch a handle read wrongly: a rejected string turning into
    // 0, a negative string kept, or 2147483648 wrapping around to -2147483648.
    LauncherWindows launcher({4242, 77, 2147483647, 0, -5, -2147483648LL});
    host.launch();

    closeGameWindow();

    if (GetParam().notified == 0) {
        EXPECT_EQ(launcher.total(), 0u);
    } else {
        // Exactly one message must arrive, and only at the expected window.
        EXPECT_EQ(launcher.received(GetParam().notified).size(), 1u);
        EXPECT_EQ(launcher.total(), 1u);
    }
}

// Only a string counts. " 77x" and "+77" read as 77 from their leading digits, while a JSON
// number, an empty, negative, zero or non-numeric string, or one above 2147483647 sends nothing. A
// million unclosed brackets must fail without a notice, yet the same depth closed beside hwnd
// still lets 4242 through.
INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherFile,
    testing::Values(LauncherFileCase{"String", R"({"hwnd":"4242"})", 4242},
                    LauncherFileCase{"ByteOrderMark", "\xEF\xBB\xBF{\"hwnd\":\"4242\"}", 4242},
                    LauncherFileCase{"LeadingSpaceAndTrailingText", R"({"hwnd":" 77x"})", 77},
                    LauncherFileCase{"PlusSign", R"({"hwnd":"+77"})", 77},
                    LauncherFileCase{"LargestHandle", R"({"hwnd":"2147483647"})", 2147483647},
                    LauncherFileCase{"Number", R"({"hwnd":4242})", 0},
                    LauncherFileCase{"Empty", R"({"hwnd":""})", 0},
                    LauncherFileCase{"Negative", R"({"hwnd":"-5"})", 0},
                    LauncherFileCase{"Zero", R"({"hwnd":"0"})", 0},
                    LauncherFileCase{"NoNumber", R"({"hwnd":"abc"})", 0},
                    LauncherFileCase{"BeyondInt32", R"({"hwnd":"2147483648"})", 0},
                    LauncherFileCase{"FarBeyondInt32", R"({"hwnd":"99999999999999999999999"})", 0},
                    LauncherFileCase{"NotJson", "hwnd=4242", 0},
                    LauncherFileCase{"NotAnObject", R"(["4242"])", 0},
                    LauncherFileCase{"EmptyFile", "", 0},
                    LauncherFileCase{"UnclosedNesting", R"({"hwnd":)" + std::string(1000000, '['),
                                     0},
                    LauncherFileCase{"DeepNestingBesideTheHandle",
                                     R"({"hwnd":"4242","deep":)" + std::string(1000000, '[') +
                                         std::string(1000000, ']') + "}",
                                     4242}),
    [](const testing::TestParamInfo<LauncherFileCase>& info) { return info.param.name; });

TEST(Clipboard, CopiesTextUpToItsFirstZeroByteAndReadsItBack) {
    HostHarness host;
    host.launch();
    // copyToClipboard returns the bridge itself. The copied text stops at the zero byte in
    // "ab\0cd", and the number 42 is read back as "42".
    auto result = host.runLua(R"(
        local bridge = Win32BridgeCtl:Inst()
        local same = bridge:copyToClipboard("ab\0cd") == bridge
        local first = bridge:getTextFromClipboard()
        bridge:copyToClipboard(42)
        return same, first, bridge:getTextFromClipboard())");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.values, (std::vector<std::string>{"true", "ab", "42"}));
}

TEST(Clipboard, ReadsEmptyTextFromAnEmptyClipboardOrOneWithoutText) {
    HostHarness host;
    host.launch();
    // The clipboard is the desktop's, not the client's: earlier tests left text there.
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The test empties the clipboard itself so that no earlier text can be read.
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(host.runLua("return Win32BridgeCtl:Inst():getTextFromClipboard()").values,
              std::vector<std::string>{""});

    // Only another format on the clipboard.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Four bytes in some other format. Once SetClipboardData succeeds the clipboard owns the
    // block, so it is not freed here.
    HGLOBAL other = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_NE(SetClipboardData(13, other), nullptr);
    CloseClipboard();
    EXPECT_EQ(host.runLua("return Win32BridgeCtl:Inst():getTextFromClipboard()").values,
              std::vector<std::string>{""});
}

TEST(Clipboard, FailuresAreSilentAndLeaveTheClipboardClosed) {
    HostHarness host;
    host.launch();
    ASSERT_TRUE(host.runLua("Win32BridgeCtl:Inst():copyToClipboard('kept')").ok);

    win32::setFailure(win32::Failure::OpenClipboard, true);
    // While OpenClipboard fails, the copy still returns the bridge and the read gives "", with no
    // Lua error.
    auto closed = host.runLua(R"(
        local bridge = Win32BridgeCtl:Inst()
        return bridge:copyToClipboard("lost") == bridge, bridge:getTextFromClipboard())");
    win32::setFailure(win32::Failure::OpenClipboard, false);
    EXPECT_EQ(closed.values, (std::vector<std::string>{"true", ""}));
    // 'kept' surviving shows that the failed copy left the clipboard untouched.
    EXPECT_EQ(host.runLua("return Win32BridgeCtl:Inst():getTextFromClipboard()").values,
              std::vector<std::string>{"kept"});

    // Emptied, nothing placed, and closed again: the next call can open it.
    win32::setFailure(win32::Failure::GlobalAlloc, true);
    // The copy does not raise even though the allocation fails.
    EXPECT_TRUE(host.runLua("Win32BridgeCtl:Inst():copyToClipboard('lost')").ok);
    win32::setFailure(win32::Failure::GlobalAlloc, false);
    EXPECT_EQ(host.runLua("return Win32BridgeCtl:Inst():getTextFromClipboard()").values,
              std::vector<std::string>{""});
    // This succeeds only if the failed copy closed the clipboard again.
    EXPECT_TRUE(OpenClipboard(nullptr));
    CloseClipboard();
}

TEST(NativeBridge, AcceptsEveryCallAndRunsNothing) {
    HostHarness host;
    host.launch();
    // Every method returns the same bridge, whether the selector's target is nil or a node.
    auto result = host.runLua(R"(
        local bridge = NativeBridgeCtl:Inst()
        called = false
        local handler = function() called = true end
        return bridge:removeSelectorsInGroup("g") == bridge,
               bridge:sendMessage2Native("a", 1) == bridge,
               bridge:addNativeSelector("g", "n", handler, nil) == bridge,
               bridge:addNativeSelector("g", "n", handler, cc.Node:create()) == bridge,
               bridge:printSelectorList() == bridge,
               rawequal(bridge, NativeBridgeCtl:Inst()))");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.values, std::vector<std::string>(6, "true"));
    // The frame step gives any queued call a chance to run; called staying false shows the handler
    // was never invoked.
    host.stepFrame();
    EXPECT_EQ(host.runLua("return called").values, std::vector<std::string>{"false"});
}

TEST(BridgeBindings, RaiseTheWrongCountAndConversionErrors) {
    HostHarness host;
    host.launch();
    // Messages must match exactly, spaces and newlines included. Some put the space before the
    // newline, Inst puts it after, and getTextFromClipboard's begins with one. Calling Inst with
    // '.' passes no self, so the count reads -1. A table where a string or node is expected gives
    // the conversion error that names the binding function.
    const std::pair<const char*, const char*> cases[] = {
        {"Win32BridgeCtl:Inst():copyToClipboard()",
         "Win32BridgeCtl:copyToClipboard has wrong number of arguments: 0, was expecting 1 \n"},
        {"Win32BridgeCtl:Inst():getTextFromClipboard(1)",
         " Win32BridgeCtl:getTextFromClipboard has wrong number of arguments: 1, was expecting "
         "0 \n"},
        {"Win32BridgeCtl.Inst()",
         "Win32BridgeCtl:Inst has wrong number of arguments: -1, was expecting 0\n "},
        {"Win32BridgeCtl:Inst():copyToClipboard({})",
         "invalid arguments in function "
         "'lua_mmorpg_win32_bridge_ctl_Win32BridgeCtl_copyToClipboard'"},
        {"NativeBridgeCtl:Inst():removeSelectorsInGroup()",
         "NativeBridgeCtl:removeSelectorsInGroup has wrong number of arguments: 0, was "
         "expecting 1 \n"},
        {"NativeBridgeCtl:Inst():sendMessage2Native('a')",
         "NativeBridgeCtl:sendMessage2Native has wrong number of arguments: 1, was expecting "
         "2 \n"},
        {"NativeBridgeCtl:Inst():addNativeSelector('g', 'n', print)",
         "NativeBridgeCtl:addNativeSelector has wrong number of arguments: 3, was expecting "
         "4 \n"},
        {"NativeBridgeCtl:Inst():printSelectorList(1)",
         "NativeBridgeCtl:printSelectorList has wrong number of arguments: 1, was expecting "
         "0 \n"},
        {"NativeBridgeCtl:Inst(1)",
         "NativeBridgeCtl:Inst has wrong number of arguments: 1, was expecting 0\n "},
        {"NativeBridgeCtl:Inst():removeSelectorsInGroup({})",
         "invalid arguments in function "
         "'lua_mmorpg_native_bridge_ctl_NativeBridgeCtl_removeSelectorsInGroup'"},
        {"NativeBridgeCtl:Inst():sendMessage2Native('a', {})",
         "invalid arguments in function "
         "'lua_mmorpg_native_bridge_ctl_NativeBridgeCtl_sendMessage2Native'"},
        {"NativeBridgeCtl:Inst():addNativeSelector('g', 'n', print, {})",
         "invalid arguments in function "
         "'lua_mmorpg_native_bridge_ctl_NativeBridgeCtl_addNativeSelector'"},
    };
    // Errors carry the position of the calling chunk.
    for (const auto& [chunk, message] : cases)
        EXPECT_EQ(host.runLua(chunk).error, std::string("test:1: ") + message) << chunk;
}
