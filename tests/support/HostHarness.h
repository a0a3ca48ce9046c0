#pragma once

// A headless client for tests: a temporary resource root, a window-less view, frames stepped one
// at a time, a replaceable clock, captured log lines, and Lua chunks run in the current state.
#include "AppDelegate.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct lua_State;

namespace testsupport {

// A folder under /tmp, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Ends in "/".
    const std::string& path() const { return _path; }
    // Writes a file under the folder, creating its folders.
    std::string write(const std::string& relative, const std::string& content) const;
    std::string read(const std::string& relative) const;
    bool exists(const std::string& relative) const;
    void remove(const std::string& relative) const;

private:
    std::string _path;
};

// Log lines of the engine's log function, captured while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> lines() const;
    bool contains(const std::string& text) const;
    void clear();

private:
    struct Shared;
    std::shared_ptr<Shared> _shared;
};

// Values of a Lua chunk: nil as "nil", booleans as "true"/"false", numbers in "%.14g",
// strings as they are, anything else as its type name.
struct LuaResult {
    bool ok = false;
    std::string error;
    std::vector<std::string> values;
};

class HostHarness {
public:
    HostHarness();
    ~HostHarness();

    // The game folder; its main script, "mod_launcher/scripts/main.lua", does nothing until a test
    // writes its own (without a window a main script that cannot run ends the client).
    const TempDir& root() const { return _root; }
    // A file under the launcher folder, where the start-up's search paths look.
    std::string writeLauncherFile(const std::string& relative, const std::string& content) const;

    // The application's launch: the script host starts and "scripts/main.lua" runs.
    void launch();
    AppDelegate& app() { return *_app; }

    // One frame of 1/60 s (window events, scheduler, actions, scene, autorelease pool).
    void stepFrame(int count = 1);

    // The calendar clock behind _time64.
    void setClock(int64_t seconds);
    void advanceClock(int64_t seconds);
    int64_t clock() const { return *_clock; }

    LogCapture& log() { return _log; }

    lua_State* luaState() const;
    LuaResult runLua(const std::string& chunk) const;
    // The values of a chunk that must run without error; an error fails the test.
    std::vector<std::string> runLuaValues(const std::string& chunk) const;

private:
    TempDir _root;
    LogCapture _log;
    std::shared_ptr<int64_t> _clock;
    std::unique_ptr<AppDelegate> _app;
};

// Runs a chunk in a given state.
LuaResult runLuaIn(lua_State* L, const std::string& chunk);

} // namespace testsupport
