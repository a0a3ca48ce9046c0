/*
 * Checks the network classes as Lua sees them, through a launched host and a loopback GamePeer:
 * messages with their headers and bodies, LightBuffer reads, netClient connects and sends, and
 * LuaNetworkController's handlers. Each test runs Lua chunks and compares the returned strings or
 * exact error texts. Frames the client sends are decoded from what the peer receives, and frames
 * the peer sends reach Lua handlers only when a chunk calls Tick.
 */
#include "GamePeer.h"
#include "HostHarness.h"
#include "LuaNetworkController.h"
#include "gameEnviroment.h"
#include "netClient.h"
#include "netMessage.h"
#include "netMessagePool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using nettest::encodeFrame;
using nettest::frame;
using nettest::GamePeer;
using testsupport::HostHarness;

namespace {

using Values = std::vector<std::string>;

class NetworkLuaApi : public ::testing::Test {
protected:
    void SetUp() override {
        // The main script records the types of the four globals while it runs at launch, so the
        // first test can check that they were registered before it.
        host.writeLauncherFile("scripts/main.lua",
                               "registered = { type(netMessage), type(netClient), "
                               "type(LuaNetworkController), type(LightBuffer) }");
        host.launch();
    }
    // A client lives until the scripts free it: the one a test left in the controller goes
    // with the test.
    void TearDown() override {
        if (netClient* client = LuaNetworkController::Inst()->GetNetClientPtr())
            netClient::Free(client);
    }

    // Returns the chunk's results as strings; a failure marks the test failed but still returns.
    Values run(const std::string& chunk) {
        const testsupport::LuaResult result = host.runLua(chunk);
        EXPECT_TRUE(result.ok) << result.error;
        return result.values;
    }

    // The error of a one-line chunk, without its "test:1: " location.
    std::string error(const std::string& chunk) {
        const testsupport::LuaResult result = host.runLua(chunk);
        EXPECT_FALSE(result.ok) << chunk;
        // Every one-line chunk reports its errors at 'test:1: '; min keeps substr in range when
        // the error is shorter than that prefix.
        const std::string location = "test:1: ";
        EXPECT_EQ(result.error.compare(0, location.size(), location), 0) << result.error;
        return result.error.substr(std::min(location.size(), result.error.size()));
    }

    // A client made in Lua as `client`, connected to the peer and set in the controller as
    // `ctl`; `seen` collects what the handlers record.
    void connectFromLua() {
        // The peer's port is spliced into the chunk as a number; Connect must return 1 before the
        // peer accepts.
        ASSERT_EQ(run("client = netClient:new(); ctl = LuaNetworkController:Inst(); "
                      "ctl:SetNetClientPtr(client); seen = {}; "
                      "return client:Connect('127.0.0.1', " +
                      std::to_string(peer.port()) + ")"),
                  Values{"1"});
        peer.accept();
    }

    HostHarness host;
    GamePeer peer;
};

TEST_F(NetworkLuaApi, ClassesAreGlobalBeforeTheMainScriptRuns) {
    // Four 'table' strings, one per class.
    EXPECT_EQ(run("return unpack(registered)"), Values(4, "table"));
    EXPECT_EQ(run("return tolua.type(LuaNetworkController:Inst()), "
                  "LuaNetworkController:Inst() == LuaNetworkController:Inst()"),
              (Values{"LuaNetworkController", "true"}));
}

TEST_F(NetworkLuaApi, MessageHeaderThroughConstructorsSettersAndTables) {
    const std::string fields = "local h = m:GetHeader() "
                               "return h.msgId, h.param1, h.param2, h.param3, h.param4, h.recog";
    // A new message's header starts with msgId -1 and every other field 0.
    EXPECT_EQ(run("local m = netMessage:new() " + fields), (Values{"-1", "0", "0", "0", "0", "0"}));
    EXPECT_EQ(run("local m = netMessage:new(7, 1, 2, 3, 4, 5) " + fields),
              (Values{"7", "1", "2", "3", "4", "5"}));
    // Setters return the message so they chain; recog 6.7 is stored as 6.
    EXPECT_EQ(run("local m = netMessage:new() "
                  "m:SetHeaderMsgId(9):SetHeaderParam1(-1):SetHeaderParam2(2):SetHeaderParam3(3)"
                  ":SetHeaderParam4(4):SetHeaderRecog(6.7) " +
                  fields),
              (Values{"9", "-1", "2", "3", "4", "6"}));
    // WriteHeader returns 1 and truncates numbers toward zero (2.9 to 2, -2.9 to -2). It stores 0
    // for the string 'x' and also sets every field the table leaves out to 0, so 3, 4 and 5 become
    // 0.
    EXPECT_EQ(run("local m = netMessage:new(7, 1, 2, 3, 4, 5) "
                  "local written = m:WriteHeader({msgId = 2.9, param1 = -2.9, param2 = 'x'}) "
                  "return written, select(1, (function() " +
                  fields + " end)())"),
              (Values{"1", "2", "-2", "0", "0", "0", "0"}));
}

TEST_F(NetworkLuaApi, MessageBodyIsWrittenClearedAndReadThroughALightBuffer) {
    // A write longer than its string (4 for 'abc') returns 0 and leaves the body as it was;
    // ClearData returns the message and sets the length to 0.
    EXPECT_EQ(run("local m = netMessage:new() "
                  "local n = m:WriteData('0123456789', 10) "
                  "local length = m:GetDataLength() "
                  "local beyond = m:WriteData('abc', 4) "
                  "local text = m:GetData():ReadString() "
                  "return n, length, beyond, text, m:ClearData() == m, m:GetDataLength()"),
              (Values{"10", "10", "0", "0123456789", "true", "0"}));
}

TEST_F(NetworkLuaApi, CollectedMessageGivesItsBlockBack) {
    // Setting m to nil and running a full collection releases the message's block to the pool.
    run("local m = netMessage:new() m:WriteData('kept', 4) m = nil collectgarbage('collect')");
    // The next message the C++ side makes is expected to get that very block, with its bytes
    // untouched.
    const netMessage next;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(next.body), 4), "kept");
}

// A message holds a 4 MiB block that the collector does not see: messages that the scripts make
// and drop give their blocks back before the pool grows, or a script sending a few messages a
// frame makes it grow until memory runs out.
TEST_F(NetworkLuaApi, DroppedMessagesGiveTheirBlocksBackBeforeThePoolGrows) {
    netMessagePool* pool = netMessagePool::Inst();
    // before is read once, and the loop makes far more messages than the pool has blocks. The
    // bound allows one growth of half rounded up, so 10 blocks may become 15.
    const uint32_t before = pool->GetBlockCount();
    // Each message is dropped as soon as it is written, so without reuse the pool would have to
    // grow many times.
    run("for i = 1, " + std::to_string(4 * before + 1000) +
        " do netMessage:new(100, 0, 0, 0, 0, 0):WriteData('x', 1) end");
    // One growth step at most: the blocks may all have been lent before the loop.
    EXPECT_LE(pool->GetBlockCount(), before + (before + 1) / 2);
}

TEST_F(NetworkLuaApi, ArgumentErrorsNameTheMethodOrTheBinding) {
    // Each message is compared whole, odd spacing and trailing newlines included. The cases cover
    // netMessage constructors and setters, then netClient through spare, then SendMsg, which
    // builds messages from 1, 2, 3, 5 or 7 arguments.
    const std::pair<const char*, const char*> cases[] = {
        {"netMessage:new(1, 2)",
         "#ferror in function 'netMessage::netMessage(char const *,unsigned int)',no implement"},
        {"netMessage:new(1)", "netMessage:netMessage has wrong number of arguments: 1, was "
                              "expecting 6 \n"},
        {"netMessage:new(1, 2, 3, 4, 5, 'x')",
         "netMessage:netMessage has wrong number of arguments: 6, was expecting 6 \n"},
        {"netMessage:new():WriteHeader(5)",
         "invalid arguments in function 'lua_mmorpg_netmessage_netMessage_WriteHeader'"},
        {"netMessage:new():SetHeaderParam2({})",
         "invalid arguments in function 'lua_mmorpg_netmessage_netMessage_SetHeaderParam2'"},
        {"netMessage:new().GetHeader()",
         "netMessage:GetHeader has wrong number of arguments: -1, was expecting 0 \n"},
        {"netClient:new(1)", "netClient:netClient has wrong number of arguments: 1, was "
                             "expecting 0 \n"},
        {"spare:free(1)",
         "netClient:~netClient has wrong number of arguments: 1, was expecting 0 \n"},
        {"spare:Connect('localhost', 'port')",
         "invalid arguments in function 'lua_mmorpg_netmessage_netClient_Connect'"},
        {"spare:SendNetMessage(nil)",
         "netClient:SendNetMessage has wrong number of arguments: 1, was expecting 1 \n"},
        {"spare:SendNetMessage(1, 2, 'x', 4, 5)",
         "netClient:SendNetMessage has wrong number of arguments: 5, was expecting 1 \n"},
        {"spare:SendNetMessage(1, 2)",
         "netClient:SendNetMessage has wrong number of arguments: 2, was expecting 1 \n"},
        {"LuaNetworkController:Inst(1)",
         "LuaNetworkController:Inst has wrong number of arguments: 1, was expecting 0\n "},
        {"LuaNetworkController:Inst():SetNetClientPtr(netMessage:new())",
         "invalid arguments in function "
         "'lua_mmorpg_network_ctl_LuaNetworkController_SetNetClientPtr'"},
        {"LuaNetworkController:Inst():SendMsg()",
         "LuaNetworkController:SendMsg has wrong number of arguments: 0, was expecting 1 \n"},
        {"LuaNetworkController:Inst():SendMsg(1, 2, 3, 4, 5, 6, 7, 8)",
         "LuaNetworkController:SendMsg has wrong number of arguments: 8, was expecting 1 \n"},
        {"LuaNetworkController:Inst():SendMsg(1, 2, 3, 4, 5, 6)",
         "invalid arguments in function 'lua_mmorpg_network_ctl_LuaNetworkController_SendMsg'"},
        {"LuaNetworkController:Inst():SendMsg(1, 'two')",
         "invalid arguments in function 'lua_mmorpg_network_ctl_LuaNetworkController_SendMsg'"},
        {"LuaNetworkController:Inst():SendMsg(1, 2, 3, 4, 5, {}, 0)",
         "LuaNetworkController:SendMsg has wrong number of arguments: 7, was expecting 7 \n"},
        {"LuaNetworkController:Inst():SendMsg(1, 2, 3, 4, 5, 'body', 'length')",
         "invalid arguments in function 'lua_mmorpg_network_ctl_LuaNetworkController_SendMsg'"},
    };
    // A client lives until the scripts free it; the failing calls share this one.
    run("spare = netClient:new()");
    // All cases share the one spare client, which is freed after the loop.
    for (const auto& [chunk, message] : cases)
        EXPECT_EQ(error(chunk), message) << chunk;
    run("spare:free()");
}

TEST_F(NetworkLuaApi, ClientConnectsToAPortAboveEightBitsAndSendsFrames) {
    // With a port above 255, a port kept to eight bits would not reach the peer.
    ASSERT_GT(peer.port(), 255);
    connectFromLua();
    // A 3-byte body gives a 51-byte frame and the header-only send gives 48. In the five-number
    // form the fifth number lands in recog, and param4 takes the TypeSData value, 12.
    EXPECT_EQ(run("client:SetNetMessageTypeSData(12):SetNetServerKey(34) "
                  "local m = netMessage:new(7, 1, 2, 3, 4, 5) m:WriteData('abc', 3) "
                  "return client:IsConnected(), client:SendNetMessage(m), "
                  "client:SendNetMessage(8, 1, 2, 3, 4), client:GetNetMessageTypeSData(), "
                  "client:GetNetServerKey(), client:GetClientSocketError()"),
              (Values{"true", "51", "48", "12", "34", "0"}));
    // 99 is 51 + 48, the two frames just sent.
    const auto frames = nettest::decodeFrames(peer.receive(99));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].body, "abc");
    EXPECT_EQ(frames[1].header.param4, 12);
    EXPECT_EQ(frames[1].header.recog, 4);

    // Disconnect returns the client, and sending after it gives -1.
    EXPECT_EQ(run("return client:Disconnect() == client, client:IsConnected(), "
                  "client:SendNetMessage(8, 1, 2, 3, 4)"),
              (Values{"true", "false", "-1"}));
}

TEST_F(NetworkLuaApi, SendMsgBuildsAMessageFromItsArgumentCount) {
    // Without a client, SendMsg sends nothing and still returns the controller.
    EXPECT_EQ(run("local ctl = LuaNetworkController:Inst() return ctl:SendMsg(1) == ctl"),
              Values{"true"})
        << "without a client nothing is sent";
    connectFromLua();
    // The arguments map to msgId, recog, param1, param2 and param3, then body and length; param4
    // always carries the client's TypeSData value, 77.
    run("client:SetNetMessageTypeSData(77) "
        "ctl:SendMsg(100) ctl:SendMsg(101, 7) ctl:SendMsg(102, 7, 1) "
        "ctl:SendMsg(103, 7, 1, 2, 3) ctl:SendMsg(104, 7, 1, 2, 3, 'body', 999)");
    // Five 48-byte frames plus four body bytes: the last frame carries only 'body', although 999
    // is passed as its length.
    const auto frames = nettest::decodeFrames(peer.receive(5 * 48 + 4));
    ASSERT_EQ(frames.size(), 5u);
    const std::vector<std::vector<int32_t>> expected = {{100, 0, 0, 0, 0},
                                                        {101, 7, 0, 0, 0},
                                                        {102, 7, 1, 0, 0},
                                                        {103, 7, 1, 2, 3},
                                                        {104, 7, 1, 2, 3}};
    for (size_t i = 0; i < frames.size(); ++i) {
        const netMessageHeader& header = frames[i].header;
        EXPECT_EQ((std::vector<int32_t>{header.msgId, header.recog, header.param1, header.param2,
                                        header.param3}),
                  expected[i]);
        EXPECT_EQ(header.param4, 77);
    }
    EXPECT_EQ(frames[4].body, "body");
}

TEST_F(NetworkLuaApi, LuaHandlersRunInOrderWithTheHeaderAndBody) {
    connectFromLua();
    // The two functions for 5 run in registration order; 6 gets a string, which still counts as
    // registered.
    run("ctl:RegisterLuaHandler(5, function(m) local h = m:GetHeader() "
        "  seen[#seen + 1] = 'first ' .. h.msgId .. ' ' .. h.param1 .. ' ' .. "
        "m:GetData():ReadString() end) "
        "ctl:RegisterLuaHandler(5, function(m) seen[#seen + 1] = 'second' end) "
        "ctl:RegisterLuaHandler(6, 'not a function')");
    EXPECT_EQ(run("return ctl:IsRegisterLuaHandler(5), ctl:IsRegisterLuaHandler(6), "
                  "ctl:IsRegisterLuaHandler(7)"),
              (Values{"true", "true", "false"}));
    nettest::Frame first = frame(5, nettest::encode6Bit("hello"));
    first.param1 = 42;
    // The body is sent 6-bit encoded, and the handler reads it back as 'hello'.
    peer.send(encodeFrame(first) + encodeFrame(frame(6)) + encodeFrame(frame(7)));
    // One Tick dispatches all three frames and returns the client.
    EXPECT_EQ(run("return client:Tick() == client, unpack(seen)"),
              (Values{"true", "first 5 42 hello", "second"}));
    // Only 7, which has no handler, is logged.
    EXPECT_EQ(host.log().lines(), (std::vector<std::string>{"unsolved net message: 7\n"}))
        << "a handler id that names no function still handles its message";
}

// As tolua++ gives it: the frames of one Tick reach the handlers as one netMessage userdata,
// fields set on it during the Tick included.
TEST_F(NetworkLuaApi, FramesOfATickShareTheirMessageUserdata) {
    connectFromLua();
    // Each call counts on a field of m itself, so the count shows whether both frames got the same
    // userdata.
    run("ctl:RegisterLuaHandler(5, function(m) seen[#seen + 1] = m "
        "  m.count = (m.count or 0) + 1 counted = m.count end)");
    peer.send(encodeFrame(frame(5)) + encodeFrame(frame(5)));
    EXPECT_EQ(run("client:Tick() return #seen, rawequal(seen[1], seen[2]), tolua.type(seen[1]), "
                  "counted"),
              (Values{"2", "true", "netMessage", "2"}));
}

TEST_F(NetworkLuaApi, HandlerChangesMadeInsideHandlers) {
    connectFromLua();
    // The handlers for 6 are registered while 5 is handled and take effect with the next
    // dispatch; the first of them releases every handler once the walk over 6 is done.
    run("ctl:RegisterLuaHandler(5, function() seen[#seen + 1] = 'five' "
        "  ctl:RegisterLuaHandler(6, function() seen[#seen + 1] = 'six' "
        "    ctl:UnregisterAllLuaHandler() end) "
        "  ctl:RegisterLuaHandler(6, function() seen[#seen + 1] = 'six again' end) end) "
        "ctl:RegisterLuaHandler(5, function() seen[#seen + 1] = 'five again' end)");
    peer.send(encodeFrame(frame(5)) + encodeFrame(frame(6)));
    // Both handlers for 5 run, then both for 6, including 'six again', even though the first
    // handler for 6 released every handler.
    EXPECT_EQ(run("client:Tick() return unpack(seen)"),
              (Values{"five", "five again", "six", "six again"}));
    EXPECT_EQ(run("return ctl:IsRegisterLuaHandler(5), ctl:IsRegisterLuaHandler(6)"),
              (Values{"false", "false"}));

    // With no handlers left, a later 5 is only logged, and seen stays at four entries.
    peer.send(encodeFrame(frame(5)));
    EXPECT_EQ(run("client:Tick() return #seen"), Values{"4"});
    EXPECT_TRUE(host.log().contains("unsolved net message: 5\n"));
}

TEST_F(NetworkLuaApi, RegisteringBeforeAClientIsSetStoresNothing) {
    // Without a client the registration is dropped; SetNetClientPtr(nil) returns the controller.
    EXPECT_EQ(run("local ctl = LuaNetworkController:Inst() "
                  "ctl:RegisterLuaHandler(5, function() end) "
                  "return ctl:IsRegisterLuaHandler(5), ctl:SetNetClientPtr(nil) == ctl"),
              (Values{"false", "true"}));
}

TEST_F(NetworkLuaApi, ClientFreedInsideItsOwnHandlerIsNoLongerReachable) {
    connectFromLua();
    netClient* client = LuaNetworkController::Inst()->GetNetClientPtr();
    ASSERT_NE(client, nullptr);
    // The game environment also holds the client, so freeing it must clear it there too.
    gameEnviroment::Inst()->SetNetClient(client);
    run("ctl:RegisterLuaHandler(5, function() seen[#seen + 1] = 'freed' client:free() end)");
    // Two frames are sent, but the handler frees the client during the first, so the second is
    // never handled.
    peer.send(encodeFrame(frame(5)) + encodeFrame(frame(5)));
    EXPECT_EQ(run("client:Tick() return unpack(seen)"), Values{"freed"});
    EXPECT_EQ(gameEnviroment::Inst()->GetNetClient(), nullptr);
    EXPECT_EQ(LuaNetworkController::Inst()->GetNetClientPtr(), nullptr);
    // Freeing closes the connection, which the peer sees.
    EXPECT_TRUE(peer.waitForClientClose());

    // Freeing a client that is set in the controller clears the controller's pointer, even when
    // the free comes right after setting it.
    run("local other = netClient:new() ctl:SetNetClientPtr(other) other:free()");
    EXPECT_EQ(LuaNetworkController::Inst()->GetNetClientPtr(), nullptr);
}

// A freed client's handles reach nothing, also the one that a Tick returns when a handler freed
// the client during that Tick: its methods, a second free included, raise errors.
TEST_F(NetworkLuaApi, HandlesOfAFreedClientReachNothing) {
    connectFromLua();
    run("ctl:RegisterLuaHandler(5, function() client:free() end)");
    peer.send(encodeFrame(frame(5)));
    // The Tick returns the same handle even though the client was freed inside it.
    EXPECT_EQ(run("back = client:Tick() return rawequal(back, client)"), Values{"true"});
    // A client freed outside any Tick, for comparison with the one freed inside.
    run("other = netClient:new() other:free()");
    const std::string cobj = "invalid 'cobj' in function 'lua_mmorpg_netmessage_netClient_";
    EXPECT_EQ(error("back:IsConnected()"), cobj + "IsConnected'");
    EXPECT_EQ(error("client:Tick()"), cobj + "Tick'");
    EXPECT_EQ(error("other:free()"), cobj + "free'");
    EXPECT_EQ(error("other:SetNetServerKey(1)"), cobj + "SetNetServerKey'");
}

// A handler's message belongs to the client's Tick: kept past it, by a frame's handler or a
// notice's, its handle reaches nothing. During the handler it serves, also after a Tick that the
// handler ran on another client.
TEST_F(NetworkLuaApi, MessagesKeptPastTheirTickReachNothing) {
    connectFromLua();
    // The handler for 5 stores its message in a global and ticks another client in the middle,
    // then still reads the header.
    run("other = netClient:new() "
        "ctl:RegisterLuaHandler(5, function(m) frameKept = m other:Tick() "
        "  seen[#seen + 1] = m:GetHeader().param1 end) "
        "ctl:RegisterLuaHandler(0x1FFFFFFE, function(m) noticeKept = m end)");
    nettest::Frame kept = frame(5);
    kept.param1 = 42;
    peer.send(encodeFrame(kept));
    // 42 shows the message stayed usable during its handler despite other:Tick.
    EXPECT_EQ(run("client:Tick() other:free() return unpack(seen)"), Values{"42"});
    // Switch 1 is on only for this chunk's Disconnect and Tick, and it is off again before any
    // later chunk.
    run("LuaBridgeCtl:Inst():SetModulesSwitch(1, 1) client:Disconnect():Tick() "
        "LuaBridgeCtl:Inst():SetModulesSwitch(1, 0)");
    const std::string cobj = "invalid 'cobj' in function 'lua_mmorpg_netmessage_netMessage_";
    // Both kept handles now fail on every method.
    EXPECT_EQ(error("frameKept:GetHeader()"), cobj + "GetHeader'");
    EXPECT_EQ(error("frameKept:GetData()"), cobj + "GetData'");
    EXPECT_EQ(error("noticeKept:GetDataLength()"), cobj + "GetDataLength'");
}

// The bytes 01 FF FF FF FF, then "ab", NUL, "cd".
const char* const kReader = "local m = netMessage:new() "
                            "m:WriteData('\\1\\255\\255\\255\\255ab\\0cd', 10) "
                            "local r = m:GetData() ";

TEST_F(NetworkLuaApi, LightBufferReadsTypedValuesAndStopsAtTheEnd) {
    // ReadUInt takes the four 0xFF bytes as 4294967295. Each ReadString stops at the NUL or at the
    // end and moves past it (index 5 to 8, then to 10). At the end, strings give nil, ReadByte
    // gives 0, ReadBool gives false, and the float and double reads give fixed values rather than
    // errors.
    EXPECT_EQ(run(std::string(kReader) +
                  "return r:GetSize(), r:ReadByte(), r:ReadUInt(), r:GetIndex(), "
                  "r:ReadString(), r:GetIndex(), r:ReadString(), r:GetIndex(), r:ReadString(), "
                  "r:ReadString(0), r:ReadByte(), r:ReadBool(), "
                  "r:ReadFloat() == 1.1754943508222875e-38, "
                  "r:ReadDouble() == 2.2250738585072014e-308"),
              (Values{"10", "1", "4294967295", "5", "ab", "8", "cd", "10", "nil", "nil", "0",
                      "false", "true", "true"}));
    // Reads are little-endian: after the first byte, ReadInt gives -1 and ReadShort reads 'a','b'
    // as 0x6261, which is 25185. A read longer than the bytes left fails without moving the index,
    // which stays at 7; this holds for both ReadString(4) and ReadInt with three bytes left.
    // ReadUShort then takes NUL,'c' as 0x6300, which is 25344.
    EXPECT_EQ(run(std::string(kReader) +
                  "r:ReadByte() return r:ReadInt(), r:ReadShort(), r:ReadString(0), "
                  "r:ReadString(4), r:ReadInt(), r:GetIndex(), r:ReadUShort(), r:ReadString(1), "
                  "r:GetIndex()"),
              (Values{"-1", "25185", "", "nil", "0", "7", "25344", "d", "10"}));
}

TEST_F(NetworkLuaApi, LightBufferHandsOutPointersThatNewReadersCanUse) {
    // ReadMultiByte(5) moves the index to 5, while counts of 99 and -1 give the same result and
    // move nothing. A buffer made from the pointer reads the same five bytes again.
    EXPECT_EQ(run(std::string(kReader) +
                  "local p = r:ReadMultiByte(5) "
                  "local beyond, negative = r:ReadMultiByte(99), r:ReadMultiByte(-1) "
                  "local copy = LightBuffer:create(p, 5) "
                  "return beyond == negative, r:GetIndex(), r:ReadString(-1), tolua.type(copy), "
                  "copy:ReadByte(), copy:ReadInt()"),
              (Values{"true", "5", "nil", "LightBuffer", "1", "-1"}));
    // The bytes 00 00 C0 3F are the little-endian float 1.5.
    EXPECT_EQ(run("local m = netMessage:new() m:WriteData('\\0\\0\\192\\63', 4) "
                  "return m:GetData():ReadFloat()"),
              Values{"1.5"});

    // Each message is compared whole; create refuses what an out-of-range ReadMultiByte returned,
    // as well as a string length.
    const std::pair<std::string, const char*> cases[] = {
        {"r:ReadString('x')",
         "LightBuffer:ReadString has wrong number of arguments: 1, was expecting 0 \n"},
        {"r:ReadByte(1)",
         "LightBuffer:ReadByte has wrong number of arguments: 1, was expecting 0 \n"},
        {"r:ReadMultiByte('x')",
         "invalid arguments in function 'lua_mmorpg_lightbuffer_LightBuffer_ReadMultiByte'"},
        {"LightBuffer:create(r:ReadMultiByte(99), 1)",
         "invalid arguments in function 'lua_mmorpg_lightbuffer_LightBuffer_create'"},
        {"LightBuffer:create(r:ReadMultiByte(1), 'x')",
         "invalid arguments in function 'lua_mmorpg_lightbuffer_LightBuffer_create'"},
        {"LightBuffer:create(1)",
         "LightBuffer:create has wrong number of arguments: 1, was expecting 2\n "},
    };
    // Each case runs after kReader, so r exists in its chunk.
    for (const auto& [call, message] : cases)
        EXPECT_EQ(error(std::string(kReader) + call), message) << call;
}

} // namespace
