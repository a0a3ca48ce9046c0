/*
 * Tests the net client against a local peer over real sockets: connecting, the frames it sends,
 * decoding and dispatch of what it receives, keep-alive and timeouts, and changes to its handler
 * table. The fixture supplies the client, the peer, a recording handler that sees id 5, a captured
 * log, a clock advanced only by the test, and switches set with setSwitch. Nothing happens on its
 * own: receiving, dispatch, heartbeats and notices run only inside Tick, so every test calls it
 * after the peer writes or the clock moves. Failures reach handlers as notices under kNotConnected
 * and kFrameError, with the cause in param1.
 */
#include "HostHarness.h"
#include "LuaBridgeCtl.h"
#include "NetTestSupport.h"
#include "netClientSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

using nettest::encodeFrame;
using nettest::Frame;
using nettest::frame;
using nettest::GamePeer;
using nettest::RecordingHandler;

namespace {

constexpr uint32_t kNotConnected = netClient::kNotConnectedMsgId;
constexpr uint32_t kFrameError = netClient::kFrameErrorMsgId;

// Counts the process's open descriptors through /proc, so this check runs only where that
// directory exists. The count is taken the same way before and after, so any descriptor the
// listing itself holds cancels out.
size_t openDescriptors() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                             std::filesystem::directory_iterator()));
}

using NetClientTest = nettest::ClientTest;

// ---- connection

TEST_F(NetClientTest, FailedConnectsReportTheirCauseAndLeaveNoSocketOpen) {
    const size_t before = openDescriptors();
    // An unresolvable host gives -2 and a refused port gives -3. The .invalid name is reserved and
    // never resolves. After each failure the descriptor count must be back where it started.
    const struct {
        const char* host;
        uint16_t port;
        int32_t expected;
    } cases[] = {{"no-such-host.invalid", 7000, -2}, {"127.0.0.1", nettest::closedPort(), -3}};
    for (const auto& attempt : cases) {
        EXPECT_EQ(client.Connect(attempt.host, attempt.port), attempt.expected) << attempt.host;
        EXPECT_FALSE(client.IsConnected());
        EXPECT_EQ(openDescriptors(), before);
    }
}

// A second Connect on the client closes the old connection and returns 1. A bare netClientSocket
// instead refuses with -1 and keeps its connection.
TEST_F(NetClientTest, ConnectWhileConnectedClosesTheOldConnection) {
    connect();
    GamePeer second;
    ASSERT_EQ(client.Connect("127.0.0.1", second.port()), 1);
    second.accept();
    EXPECT_TRUE(peer.waitForClientClose());
    EXPECT_TRUE(client.IsConnected());

    netClientSocket socket;
    ASSERT_EQ(socket.Connect("127.0.0.1", second.port()), 1);
    EXPECT_EQ(socket.Connect("127.0.0.1", second.port()), -1);
    EXPECT_TRUE(socket.IsConnected());
}

// One startup serves every live wrapper, and it ends when the last wrapper goes. A wrapper made
// after that starts it again and can connect.
TEST(netClientSocket, WindowsSocketsRunWhileAnyWrapperLives) {
    EXPECT_EQ(win32::wsaStartupCount(), 0);
    {
        netClientSocket first;
        netClientSocket second;
        EXPECT_EQ(win32::wsaStartupCount(), 1) << "started once for all wrappers";
    }
    EXPECT_EQ(win32::wsaStartupCount(), 0);

    GamePeer peer;
    netClientSocket again;
    EXPECT_EQ(win32::wsaStartupCount(), 1);
    EXPECT_EQ(again.Connect("127.0.0.1", peer.port()), 1);
}

// Sending while disconnected returns -1, and no socket error shows before or after connecting.
// Disconnect must close the socket the peer sees.
TEST_F(NetClientTest, DisconnectedClientSendsNothingAndProbesNoClose) {
    EXPECT_EQ(client.SendNetMessage(5, 1, 2, 3, 4), -1);
    EXPECT_EQ(client.GetClientSocketError(), 0);
    connect();
    EXPECT_EQ(client.GetClientSocketError(), 0);
    client.Disconnect();
    EXPECT_FALSE(client.IsConnected());
    EXPECT_TRUE(peer.waitForClientClose());
}

// ---- sending

TEST_F(NetClientTest, FramesCarryTheHeaderTheBodyAsStoredAndTheSendCounter) {
    // Both sends use the S data value 9. Only the overload without a message puts it in param4;
    // the netMessage keeps its own param4.
    connect();
    client.SetNetMessageTypeSData(9);
    netMessage message(7, 1, 2, 3, 4, 5);
    ASSERT_EQ(message.WriteData("body<\x01", 6), 6);
    // 54 is the 48-character header (36 bytes in six-bit text) plus the 6 body bytes, sent as
    // stored.
    EXPECT_EQ(client.SendNetMessage(message), 54);
    EXPECT_EQ(client.SendNetMessage(8, 11, 12, 13, 14), 48);

    const auto frames = sentFrames();
    ASSERT_EQ(frames.size(), 2u);
    const netMessageHeader& first = frames[0].header;
    EXPECT_EQ((std::vector<int32_t>{first.msgId, first.param1, first.param2, first.param3,
                                    first.param4, first.recog, first.seqNo}),
              (std::vector<int32_t>{7, 1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(first.dataLen, 6u);
    EXPECT_EQ(frames[0].body, std::string("body<\x01", 6));
    EXPECT_EQ(message.header->dataLen, 0u) << "the message itself is not changed";

    // In this overload the fifth argument becomes recog, and param4 takes the S data value 9. The
    // second frame gets the next counter value, 1.
    const netMessageHeader& second = frames[1].header;
    EXPECT_EQ((std::vector<int32_t>{second.msgId, second.param1, second.param2, second.param3,
                                    second.param4, second.recog, second.seqNo}),
              (std::vector<int32_t>{8, 11, 12, 13, 9, 14, 1}));
    EXPECT_EQ(second.dataLen, 0u);

    client.Disconnect();
    connect();
    client.SendNetMessage(8, 0, 0, 0, 0);
    EXPECT_EQ(sentFrames().at(0).header.seqNo, 0) << "the counter restarts after Disconnect";
}

// 4048 is the largest body: 48 + 4048 = 4096 characters. One more byte gives kSendBodyTooLong.
TEST_F(NetClientTest, BodyLongerThanTheSendFrameIsRefused) {
    connect();
    std::string body(4049, 'x');
    netMessage tooLong;
    tooLong.WriteData(body.data(), 4049);
    EXPECT_EQ(client.SendNetMessage(tooLong), netClient::kSendBodyTooLong);

    netMessage largest;
    largest.WriteData(body.data(), 4048);
    EXPECT_EQ(client.SendNetMessage(largest), 4096);
    const auto frames = sentFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].header.seqNo, 0) << "a refused frame takes no counter value";
    EXPECT_EQ(frames[0].body, body.substr(0, 4048));
}

// ---- receiving

TEST_F(NetClientTest, FramesInOneWriteAreDecodedAndDispatchedInOrderInOneTick) {
    // Five frames arrive in one write and must all come out in one Tick, in order. Id 3 carries
    // its body as sent and ids 5 and 7 carry six-bit text, each with and without compression
    // (third argument 1).
    connect();
    const std::string raw("\x00\x01<;\xff", 5);
    const std::string text = "six-bit body";
    Frame encoded = frame(5, nettest::encode6Bit(text));
    encoded.param1 = 1;
    encoded.param2 = 2;
    encoded.param3 = 3;
    encoded.param4 = 4;
    encoded.recog = 6;
    const Frame rawBody = frame(3, raw);
    const Frame compressed = frame(7, nettest::compress(nettest::encode6Bit(text)), 1);
    const Frame compressedRaw = frame(3, nettest::compress(raw), 1);
    Frame headerOnly = frame(5);
    headerOnly.param1 = 9;
    peer.send(encodeFrame(encoded) + encodeFrame(rawBody) + encodeFrame(compressed) +
              encodeFrame(compressedRaw) + encodeFrame(headerOnly));

    client.Tick();
    ASSERT_EQ(seenIds(), (std::vector<uint32_t>{5, 3, 7, 3, 5}));
    EXPECT_EQ(handler.seen[0].body, text);
    const netMessageHeader& header = handler.seen[0].header;
    EXPECT_EQ((std::vector<int32_t>{header.param1, header.param2, header.param3, header.param4,
                                    header.recog}),
              (std::vector<int32_t>{1, 2, 3, 4, 6}));
    EXPECT_EQ(handler.seen[1].body, raw);
    EXPECT_EQ(handler.seen[2].body, text);
    EXPECT_EQ(handler.seen[3].body, raw);
    EXPECT_EQ(handler.seen[4].body, "");
    EXPECT_EQ(handler.seen[4].header.param1, 9);
}

// The first 20 bytes are part of the header; 20 more + 32 = 52 bytes, the 48-character header and
// 4 of the 7 body characters. Neither Tick may dispatch. The rest completes the frame.
TEST_F(NetClientTest, SplitFrameIsDispatchedInTheTickThatCompletesIt) {
    connect();
    const std::string bytes = encodeFrame(frame(5, nettest::encode6Bit("split")));
    // Part of the header, then the header and part of the body.
    for (const auto& [from, count] : {std::pair<size_t, size_t>{0, 20}, {20, 32}}) {
        peer.send(bytes.substr(from, count));
        client.Tick();
        EXPECT_TRUE(handler.seen.empty()) << "after " << from + count << " bytes";
    }
    peer.send(bytes.substr(52));
    client.Tick();
    ASSERT_EQ(seenIds(), (std::vector<uint32_t>{5}));
    EXPECT_EQ(handler.seen[0].body, "split");
}

// Heartbeat 60000 is swallowed without a log line. Unknown id 77 is logged and reaches no handler.
TEST_F(NetClientTest, ServerHeartbeatReachesNoHandlerAndUnknownIdsAreLogged) {
    connect();
    peer.send(encodeFrame(frame(60000)) + encodeFrame(frame(77)));
    client.Tick();
    EXPECT_TRUE(handler.seen.empty());
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"unsolved net message: 77\n"}));
}

// A body that does not inflate gives a kFrameError notice with param1 -6. The logged -3 is zlib's
// data error, and the connection stays open.
TEST_F(NetClientTest, CorruptCompressedBodyIsSkippedWithANotice) {
    connect();
    peer.send(encodeFrame(frame(7, "not a zlib stream", 1)) +
              encodeFrame(frame(5, nettest::encode6Bit("next"))));
    client.Tick();
    ASSERT_EQ(seenIds(), (std::vector<uint32_t>{kFrameError}));
    EXPECT_EQ(handler.seen[0].header.param1, -6);
    EXPECT_TRUE(log.contains("netClient fatal error:-3, 7 uncompress failed!!\n"));
    EXPECT_TRUE(client.IsConnected());

    // The frame behind it waits for the next Tick that receives data.
    client.Tick();
    EXPECT_EQ(handler.seen.size(), 1u);
    peer.send(encodeFrame(frame(7, nettest::encode6Bit("more"))));
    client.Tick();
    ASSERT_EQ(seenIds(), (std::vector<uint32_t>{kFrameError, 5, 7}));
    EXPECT_EQ(handler.seen[1].body, "next");
}

// Zeroing character 10 stops header decoding there: 10 characters × 6 bits = 60 bits, so 7 whole
// bytes, against the 36 needed. The notice has param1 -4 and repeats in each Tick that receives
// data, and the connection stays open.
TEST_F(NetClientTest, BadHeaderGivesANoticeInEveryTickThatReceivesData) {
    connect();
    std::string bad = encodeFrame(frame(5));
    bad[10] = '\0';
    peer.send(bad);
    client.Tick();
    peer.send(encodeFrame(frame(5)));
    client.Tick();
    ASSERT_EQ(seenIds(), (std::vector<uint32_t>{kFrameError, kFrameError}));
    EXPECT_EQ(handler.seen[1].header.param1, -4);
    EXPECT_EQ(log.lines(), (std::vector<std::string>(
                               2, "netClient fatal error, illegal header len:7, need len:36\n")));
    EXPECT_TRUE(client.IsConnected());
}

// The second argument of encodeFrame overrides the header's dataLen. A declared length too large
// for six-bit text, raw bytes or a compressed stream, or a stream that inflates one byte past
// kBodyArea, each give kFrameTooLarge and close the socket.
TEST_F(NetClientTest, BodyThatCannotFitAMessageIsReportedAndClosesTheConnection) {
    const std::string inflatesTooFar =
        nettest::compress(std::string(netMessage::kBodyArea + 1, 'z'));
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"six-bit text", encodeFrame(frame(5), 0x7FFFFFF0)},
        {"raw body", encodeFrame(frame(3), netMessage::kBodyArea + 1)},
        {"compressed stream", encodeFrame(frame(5, "", 1), 0x10000000)},
        {"inflated raw body", encodeFrame(frame(3, inflatesTooFar, 1))},
    };
    for (const auto& attempt : cases) {
        SCOPED_TRACE(attempt.name);
        handler.seen.clear();
        connect();
        peer.send(attempt.bytes);
        ASSERT_TRUE(nettest::tickUntil(client, [&] { return !handler.seen.empty(); }));
        EXPECT_EQ(seenIds(), (std::vector<uint32_t>{kFrameError}));
        EXPECT_EQ(handler.seen[0].header.param1, netClient::kFrameTooLarge);
        EXPECT_FALSE(client.IsConnected());
        EXPECT_TRUE(peer.waitForClientClose());
    }
}

// A frame longer than the 4 MiB buffer: once all its bytes have reached the client, the next
// Tick dispatches it (growing 2,048 bytes a Tick, the buffer would take hundreds of Ticks).
TEST_F(NetClientTest, FrameLongerThanTheBufferIsDispatchedOnceItHasArrived) {
    // The largest raw body, and 3,300,000 bytes, which encode to 4,400,000 characters, more than 4
    // MiB (4,194,304). The patterns i × 7 and i × 11 make misplaced bytes detectable.
    std::string raw(netMessage::kBodyArea, '\0');
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<char>(i * 7);
    std::string plain(3300000, '\0');
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<char>(i * 11);
    const struct {
        const char* name;
        Frame frame;
        const std::string& body;
    } cases[] = {{"largest raw body", frame(3, raw), raw},
                 {"4.4 MB of six-bit text", frame(5, nettest::encode6Bit(plain)), plain}};
    for (const auto& attempt : cases) {
        SCOPED_TRACE(attempt.name);
        handler.seen.clear();
        connect();
        // More than the kernel holds: the peer writes while the client ticks.
        std::atomic<bool> arrived{false};
        // The write blocks until the client drains the socket, so it runs on its own thread while
        // the main thread ticks.
        std::thread writer([&] {
            peer.send(encodeFrame(attempt.frame));
            arrived = true;
        });
        nettest::tickUntil(client, [&] { return arrived || !handler.seen.empty(); });
        writer.join();
        // Up to two more Ticks, once every byte has arrived, must dispatch the frame.
        for (int tick = 0; tick < 2 && handler.seen.empty(); ++tick)
            client.Tick();
        ASSERT_EQ(handler.seen.size(), 1u);
        EXPECT_TRUE(handler.seen[0].body == attempt.body);
    }
}

// ---- keep-alive and notices

TEST_F(NetClientTest, HeartbeatGoesOutAfterTwoSecondsWithoutData) {
    // The first Tick starts the idle timer at the current time. Data each second keeps the
    // heartbeat away.
    connect();
    client.SetNetMessageTypeSData(4);
    client.Tick();
    for (int second = 0; second < 3; ++second) {
        clock.advance(1);
        peer.send(encodeFrame(frame(5)));
        client.Tick();
    }
    EXPECT_TRUE(peer.receiveAvailable().empty()) << "data keeps the connection alive";

    // One second without data sends nothing; the second second sends a heartbeat carrying the S
    // data in param4 and counter 0. The next send gets 1.
    clock.advance(1);
    client.Tick();
    EXPECT_TRUE(peer.receiveAvailable().empty());
    clock.advance(1);
    client.Tick();
    client.SendNetMessage(5, 0, 0, 0, 0);
    const auto frames = sentFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].header.msgId, 60000);
    EXPECT_EQ(frames[0].header.param4, 4);
    EXPECT_EQ(frames[0].header.seqNo, 0);
    EXPECT_EQ(frames[1].header.seqNo, 1) << "heartbeats take counter values";
}

// With only switch 1 on, 100 silent seconds keep the connection. Once switch 2 is on, the client
// stays 6 seconds after the next Tick and drops at 7, with no log line.
TEST_F(NetClientTest, ReceiveTimeoutDisconnectsOnlyWithItsSwitch) {
    connect();
    setSwitch(1, 1);
    client.Tick();
    clock.advance(100);
    client.Tick();
    EXPECT_TRUE(client.IsConnected()) << "switch 2 is off";

    setSwitch(2, 1);
    client.Tick();
    clock.advance(6);
    client.Tick();
    EXPECT_TRUE(client.IsConnected());
    clock.advance(1);
    client.Tick();
    EXPECT_FALSE(client.IsConnected());
    // The timing-out Tick raises no notice; each later Tick gives one kNotConnected because switch
    // 1 is on.
    EXPECT_TRUE(handler.seen.empty()) << "no notice in the Tick that times out";
    client.Tick();
    client.Tick();
    EXPECT_EQ(seenIds(), (std::vector<uint32_t>{kNotConnected, kNotConnected}));
    EXPECT_TRUE(log.lines().empty());
}

// A peer close is logged with the same line either way. A notice comes only with switch 1. The
// final Tick, with switch 1 still on, adds the second kNotConnected.
TEST_F(NetClientTest, PeerCloseIsLoggedAndNoticedOnlyWithSwitch1) {
    for (int noticeSwitch : {0, 1}) {
        SCOPED_TRACE(noticeSwitch);
        setSwitch(1, noticeSwitch);
        handler.seen.clear();
        log.clear();
        connect();
        peer.close();
        ASSERT_TRUE(nettest::tickUntil(client, [&] { return !client.IsConnected(); }));
        EXPECT_EQ(log.lines(),
                  (std::vector<std::string>{"Socket closed unexceptly! len:0, err:-1 \n"}));
        EXPECT_EQ(handler.seen.size(), static_cast<size_t>(noticeSwitch));
    }
    client.Tick();
    EXPECT_EQ(seenIds(), (std::vector<uint32_t>{kNotConnected, kNotConnected}));
}

// ---- dispatch

TEST_F(NetClientTest, DispatchResultFollowsTheHandlersOfTheId) {
    // Both handlers on id 40 run every time: first sees all 3 messages. Results 0 and 5 give 5, 3
    // and -1 give 3, and -2 and 0 give 0.
    RecordingHandler first;
    RecordingHandler second;
    const struct {
        int32_t first;
        int32_t second;
        int32_t expected;
    } cases[] = {{0, 5, 5}, {3, -1, 3}, {-2, 0, 0}};
    client.AddMessageHandler(40, &first);
    client.AddMessageHandler(40, &second);
    for (const auto& results : cases) {
        first.result = results.first;
        second.result = results.second;
        netMessage message(40, 0, 0, 0, 0, 0);
        EXPECT_EQ(client.DispatchMessage(message), results.expected);
    }
    EXPECT_EQ(first.seen.size(), 3u);

    // No handler gives -3, heartbeat 60000 gives 1 without running a handler, and a message with
    // no id gives -1.
    netMessage unhandled(41, 0, 0, 0, 0, 0);
    EXPECT_EQ(client.DispatchMessage(unhandled), -3);
    netMessage heartbeat(60000, 0, 0, 0, 0, 0);
    EXPECT_EQ(client.DispatchMessage(heartbeat), 1);
    netMessage noId;
    EXPECT_EQ(client.DispatchMessage(noId), -1);
    EXPECT_TRUE(handler.seen.empty());
}

TEST_F(NetClientTest, HandlerChangesWaitForTheNextDispatchWithRemovalsFirst) {
    RecordingHandler late;
    // Changes made inside a handler wait until the dispatch ends. In the next dispatch the old
    // handler no longer runs and the late one does.
    handler.onMessage = [&](netMessage*) {
        client.AddMessageHandler(5, &late);
        client.RemoveMessageHandler(5, &handler);
    };
    netMessage message(5, 0, 0, 0, 0, 0);
    client.DispatchMessage(message);
    EXPECT_EQ(late.seen.size(), 0u);
    handler.onMessage = nullptr;
    client.DispatchMessage(message);
    EXPECT_EQ(handler.seen.size(), 1u);
    EXPECT_EQ(late.seen.size(), 1u);

    // A removal and an addition of a pair not present: the addition stands.
    RecordingHandler added;
    // The removal runs first and finds nothing, so the later addition stays, and dispatch returns
    // 1.
    client.AddMessageHandler(6, &added);
    client.RemoveMessageHandler(6, &added);
    netMessage other(6, 0, 0, 0, 0, 0);
    EXPECT_EQ(client.DispatchMessage(other), 1);

    // A pair added twice runs twice; one removal takes one of them.
    client.AddMessageHandler(6, &added);
    client.DispatchMessage(other);
    EXPECT_EQ(added.seen.size(), 3u);
    client.RemoveMessageHandler(6, &added);
    client.DispatchMessage(other);
    EXPECT_EQ(added.seen.size(), 4u);
}

// Clearing inside the first handler still lets the second run in this dispatch. The next dispatch
// finds no handler and returns -3.
TEST_F(NetClientTest, CleanAllInsideAHandlerLetsTheRunningDispatchFinish) {
    RecordingHandler second;
    client.AddMessageHandler(5, &second);
    handler.onMessage = [&](netMessage*) { client.CleanAllMessageHandler(); };
    netMessage message(5, 0, 0, 0, 0, 0);
    EXPECT_EQ(client.DispatchMessage(message), 1);
    EXPECT_EQ(second.seen.size(), 1u);
    EXPECT_EQ(client.DispatchMessage(message), -3);
}

// Without switch 1 a disconnected Tick is silent. With it, the notice has all five fields zero and
// an empty body.
TEST_F(NetClientTest, NotConnectedNoticeOnlyWithSwitch1) {
    client.Tick();
    EXPECT_TRUE(handler.seen.empty());
    setSwitch(1, 1);
    client.Tick();
    ASSERT_EQ(seenIds(), (std::vector<uint32_t>{kNotConnected}));
    const netMessageHeader& notice = handler.seen[0].header;
    EXPECT_EQ((std::vector<int32_t>{notice.recog, notice.param1, notice.param2, notice.param3,
                                    notice.param4}),
              (std::vector<int32_t>(5, 0)));
    EXPECT_EQ(handler.seen[0].body, "");
}

} // namespace
