/*
 * Reads the launcher's window handle, as text, from a JSON file, and sends the launcher a fixed
 * close record by WM_COPYDATA when the game window closes; it also copies text to and reads text
 * from the CF_TEXT clipboard. Init reads the file, then registers one retained listener for the
 * window-closed event, and that listener calls NotifyLauncherClosed through Inst. ResetInst clears
 * the handle and unhooks the listener, so the next Init reads the file and hooks up again. The
 * singleton is made on the first call to Inst.
 */
#include "Win32BridgeCtl.h"

#include "cocos2d.h"

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {
// A relative name, so FileUtils looks for it along the engine's search paths.
const char kLauncherFile[] = "launcher_env.json";
const char kHandleMember[] = "hwnd";
constexpr int kListenerPriority = 1;
// Goes in dwData so the receiver can tell this record from other WM_COPYDATA payloads.
constexpr ULONG_PTR kCloseNoticeKind = 1;

Win32BridgeCtl* s_instance = nullptr;

// A handle read the way std::stoi reads it, but text without a leading number or a number
// outside the signed 32-bit range gives false instead of an exception.
bool parseWindowHandle(const std::string& text, int32_t* handle) {
    // strtoll skips leading white space and leaves end at begin when no number follows.
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll sets errno only on overflow, so a stale ERANGE left from earlier would otherwise
    // reject valid text.
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    // For example, "2147483648" parses but exceeds INT32_MAX and gives false, "abc" leaves end at
    // begin, and "12abc" is accepted as 12 because only a leading number is needed.
    if (end == begin || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return false;
    *handle = static_cast<int32_t>(value);
    return true;
}
} // namespace

void* GameWindowHandle() {
    auto* view =
        dynamic_cast<cocos2d::GLViewImpl*>(cocos2d::Director::getInstance()->getOpenGLView());
    // A null view, or a view that is not the desktop GLViewImpl, gives null through dynamic_cast.
    return view != nullptr ? view->getWin32Window() : nullptr;
}

Win32BridgeCtl* Win32BridgeCtl::Inst() {
    if (s_instance == nullptr)
        s_instance = new Win32BridgeCtl();
    return s_instance;
}

void Win32BridgeCtl::ResetInst() {
    if (s_instance == nullptr)
        return;
    s_instance->hwndText.clear();
    // The member is cleared first so a later Init registers a fresh listener, and the reference
    // Init retained is dropped only after the dispatcher has let go.
    if (cocos2d::EventListenerCustom* listener = s_instance->closeListener) {
        s_instance->closeListener = nullptr;
        // Gone already when the director was reset since.
        cocos2d::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        listener->release();
    }
}

void Win32BridgeCtl::Init() {
    readLauncherFile();
    // Without a handle there is no one to notify; an existing listener means Init already ran
    // without ResetInst, and hooking a second one would send the notice twice.
    if (hwndText.empty() || closeListener != nullptr)
        return;
    closeListener = cocos2d::EventListenerCustom::create(
        cocos2d::GLViewImpl::EVENT_WINDOW_CLOSED,
        [](cocos2d::EventCustom*) { Win32BridgeCtl::Inst()->NotifyLauncherClosed(); });
    // create returns an autoreleased listener, so this retain keeps it alive for ResetInst
    // whatever the dispatcher does with its own reference.
    closeListener->retain();
    cocos2d::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(
        closeListener, kListenerPriority);
}

void Win32BridgeCtl::readLauncherFile() {
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    if (!files->isFileExist(kLauncherFile))
        return;
    const cocos2d::Data data = files->getDataFromFileEx(kLauncherFile);
    if (data.isNull())
        return;
    // The encoded stream skips a UTF-8 byte-order mark.
    rapidjson::MemoryStream bytes(reinterpret_cast<const char*>(data.getBytes()),
                                  static_cast<size_t>(data.getSize()));
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> input(bytes);
    // Iterative parsing keeps the machine stack flat however deeply the file nests.
    rapidjson::Document document;
    document.ParseStream<rapidjson::kParseIterativeFlag>(input);
    // Each failure returns without touching hwndText, so a handle read by an earlier Init stays.
    if (document.HasParseError() || !document.IsObject())
        return;
    auto member = document.FindMember(kHandleMember);
    // Only a string value counts, e.g. {"hwnd":"1234"}; a number is ignored. The explicit length
    // keeps the text whole even if it contains a zero byte.
    if (member != document.MemberEnd() && member->value.IsString())
        hwndText.assign(member->value.GetString(), member->value.GetStringLength());
}

void Win32BridgeCtl::NotifyLauncherClosed() {
    int32_t handle = 0;
    // Zero and negatives are refused even when they parse, so "-5" sends nothing.
    if (hwndText.empty() || !parseWindowHandle(hwndText, &handle) || handle <= 0)
        return;
    LauncherCloseNotice notice;
    COPYDATASTRUCT copyData = {kCloseNoticeKind, sizeof notice, &notice};
    // SendMessageW waits until the receiving window procedure returns, which is why the record and
    // copyData can live on this stack frame. The game window goes in wParam as the sender.
    SendMessageW(reinterpret_cast<HWND>(static_cast<intptr_t>(handle)), WM_COPYDATA,
                 reinterpret_cast<WPARAM>(GameWindowHandle()), reinterpret_cast<LPARAM>(&copyData));
}

void Win32BridgeCtl::copyToClipboard(const std::string& text) {
    if (!OpenClipboard(nullptr))
        return;
    // The clipboard is emptied even when the allocation below fails, so a failed copy leaves it
    // empty.
    EmptyClipboard();
    // strlen stops at the first zero byte, which is what cuts the text there; the +1 keeps the
    // terminator.
    const size_t size = std::strlen(text.c_str()) + 1;
    HGLOBAL memory = GlobalAlloc(GMEM_DDESHARE, size);
    if (memory != nullptr) {
        std::memcpy(GlobalLock(memory), text.c_str(), size);
        GlobalUnlock(memory);
        // Placed memory belongs to the clipboard; refused memory is still ours.
        if (SetClipboardData(CF_TEXT, memory) == nullptr)
            GlobalFree(memory);
    }
    CloseClipboard();
}

std::string Win32BridgeCtl::getTextFromClipboard() {
    if (!OpenClipboard(nullptr))
        return "";
    HANDLE data = GetClipboardData(CF_TEXT);
    const auto* locked = data != nullptr ? static_cast<const char*>(GlobalLock(data)) : nullptr;
    // Both a missing CF_TEXT entry and a failed lock end here with the clipboard closed.
    if (locked == nullptr) {
        CloseClipboard();
        return "";
    }
    // strnlen is bounded by the block's size, so a block with no terminator is not read past its
    // end.
    std::string text(locked, strnlen(locked, GlobalSize(data)));
    GlobalUnlock(data);
    CloseClipboard();
    return text;
}
