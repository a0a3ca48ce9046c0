/*
 * Builds a headless test client and its helpers: a temporary folder used as the resource root, a
 * capture of engine log lines, a settable calendar clock, and a Lua runner that turns a chunk's
 * results into strings. HostHarness owns one of each. Its constructor returns the engine's
 * singletons to a fresh state, points file lookups at the folder and installs a window-less view
 * before creating the application. A test then writes scripts, calls launch and steps frames. The
 * clock value and the log buffer are held by shared_ptr, so the callbacks handed to the engine
 * read and write the same values the harness does.
 */
#include "HostHarness.h"

#include "CCLuaEngine.h"
#include "LuaScriptHandlerMgr.h"
#include "LuaStateAdditions.h"
#include "cocos2d.h"
#include "lua_cocos2dx_additions.h"

#include <gtest/gtest.h>
#include <windows.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir() {
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern string becomes the new
    // folder's name.
    std::string pattern = (fs::temp_directory_path() / "clienttest-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    // The trailing slash lets callers append file names directly.
    _path = pattern + "/";
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ignored;
    fs::remove_all(_path, ignored);
}

std::string TempDir::write(const std::string& relative, const std::string& content) const {
    const fs::path file = fs::path(_path) / relative;
    fs::create_directories(file.parent_path());
    // Binary mode writes the content byte for byte with no newline translation; the returned
    // string is the full path.
    std::ofstream out(file, std::ios::binary);
    out << content;
    return file.string();
}

std::string TempDir::read(const std::string& relative) const {
    std::ifstream in(fs::path(_path) / relative, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool TempDir::exists(const std::string& relative) const {
    return fs::exists(fs::path(_path) / relative);
}

void TempDir::remove(const std::string& relative) const {
    fs::remove(fs::path(_path) / relative);
}

// The lines and their lock live in one heap block that the sink lambda also owns, so appends and
// reads use the same mutex.
struct LogCapture::Shared {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

LogCapture::LogCapture() : _shared(std::make_shared<Shared>()) {
    std::shared_ptr<Shared> shared = _shared;
    // The lambda captures its own shared_ptr copy, not this, so it never refers to the LogCapture
    // object itself.
    cocos2d::setLogSink([shared](const std::string& line) {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->lines.push_back(line);
    });
}

LogCapture::~LogCapture() {
    // Clearing the sink ends capture; lines logged after this are not kept.
    cocos2d::setLogSink(nullptr);
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(_shared->mutex);
    // Returns a copy taken under the lock, so contains scans a snapshot without holding the mutex.
    return _shared->lines;
}

bool LogCapture::contains(const std::string& text) const {
    for (const std::string& line : lines()) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(_shared->mutex);
    _shared->lines.clear();
}

// The clock starts at 1000000 seconds; the time source returns whatever setClock and advanceClock
// last stored in the shared value.
HostHarness::HostHarness() : _clock(std::make_shared<int64_t>(1000000)) {
    std::shared_ptr<int64_t> clock = _clock;
    win32::setTime64Source([clock] { return *clock; });

    // Back to a fresh engine: no scene, view, listeners, paths or handlers of earlier tests.
    cocos2d::Director* director = cocos2d::Director::getInstance();
    // FileUtils is recreated and rooted at the temp folder before anything looks up files, the Lua
    // additions are installed before the stack is reset, and the headless view exists before
    // AppDelegate is created.
    director->reset();
    cocos2d::FileUtils::destroyInstance();
    cocos2d::FileUtils::getInstance()->setDefaultResourceRootPath(_root.path());
    cocos2d::ScriptHandlerMgr::destroyInstance();
    InstallLuaStateAdditions();
    install_cocos2dx_lua_additions();
    cocos2d::LuaEngine::getInstance()->resetLuaStack();
    cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();
    director->setOpenGLView(cocos2d::GLViewImpl::createHeadless("test"));
    _app = std::make_unique<AppDelegate>();
    // Placeholder main script, so launch has one to run even when the test writes none.
    writeLauncherFile("scripts/main.lua", "-- The test game: its scripts come from the test.\n");
}

HostHarness::~HostHarness() {
    // The application goes first, then the director's scene, the script engine and the time
    // source; the members are destroyed afterwards, which drops the log sink and removes the
    // folder.
    _app.reset();
    cocos2d::Director::getInstance()->reset();
    cocos2d::ScriptEngineManager::getInstance()->removeScriptEngine();
    win32::setTime64Source(nullptr);
}

std::string HostHarness::writeLauncherFile(const std::string& relative,
                                           const std::string& content) const {
    return _root.write("mod_launcher/" + relative, content);
}

void HostHarness::launch() {
    _app->applicationDidFinishLaunching();
}

void HostHarness::stepFrame(int count) {
    // Each frame passes a fixed 1/60 s delta; a count of zero or less runs no frames.
    for (int i = 0; i < count; ++i)
        cocos2d::Director::getInstance()->mainLoop(1.0f / 60.0f);
}

void HostHarness::setClock(int64_t seconds) {
    *_clock = seconds;
}

void HostHarness::advanceClock(int64_t seconds) {
    *_clock += seconds;
}

lua_State* HostHarness::luaState() const {
    return cocos2d::LuaEngine::getInstance()->getLuaStack()->getLuaState();
}

LuaResult HostHarness::runLua(const std::string& chunk) const {
    return runLuaIn(luaState(), chunk);
}

std::vector<std::string> HostHarness::runLuaValues(const std::string& chunk) const {
    LuaResult result = runLua(chunk);
    // ADD_FAILURE records a non-fatal failure, so the test goes on with the empty value list.
    if (!result.ok)
        ADD_FAILURE() << "Lua error: " << result.error << "\nin: " << chunk;
    return result.values;
}

LuaResult runLuaIn(lua_State* L, const std::string& chunk) {
    LuaResult result;
    // base marks the stack top before the chunk, so the results are exactly the slots above it,
    // and both paths restore the stack to it.
    const int base = lua_gettop(L);
    // The "=" prefix makes Lua print "test" as the chunk name exactly as written in error
    // messages.
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=test") != 0 ||
        lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
        // Load and run errors both leave one error object on top; lua_tostring also converts a
        // number, and any other object gets the placeholder.
        const char* message = lua_tostring(L, -1);
        result.error = message != nullptr ? message : "(error object is not a string)";
        lua_settop(L, base);
        return result;
    }
    result.ok = true;
    for (int i = base + 1; i <= lua_gettop(L); ++i) {
        switch (lua_type(L, i)) {
        case LUA_TNIL:
            result.values.emplace_back("nil");
            break;
        case LUA_TBOOLEAN:
            result.values.emplace_back(lua_toboolean(L, i) ? "true" : "false");
            break;
        case LUA_TNUMBER: {
            char text[64];
            // "%.14g" prints 3 as "3" and 0.1+0.2 as "0.3", hiding the last binary digits.
            std::snprintf(text, sizeof text, "%.14g", lua_tonumber(L, i));
            result.values.emplace_back(text);
            break;
        }
        case LUA_TSTRING: {
            size_t size = 0;
            // Reading with the length keeps strings that contain zero bytes whole.
            const char* text = lua_tolstring(L, i, &size);
            result.values.emplace_back(text, size);
            break;
        }
        default:
            // Tables, functions, userdata and similar values become their type name, such as
            // "table".
            result.values.emplace_back(lua_typename(L, lua_type(L, i)));
            break;
        }
    }
    lua_settop(L, base);
    return result;
}

} // namespace testsupport
