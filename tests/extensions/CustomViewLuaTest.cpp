/*
 * Drives a web view class registered as ccexp.CustomView entirely from Lua and checks which
 * callbacks its loads fire and in what order. The fixture builds one retained view, VIEW, whose
 * finish, fail and JS callbacks append "kind:address" to the Lua table LOG. Each test issues loads
 * through logAfter, which clears LOG, checks that no callback ran during the call itself and then
 * steps frames before reading the log. Web fetches go to a loopback server and are waited for with
 * stepFramesUntil, because two frames are not enough for them. The tests cover the should-start
 * decision, routing by scheme, history, replacing callbacks, destroying views with loads pending,
 * the temporary folder of a fetch, the size bound, a Lua stack reset and argument errors.
 */
#include "CCLuaEngine.h"
#include "FrameWait.h"
#include "HostHarness.h"
#include "LoopbackHttpServer.h"
#include "network/CCDownloader.h"
#include "tolua_fix.h"
#include "ui/UIWebView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

using cocos2d::experimental::ui::WebView;
using testsupport::HostHarness;
using Values = std::vector<std::string>;

namespace {

// A view in VIEW whose callbacks append "<kind>:<address>" to LOG.
class CustomViewLuaTest : public testing::Test {
protected:
    // record(kind) returns a closure, so each callback keeps its own kind. The retain keeps the
    // created view past the autorelease pool at the end of a frame, and the destructor balances
    // it.
    CustomViewLuaTest() {
        lua(R"(
            LOG = {}
            function record(kind)
                return function(view, url) LOG[#LOG + 1] = kind .. ":" .. url end
            end
            VIEW = ccexp.CustomView:create()
            VIEW:retain()
            VIEW:setOnDidFinishLoading(record("finish"))
            VIEW:setOnDidFailLoading(record("fail"))
            VIEW:setOnJSCallback(record("js"))
            function log() return table.concat(LOG, " ") end)");
    }

    // The scripts' reference goes with the test; a test that let it go sets VIEW to nil.
    ~CustomViewLuaTest() override { lua("if VIEW then VIEW:release() VIEW = nil end"); }

    // Runs the chunk in the host's Lua state and returns each value it returned, as a string.
    Values lua(const std::string& chunk) { return host.runLuaValues(chunk); }

    // The log after the loads of the chunk have run.
    std::string logAfter(const std::string& chunk) {
        // Clearing LOG in the same chunk as the loads means the result holds only what those loads
        // caused.
        lua("LOG = {}; " + chunk);
        // Callbacks are delivered on later frames, never from inside the load call, so LOG must
        // still be empty here.
        EXPECT_EQ(lua("return #LOG"), Values{"0"}) << "nothing runs inside the call";
        // Two frames are enough for the local and HTML loads used with this helper. Network
        // fetches need stepFramesUntil instead.
        host.stepFrame(2);
        return lua("return log()")[0];
    }

    // Members are destroyed after the destructor body, so the host and its Lua state are still
    // alive when the destructor runs its release chunk.
    HostHarness host;
};

// Whatever the should-start callback returns decides the load. No callback, true, 2 and 1 let it
// finish. Returning nothing, nil, false or 0 stops it silently, so 0 refuses here even though Lua
// itself treats 0 as true.
TEST_F(CustomViewLuaTest, ShouldStartDecidesWhetherALoadGoesOn) {
    struct Case {
        const char* function;
        const char* log;
    };
    for (const Case& c :
         {Case{"nil", "finish:base"}, Case{"function() end", ""},
          Case{"function() return nil end", ""}, Case{"function() return false end", ""},
          Case{"function() return 0 end", ""}, Case{"function() return true end", "finish:base"},
          Case{"function() return 2 end", "finish:base"},
          Case{"function(view, url) LOG[#LOG + 1] = 'ask:' .. url; return 1 end",
               "ask:base finish:base"}}) {
        SCOPED_TRACE(c.function);
        // A fresh view per case keeps an earlier case's should-start callback from carrying over.
        // Only the finish callback is set on it.
        lua("VIEW:release(); VIEW = ccexp.CustomView:create(); VIEW:retain()"
            "; VIEW:setOnDidFinishLoading(record('finish'))");
        // "nil" means no callback is installed at all, which is different from passing nil to the
        // setter.
        if (std::string(c.function) != "nil")
            lua(std::string("VIEW:setOnShouldStartLoading(") + c.function + ")");
        // The base 'base' is the address the callbacks report for the HTML load.
        EXPECT_EQ(logAfter("VIEW:loadHTMLString('<p>hi</p>', 'base')"), c.log);
    }
}

TEST_F(CustomViewLuaTest, AddressesAreRoutedByTheirScheme) {
    testsupport::LoopbackHttpServer server;
    server.serve("/page.html", "<html></html>");
    host.root().write("pages/local.html", "<html></html>");
    const std::string local = host.root().path() + "pages/local.html";
    // Long brackets let the filesystem paths go into Lua without escaping.
    lua("ROOT = [[" + server.root() + "]]; PAGES = [[" + host.root().path() + "pages/]]");
    // With 'game' as the interface scheme, matching addresses go to the JS callback. The
    // should-start callback logs "ask:address" and always allows the load.
    lua("VIEW:setJavascriptInterfaceScheme('game')"
        "; VIEW:setOnShouldStartLoading(function(v, url) LOG[#LOG + 1] = 'ask:' .. url"
        "; return true end)");

    struct Case {
        std::string load;
        std::string log;
    };
    for (const Case& c : {
             Case{"VIEW:loadURL('game://buy?item=3')", "js:game://buy?item=3"},
             Case{"VIEW:loadURL('GAME:close', true)", "js:GAME:close"},
             Case{"VIEW:loadHTMLString('<b>x</b>')", "ask: finish:"},
             Case{"VIEW:loadFile(PAGES .. 'local.html')",
                  "ask:file://" + local + " finish:file://" + local},
             Case{"VIEW:loadURL('file://' .. PAGES .. 'gone.html')",
                  "ask:file://" + host.root().path() + "pages/gone.html fail:file://" +
                      host.root().path() + "pages/gone.html"},
             Case{"VIEW:loadFile('gone.html')", "ask:gone.html fail:gone.html"},
             Case{"VIEW:loadURL('mailto:someone@example.com')",
                  "ask:mailto:someone@example.com fail:mailto:someone@example.com"},
             Case{"VIEW:loadURL('javascript:alert(1)')",
                  "ask:javascript:alert(1) fail:javascript:alert(1)"},
         }) {
        SCOPED_TRACE(c.load);
        EXPECT_EQ(logAfter(c.load), c.log);
    }

    // Web addresses are fetched: a 2xx finishes, anything else fails.
    lua("LOG = {}; VIEW:loadURL(ROOT .. 'page.html'); VIEW:loadURL(ROOT .. 'missing.html')");
    // Three entries means both asks plus a single outcome: the first fetch produces nothing once
    // the second load replaces it. On a timeout the whole log is printed.
    ASSERT_TRUE(testsupport::stepFramesUntil(host, [&] { return lua("return #LOG")[0] == "3"; }))
        << lua("return log()")[0];
    EXPECT_EQ(lua("return LOG[3]"), Values{"fail:" + server.root() + "missing.html"})
        << "the second load replaced the first fetch";
    // Loaded alone, the existing page finishes, so the two entries are its ask and its finish.
    lua("LOG = {}; VIEW:loadURL(ROOT .. 'page.html')");
    ASSERT_TRUE(testsupport::stepFramesUntil(host, [&] { return lua("return #LOG")[0] == "2"; }));
    EXPECT_EQ(lua("return LOG[2]"), Values{"finish:" + server.root() + "page.html"});
}

// Only finished loads enter the history, so the mailto failure leaves the pages a, b and c.
TEST_F(CustomViewLuaTest, FinishedLoadsMakeTheHistory) {
    EXPECT_EQ(lua("return VIEW:canGoBack(), VIEW:canGoForward()"), (Values{"false", "false"}));
    EXPECT_EQ(logAfter("VIEW:loadHTMLString('', 'a'); VIEW:loadHTMLString('', 'b')"
                       "; VIEW:loadURL('mailto:x'); VIEW:loadHTMLString('', 'c')"),
              "finish:a finish:b fail:mailto:x finish:c");
    EXPECT_EQ(lua("return VIEW:canGoBack(), VIEW:canGoForward()"), (Values{"true", "false"}));
    // Going back reloads the earlier page and fires its finish callback again.
    EXPECT_EQ(logAfter("VIEW:goBack()"), "finish:b");
    EXPECT_EQ(logAfter("VIEW:goBack()"), "finish:a");
    EXPECT_EQ(lua("return VIEW:canGoBack(), VIEW:canGoForward()"), (Values{"false", "true"}));
    // Back from the first page queues nothing.
    EXPECT_EQ(logAfter("VIEW:goBack()"), "") << "nothing before the first page";
    // The reload reloads a because it was queued before goForward took effect, so after this a is
    // current again and forward still leads to b.
    EXPECT_EQ(logAfter("VIEW:goForward(); VIEW:reload()"), "finish:b finish:a")
        << "reload was queued while a was current";
    EXPECT_EQ(logAfter("VIEW:goForward()"), "finish:b");
    // Loading a new page from b drops the forward entry c.
    EXPECT_EQ(logAfter("VIEW:loadHTMLString('', 'd')"), "finish:d");
    EXPECT_EQ(lua("return VIEW:canGoForward()"), Values{"false"}) << "c was cut off";
    // stopLoading cancels the go-back queued just before it, so no callback runs.
    EXPECT_EQ(logAfter("VIEW:goBack(); VIEW:stopLoading()"), "");
}

TEST_F(CustomViewLuaTest, ASecondCallbackReplacesTheFirst) {
    // The setter returns no values; select('#') counts exactly zero.
    EXPECT_EQ(lua("return select('#', VIEW:setOnDidFinishLoading(record('second')))"), Values{"0"});
    EXPECT_EQ(logAfter("VIEW:loadHTMLString('', 'x')"), "second:x");
    EXPECT_EQ(lua("return VIEW:getOnJSCallback()"), Values{"nil"});
    // A string in place of a function leaves no finish callback, so the 'y' load logs nothing.
    lua("VIEW:setOnDidFinishLoading('not a function')");
    EXPECT_EQ(logAfter("VIEW:loadHTMLString('', 'y')"), "");
}

TEST_F(CustomViewLuaTest, AViewDestroyedWithLoadsPendingCallsNothing) {
    testsupport::LoopbackHttpServer server;
    // The 300 ms delay keeps the fetch in flight while the views are destroyed.
    server.serveAfter("/slow.html", "<html></html>", std::chrono::milliseconds(300));
    // OTHER is a second view that has only a queued HTML load and no fetch.
    lua("OTHER = ccexp.CustomView:create(); OTHER:retain()"
        "; OTHER:setOnDidFinishLoading(record('other'))");
    lua("LOG = {}; VIEW:loadURL([[" + server.root() + "slow.html]])");
    // Waiting for the request makes sure the fetch has really started before the view goes.
    ASSERT_TRUE(testsupport::stepFramesUntil(host, [&] { return server.requests().size() == 1; }));
    // Both views go at once: one with a fetch in flight and a load queued, one with a load queued.
    lua("VIEW:loadHTMLString('', 'queued'); VIEW:release(); VIEW = nil"
        "; OTHER:loadHTMLString('', 'never'); OTHER:release(); OTHER = nil");
    // 600 ms outlasts the delayed reply, so a late callback would have had time to show up in LOG.
    testsupport::stepFramesFor(host, std::chrono::milliseconds(600));
    EXPECT_EQ(lua("return log()"), Values{""});
}

TEST_F(CustomViewLuaTest, AFetchedPageStaysInAFolderOfItsOwnThatGoesWithTheFetch) {
    testsupport::TempDir temporary;
    // The system's temporary folder is this empty one while the test runs.
    struct TemporaryFolderIs {
        explicit TemporaryFolderIs(const std::string& path) {
            if (const char* value = std::getenv("TMPDIR"))
                before = value;
            ::setenv("TMPDIR", path.c_str(), 1);
        }
        ~TemporaryFolderIs() {
            before ? ::setenv("TMPDIR", before->c_str(), 1) : ::unsetenv("TMPDIR");
        }
        // Stays empty when TMPDIR was unset at the start.
        std::optional<std::string> before;
    } temporaryFolder(temporary.path());
    testsupport::LoopbackHttpServer server;
    server.serveAfter("/slow.html", "<html></html>", std::chrono::milliseconds(300));
    lua("VIEW:loadURL([[" + server.root() + "slow.html]])");
    // Inspect the folder only once the request has arrived, so the fetch has already made its
    // files.
    ASSERT_TRUE(testsupport::stepFramesUntil(host, [&] { return server.requests().size() == 1; }));

    // Lists the temporary folder's top-level entries.
    std::vector<std::filesystem::directory_entry> entries(
        std::filesystem::directory_iterator(temporary.path()), {});
    ASSERT_EQ(entries.size(), 1u) << "nothing is written beside the view's folder";
    EXPECT_TRUE(entries[0].is_directory());
    // Masking with perms::all compares only the permission bits, which must equal 0700.
    EXPECT_EQ(entries[0].status().permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all)
        << "only this user can enter it";

    // No should-start callback is set, so the single entry is the finish.
    ASSERT_TRUE(testsupport::stepFramesUntil(host, [&] { return lua("return #LOG")[0] == "1"; }));
    EXPECT_EQ(lua("return LOG[1]"), Values{"finish:" + server.root() + "slow.html"});
    // The fetch's folder is removed once the fetch completes.
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
}

// Without the bound the page would hang on until the fetch's 30 s time-out.
TEST_F(CustomViewLuaTest, APageAnnouncedBeyondTheClientsBoundFails) {
    testsupport::LoopbackHttpServer server;
    // The response announces one byte more than kClientMaxFileSize allows.
    server.serveEndless("/huge.html",
                        static_cast<int64_t>(cocos2d::network::kClientMaxFileSize) + 1, 0,
                        std::chrono::milliseconds(100));
    lua("VIEW:loadURL([[" + server.root() + "huge.html]])");
    // The failure must come as the single log entry, well before the fetch's own time-out.
    ASSERT_TRUE(testsupport::stepFramesUntil(host, [&] { return lua("return #LOG")[0] == "1"; }));
    EXPECT_EQ(lua("return LOG[1]"), Values{"fail:" + server.root() + "huge.html"});
}

TEST_F(CustomViewLuaTest, AfterARestartTheCallbacksRunNothingAndLoadsStop) {
    // The should-start callback lives in the Lua state that is about to be reset.
    lua("VIEW:setOnShouldStartLoading(function() return true end)");
    EXPECT_EQ(logAfter("VIEW:loadHTMLString('', 'a')"), "finish:a");
    // Takes the native view from the userdata. The retain made in the fixture keeps it alive after
    // the reset drops every Lua global.
    lua_State* L = host.luaState();
    lua_getglobal(L, "VIEW");
    auto* view = static_cast<WebView*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);

    // After the reset, VIEW is nil in the new state, so the fixture's destructor releases nothing
    // and the release at the end of this test balances the retain.
    cocos2d::LuaEngine::getInstance()->resetLuaStack();
    // A fresh LOG and record in the new state would show any callback that still reached Lua.
    lua("LOG = {}; function record() LOG[#LOG + 1] = 'fresh' end");
    view->loadHTMLString("", "b");
    host.stepFrame(2);
    // No callback from the old state runs in the new one.
    EXPECT_EQ(lua("return #LOG"), Values{"0"});
    EXPECT_EQ(view->getURL(), "a") << "should-start names nothing: the load stops";
    // Balances the fixture's retain, which no Lua reference can release any more.
    view->release();
}

TEST_F(CustomViewLuaTest, TheClassIsAWidgetWithTheWebViewsErrorNames) {
    // A view made with new, added to a node and fetched back by tag still has the type
    // ccexp.CustomView and is enabled. Its setters and evaluateJS return the view, so calls can be
    // chained.
    EXPECT_EQ(lua("local v = ccexp.CustomView:new(); local parent = cc.Node:create()"
                  "; parent:addChild(v, 0, 7); v = parent:getChildByTag(7)"
                  "; return tolua.type(v), v:isEnabled(), "
                  "v:setBounces(true) == v, v:setScalesPageToFit(false) == v, "
                  "v:evaluateJS('x()') == v"),
              (Values{"ccexp.CustomView", "true", "true", "true", "true"}));
    struct Case {
        const char* chunk;
        const char* error;
    };
    // Argument-count errors name ccexp.WebView, while wrong argument types name the
    // lua_cocos2dx_experimental functions.
    for (const Case& c : {
             Case{"ccexp.CustomView:new(1)",
                  "ccexp.WebView:CustomView has wrong number of arguments: 1, was expecting 0 \n"},
             Case{"ccexp.CustomView:create(1)",
                  "ccexp.WebView:create has wrong number of arguments: 1, was expecting 0\n "},
             Case{"VIEW:canGoBack(1)",
                  "ccexp.WebView:canGoBack has wrong number of arguments: 1, was expecting 0 \n"},
             Case{"VIEW:loadHTMLString()", "ccexp.WebView:loadHTMLString has wrong number of "
                                           "arguments: 0, was expecting 1 \n"},
             Case{"VIEW:loadURL({})",
                  "ccexp.WebView:loadURL has wrong number of arguments: 1, was expecting 1 \n"},
             Case{"VIEW:loadURL('a', 'b', 'c')",
                  "ccexp.WebView:loadURL has wrong number of arguments: 3, was expecting 1 \n"},
             Case{"VIEW:setOnJSCallback()", "ccexp.WebView:setOnJSCallback has wrong number of "
                                            "arguments: 0, was expecting 1\n "},
             Case{"VIEW:loadFile({})",
                  "invalid arguments in function 'lua_cocos2dx_experimental_loadFile'"},
             Case{"VIEW:loadHTMLString('x', {})",
                  "invalid arguments in function 'lua_cocos2dx_experimental_loadHTMLString'"},
             Case{"VIEW:evaluateJS({})",
                  "invalid arguments in function 'lua_cocos2dx_experimental_evaluateJS'"},
             Case{"VIEW:setJavascriptInterfaceScheme({})",
                  "invalid arguments in function "
                  "'lua_cocos2dx_experimental_setJavascriptInterfaceScheme'"},
             Case{"VIEW:setBounces(1)",
                  "invalid arguments in function 'lua_cocos2dx_experimental_setBounces'"},
             Case{"VIEW:setScalesPageToFit('x')",
                  "invalid arguments in function 'lua_cocos2dx_experimental_setScalesPageToFit'"},
         }) {
        // The chunk must fail, and the expected text need only appear somewhere in the error.
        auto result = host.runLua(c.chunk);
        EXPECT_FALSE(result.ok) << c.chunk;
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
    }
}

} // namespace
