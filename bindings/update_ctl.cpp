/*
 * Exposes httpDownloader to Lua: setters and getters, download requests with Lua callbacks, and
 * creation and destruction. Downloaders made by new are handed to the Lua collector. Before each
 * one is made, a full collection is forced once the live count has doubled since the last
 * collection. Lua functions given as completion or progress callbacks are held as handler ids
 * inside LuaCompletion or LuaProgress, whose copies share one SharedLuaHandler, so the id is
 * released once: by the completion after it has run, or on the main thread when the last copy is
 * destroyed. Progress reports are forwarded to the main thread before Lua sees them, while the
 * completion calls Lua on whichever thread invokes it.
 */
#include "lua_update_ctl.h"

#include "CCDirector.h"
#include "CCLuaEngine.h"
#include "CCScheduler.h"
#include "LuaBindingSupport.h"
#include "httpDownloader.h"

#include <algorithm>
#include <memory>
#include <string>

using namespace luabinding;

namespace {

// Descriptor shared by every binding here and by the registration; its luaName is the type that
// new, Inst and Destroy push or expect.
const BoundClass kDownloader = clientClass("update_ctl", "httpDownloader");

// A Lua handler id shared by the copies of one callback. Released on the main thread once its
// last copy goes, unless a call took it over.
class SharedLuaHandler {
public:
    explicit SharedLuaHandler(int id) : _id(id) {}
    ~SharedLuaHandler() {
        // A zero id means take already handed it over, or no function was given, so there is
        // nothing to remove.
        if (_id == 0)
            return;
        // The id is copied out because this object is gone by the time the queued function runs on
        // the main thread.
        const int id = _id;
        cocos2d::Director::getInstance()->getScheduler()->performFunctionInCocosThread(
            [id] { cocos2d::LuaEngine::getInstance()->removeScriptHandler(id); });
    }
    // Copying is forbidden so one id cannot be removed twice; copies of a callback share the
    // holder through shared_ptr instead.
    SharedLuaHandler(const SharedLuaHandler&) = delete;
    SharedLuaHandler& operator=(const SharedLuaHandler&) = delete;

    int id() const { return _id; }
    // The id, which the caller now releases; 0 once taken.
    int take() {
        const int id = _id;
        // Zeroing the id makes the destructor skip the removal, since the caller now owns it.
        _id = 0;
        return id;
    }

private:
    int _id;
};

// A request's completion: calls the Lua function once with the outcome, then releases it.
class LuaCompletion {
public:
    // Each completion gets a fresh holder; the copies made when the callback is stored or passed
    // on all share it.
    explicit LuaCompletion(int id) : _handler(std::make_shared<SharedLuaHandler>(id)) {}

    void operator()(bool succeeded) const {
        // take makes the call one-shot: a second call, on this or any copy, finds 0 and returns
        // without touching Lua.
        const int id = _handler->take();
        if (id == 0)
            return;
        // Lua is called on the calling thread here; nothing hands the work to the main thread as
        // LuaProgress does.
        cocos2d::LuaEngine* engine = cocos2d::LuaEngine::getInstance();
        cocos2d::LuaStack* stack = engine->getLuaStack();
        stack->pushBoolean(succeeded);
        // The function receives one argument, the boolean pushed just above.
        stack->executeFunctionByHandler(id, 1);
        stack->clean();
        // Removed directly here, because take left the shared holder with 0 and its destructor
        // will do nothing.
        engine->removeScriptHandler(id);
    }

private:
    std::shared_ptr<SharedLuaHandler> _handler;
};

// The progress hook: called on the transfer thread, it hands the values to the main thread,
// where the Lua function sees them.
class LuaProgress {
public:
    // As with the completion, one holder is shared by every copy of the hook.
    explicit LuaProgress(int id) : _handler(std::make_shared<SharedLuaHandler>(id)) {}

    void operator()(int64_t bytesReceived, int64_t totalReceived, int64_t totalExpected) const {
        // id rather than take, so the handler stays registered for every later report and is only
        // removed when the last copy of the hook is destroyed.
        const int id = _handler->id();
        // The values are captured by copy, since the transfer thread's frame is gone by the time
        // the main thread runs the function.
        cocos2d::Director::getInstance()->getScheduler()->performFunctionInCocosThread(
            [id, bytesReceived, totalReceived, totalExpected] {
                cocos2d::LuaStack* stack = cocos2d::LuaEngine::getInstance()->getLuaStack();
                lua_State* L = stack->getLuaState();
                // The three 64-bit counts become Lua numbers and are passed as the function's
                // three arguments in this order.
                tolua_pushnumber(L, static_cast<lua_Number>(bytesReceived));
                tolua_pushnumber(L, static_cast<lua_Number>(totalReceived));
                tolua_pushnumber(L, static_cast<lua_Number>(totalExpected));
                stack->executeFunctionByHandler(id, 3);
                stack->clean();
            });
    }

private:
    std::shared_ptr<SharedLuaHandler> _handler;
};

// The Lua function at index as a completion; empty when the value is not a function.
httpDownloader::Completion completionAt(lua_State* L, int index) {
    // toluafix_ref_function yields 0 for a value that is not a function, nil included, and that
    // becomes an empty completion rather than a handler.
    const int id = toluafix_ref_function(L, index, 0);
    return id != 0 ? httpDownloader::Completion(LuaCompletion(id)) : httpDownloader::Completion();
}

// A string argument up to its first NUL; empty when the value does not convert.
std::string textAt(lua_State* L, int index) {
    std::string text;
    // The conversion result is ignored, so a value that is not a string gives the empty string
    // instead of an error.
    luaval_to_std_string(L, index, &text);
    // c_str cuts at the first NUL, so the four-byte Lua string a, b, NUL, c reaches C++ as the two
    // characters ab.
    return text.c_str();
}

// Shared by the string setters. Unlike textAt, a failed conversion is reported as invalid
// arguments, and the value still reaches the setter cut at its first NUL.
Reply setText(Call& call, void (httpDownloader::*setter)(const std::string&)) {
    if (call.count() != 1)
        return call.wrongCount(1);
    std::string text;
    if (!luaval_to_std_string(call.state(), 2, &text))
        return call.invalidArguments();
    (call.object<httpDownloader>()->*setter)(text.c_str());
    return call.returnSelf();
}

// Shared by the integer setters: exactly one argument, which must convert to a 32-bit int.
Reply setInteger(Call& call, void (httpDownloader::*setter)(int32_t)) {
    if (call.count() != 1)
        return call.wrongCount(1);
    int value = 0;
    if (!luaval_to_int32(call.state(), 2, &value))
        return call.invalidArguments();
    (call.object<httpDownloader>()->*setter)(value);
    return call.returnSelf();
}

// The getters take no arguments and return the member's value as a Lua number or boolean.
Reply getNumber(Call& call, int32_t (httpDownloader::*getter)() const) {
    if (call.count() != 0)
        return call.wrongCount(0);
    return call.returnNumber((call.object<httpDownloader>()->*getter)());
}

Reply getBoolean(Call& call, bool (httpDownloader::*getter)() const) {
    if (call.count() != 0)
        return call.wrongCount(0);
    return call.returnBoolean((call.object<httpDownloader>()->*getter)());
}

// A downloader holds sockets, and once it has transferred a thread, that the collector does not
// see: before one more is made, the dropped ones are collected whenever the live ones have
// doubled since the last collection.
void collectDroppedDownloaders(lua_State* L) {
    constexpr int kFirstCollection = 8;
    // One threshold for the whole process, kept between calls and only raised or reset here.
    static int collectAt = kFirstCollection;
    if (httpDownloader::LiveCount() < collectAt)
        return;
    // LiveCount is read again after the collection, so the next threshold rests on the downloaders
    // still alive then.
    lua_gc(L, LUA_GCCOLLECT, 0);
    // With the first threshold of 8: if 5 survive, the next is max(8, 10) = 10; if 3 survive, it
    // stays at max(8, 6) = 8.
    collectAt = std::max(kFirstCollection, 2 * httpDownloader::LiveCount());
}

int lua_mmorpg_update_ctl_httpDownloader_constructor(lua_State* L) {
    return bind(L, kDownloader, __func__, [L](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // The check runs before the new downloader exists, so it never counts toward the
        // threshold.
        collectDroppedDownloaders(L);
        // The downloader is pushed tied to the collect hook given at registration; returnValues(1)
        // hands that pushed value back to Lua.
        pushCollected(L, new httpDownloader(), kDownloader.luaName());
        return call.returnValues(1);
    });
}

int lua_mmorpg_update_ctl_httpDownloader_SetDownloadDir(lua_State* L) {
    return bind(L, kDownloader, __func__,
                [](Call& call) { return setText(call, &httpDownloader::SetDownloadDir); });
}

int lua_mmorpg_update_ctl_httpDownloader_GetLastCurlCode(lua_State* L) {
    return bind(L, kDownloader, __func__,
                [](Call& call) { return getNumber(call, &httpDownloader::GetLastCurlCode); });
}

int lua_mmorpg_update_ctl_httpDownloader_EnableDownload(lua_State* L) {
    return bind(L, kDownloader, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        bool enabled = false;
        // A value that does not convert to a boolean is reported as invalid arguments instead of
        // being read as false.
        if (!luaval_to_boolean(L, 2, &enabled))
            return call.invalidArguments();
        call.object<httpDownloader>()->EnableDownload(enabled);
        return call.returnSelf();
    });
}

int lua_mmorpg_update_ctl_httpDownloader_GetLastHttpCode(lua_State* L) {
    return bind(L, kDownloader, __func__,
                [](Call& call) { return getNumber(call, &httpDownloader::GetLastHttpCode); });
}

int lua_mmorpg_update_ctl_httpDownloader_IsEnableDownaload(lua_State* L) {
    return bind(L, kDownloader, __func__,
                [](Call& call) { return getBoolean(call, &httpDownloader::IsEnableDownaload); });
}

int lua_mmorpg_update_ctl_httpDownloader_SetDownloadProgress(lua_State* L) {
    return bind(L, kDownloader, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        // A value that is not a function, nil included, yields id 0, and an empty hook is set in
        // place of a Lua one.
        const int id = toluafix_ref_function(L, 2, 0);
        call.object<httpDownloader>()->SetDownloadProgress(
            id != 0 ? httpDownloader::ProgressHook(LuaProgress(id))
                    : httpDownloader::ProgressHook());
        return call.returnSelf();
    });
}

int lua_mmorpg_update_ctl_httpDownloader_CleanupAllDownload(lua_State* L) {
    return bind(L, kDownloader, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        call.object<httpDownloader>()->CleanupAllDownload();
        return call.returnSelf();
    });
}

int lua_mmorpg_update_ctl_httpDownloader_SetDownloadURL(lua_State* L) {
    return bind(L, kDownloader, __func__,
                [](Call& call) { return setText(call, &httpDownloader::SetDownloadURL); });
}

int lua_mmorpg_update_ctl_httpDownloader_SetTimeOut(lua_State* L) {
    return bind(L, kDownloader, __func__,
                [](Call& call) { return setInteger(call, &httpDownloader::SetTimeOut); });
}

// A Lua function called with true may run before this returns, and empties the Lua stack:
// the result is pushed afterwards.
int lua_mmorpg_update_ctl_httpDownloader_AsyncDownloadEx(lua_State* L) {
    return bind(L, kDownloader, __func__, [L](Call& call) {
        const int count = call.count();
        // Two or three arguments are accepted; the error for any other count names 2.
        if (count != 2 && count != 3)
            return call.wrongCount(2);
        unsigned short tag = 0;
        // The tag's conversion result is ignored, so a value that does not convert leaves 0, the
        // same as leaving it out.
        if (count == 3)
            luaval_to_ushort(L, 4, &tag);
        return call.returnNumber(
            call.object<httpDownloader>()->AsyncDownloadEx(textAt(L, 2), completionAt(L, 3), tag));
    });
}

int lua_mmorpg_update_ctl_httpDownloader_AsyncDownloadEasy(lua_State* L) {
    return bind(L, kDownloader, __func__, [L](Call& call) {
        if (call.count() != 4)
            return call.wrongCount(4);
        unsigned short tag = 0;
        // As in AsyncDownloadEx, a tag at index 5 that does not convert stays 0.
        luaval_to_ushort(L, 5, &tag);
        return call.returnNumber(call.object<httpDownloader>()->AsyncDownloadEasy(
            textAt(L, 2), textAt(L, 3), completionAt(L, 4), tag));
    });
}

int lua_mmorpg_update_ctl_httpDownloader_IsLastDownloadOK(lua_State* L) {
    return bind(L, kDownloader, __func__,
                [](Call& call) { return getBoolean(call, &httpDownloader::IsLastDownloadOK); });
}

int lua_mmorpg_update_ctl_httpDownloader_SetSpeedLimit(lua_State* L) {
    return bind(L, kDownloader, __func__,
                [](Call& call) { return setInteger(call, &httpDownloader::SetSpeedLimit); });
}

// Checks no count.
int lua_mmorpg_update_ctl_httpDownloader_reset(lua_State* L) {
    return bind(L, kDownloader, __func__, [](Call& call) {
        call.object<httpDownloader>()->reset();
        return call.returnSelf();
    });
}

int lua_mmorpg_update_ctl_httpDownloader_SetResourceVer(lua_State* L) {
    return bind(L, kDownloader, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        // Read with textAt, so a value that is not a string becomes the empty string rather than
        // an invalid-arguments error.
        call.object<httpDownloader>()->SetResourceVer(textAt(L, 2));
        return call.returnSelf();
    });
}

int lua_mmorpg_update_ctl_httpDownloader_Inst(lua_State* L) {
    return bind(L, kDownloader, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongStaticCount(0);
        // Pushed through returnObject, not through pushCollected as new does.
        return call.returnObject(httpDownloader::Inst(), kDownloader.luaName());
    });
}

int lua_mmorpg_update_ctl_httpDownloader_Destroy(lua_State* L) {
    return bind(L, kDownloader, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongStaticCount(1);
        httpDownloader* downloader = nullptr;
        // The value at 2 must convert as a live object of this class, or invalid arguments are
        // reported. A null result skips the cut-off but is still passed to Destroy.
        if (!luaval_to_live_object(L, 2, kDownloader.luaName(), &downloader))
            return call.invalidArguments();
        // Its handles reach nothing any more, and no collector destroys it again.
        if (downloader != nullptr)
            cutOffFromLua(downloader, kDownloader.luaName());
        // Destroy's boolean result goes back to Lua.
        return call.returnBoolean(httpDownloader::Destroy(downloader));
    });
}

} // namespace

int lua_register_httpDownloader(lua_State* L) {
    // No base class is given. collect<httpDownloader> is passed as the hook for the downloaders
    // pushed by new, and new, Inst and Destroy are the static entries.
    registerClass<httpDownloader>(
        L, kDownloader, "",
        {{"new", lua_mmorpg_update_ctl_httpDownloader_constructor, MethodKind::Static},
         {"SetDownloadDir", lua_mmorpg_update_ctl_httpDownloader_SetDownloadDir},
         {"GetLastCurlCode", lua_mmorpg_update_ctl_httpDownloader_GetLastCurlCode},
         {"EnableDownload", lua_mmorpg_update_ctl_httpDownloader_EnableDownload},
         {"GetLastHttpCode", lua_mmorpg_update_ctl_httpDownloader_GetLastHttpCode},
         {"IsEnableDownaload", lua_mmorpg_update_ctl_httpDownloader_IsEnableDownaload},
         {"SetDownloadProgress", lua_mmorpg_update_ctl_httpDownloader_SetDownloadProgress},
         {"CleanupAllDownload", lua_mmorpg_update_ctl_httpDownloader_CleanupAllDownload},
         {"SetDownloadURL", lua_mmorpg_update_ctl_httpDownloader_SetDownloadURL},
         {"SetTimeOut", lua_mmorpg_update_ctl_httpDownloader_SetTimeOut},
         {"AsyncDownloadEx", lua_mmorpg_update_ctl_httpDownloader_AsyncDownloadEx},
         {"AsyncDownloadEasy", lua_mmorpg_update_ctl_httpDownloader_AsyncDownloadEasy},
         {"IsLastDownloadOK", lua_mmorpg_update_ctl_httpDownloader_IsLastDownloadOK},
         {"SetSpeedLimit", lua_mmorpg_update_ctl_httpDownloader_SetSpeedLimit},
         {"reset", lua_mmorpg_update_ctl_httpDownloader_reset},
         {"SetResourceVer", lua_mmorpg_update_ctl_httpDownloader_SetResourceVer},
         {"Inst", lua_mmorpg_update_ctl_httpDownloader_Inst, MethodKind::Static},
         {"Destroy", lua_mmorpg_update_ctl_httpDownloader_Destroy, MethodKind::Static}},
        collect<httpDownloader>);
    return 1;
}
