// What a server that does not follow the protocol, or stops following it, can do to the client:
// each scenario against the loopback peer, and what the client must do instead of giving way.
#include "NetTestSupport.h"
#include "netClientSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using nettest::encodeFrame;
using nettest::Frame;
using nettest::frame;
using nettest::GamePeer;

namespace {

using HostilePeer = nettest::ClientTest;

// A server that stops reading: held-back bytes are bounded, a send past the bound fails like a
// failed socket send, and what was accepted still goes out whole and in order.
TEST(HostilePeerSending, ServerThatStopsReadingMakesSendsFailPastTheBound) {
    nettest::TestClock clock; // no heartbeat joins the stream
    GamePeer peer(4096);
    netClient client;
    ASSERT_EQ(client.Connect("127.0.0.1", peer.port()), 1);
    peer.accept();

    // Far more than the kernel buffers on both sides and the client's bound hold.
    constexpr int kMostFrames = 64 << 20 >> 12;
    std::string body(netClient::kMaxSendBody, '\0');
    int accepted = 0;
    int32_t refused = 0;
    for (int i = 0; i < kMostFrames; ++i) {
        netMessage message(100, i, 0, 0, 0, 0);
        std::snprintf(body.data(), body.size(), "frame %d", i);
        message.WriteData(body.data(), static_cast<uint32_t>(body.size()));
        const int32_t sent = client.SendNetMessage(message);
        if (sent != netClient::kSendFrameSize) {
            refused = sent;
            break;
        }
        ++accepted;
    }
    ASSERT_LT(accepted, kMostFrames) << "every send was accepted";
    EXPECT_EQ(refused, 0);
    // Refused again, or kept whole when the kernel took some of the held-back bytes since: the
    // kernel's buffers are its own, so the room under the bound is not known here.
    const int acceptedFirst = accepted;
    netMessage late(100, accepted, 0, 0, 0, 0);
    std::snprintf(body.data(), body.size(), "frame %d", accepted);
    late.WriteData(body.data(), static_cast<uint32_t>(body.size()));
    const int32_t lateSent = client.SendNetMessage(late);
    ASSERT_TRUE(lateSent == 0 || lateSent == netClient::kSendFrameSize) << lateSent;
    if (lateSent != 0)
        ++accepted;

    // Until everything accepted has arrived, however slowly a loaded machine moves the bytes.
    std::string stream;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (stream.size() < accepted * size_t{netClient::kSendFrameSize} &&
           std::chrono::steady_clock::now() < deadline) {
        const std::string got = peer.receiveAvailable();
        stream += got;
        client.Tick();
        if (got.empty())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    EXPECT_EQ(stream.size(), accepted * size_t{netClient::kSendFrameSize}) << "nothing refused";
    const auto frames = nettest::decodeFrames(stream);
    ASSERT_EQ(frames.size(), static_cast<size_t>(accepted));
    for (int i = 0; i < accepted; ++i) {
        ASSERT_EQ(frames[i].header.param1, i);
        // The refused send took a number of the send counter too.
        ASSERT_EQ(frames[i].header.seqNo, i < acceptedFirst ? i : i + 1);
        ASSERT_EQ(frames[i].body.c_str(), "frame " + std::to_string(i));
    }
}

// Small compressed frames that each inflate to 4 MiB: a Tick handles about 16 MiB of inflated
// and decoded bytes (a frame gives 4 MiB inflated and 3 MiB decoded, so three frames) and leaves
// the rest, in order, to the Ticks after it, without waiting for more data.
TEST_F(HostilePeer, FramesThatInflateFarAreSpreadOverTicksInOrder) {
    connect();
    const std::string packed = nettest::compress(std::string(netMessagePool::kBlockSize, 'A'));
    constexpr int kFrames = 8;
    std::string stream;
    for (int i = 0; i < kFrames; ++i) {
        Frame compressed = frame(5, packed, 1);
        compressed.param1 = i;
        stream += encodeFrame(compressed);
    }
    peer.send(stream);

    std::vector<size_t> perTick;
    while (handler.seen.size() < kFrames && perTick.size() < 100) {
        const size_t before = handler.seen.size();
        client.Tick();
        perTick.push_back(handler.seen.size() - before);
    }
    ASSERT_EQ(handler.seen.size(), static_cast<size_t>(kFrames));
    for (int i = 0; i < kFrames; ++i) {
        EXPECT_EQ(handler.seen[i].header.param1, i);
        EXPECT_EQ(handler.seen[i].body.size(), netMessagePool::kBlockSize / 4 * 3);
    }
    for (size_t dispatched : perTick)
        EXPECT_LE(dispatched, 3u);
}

// A header that does not decode stops the parse where it is; bytes that keep coming behind it
// are kept only up to the longest legal frame, then the client gives up the connection.
TEST_F(HostilePeer, EndlessBytesBehindAnUndecodableHeaderEndTheConnection) {
    connect();
    std::string bad = encodeFrame(frame(5));
    bad[10] = '\0';
    const std::string flood = bad + std::string(8 << 20, 'x');
    std::thread writer([&] { peer.sendWhileOpen(flood); });
    const bool closed = nettest::tickUntil(client, [&] { return !client.IsConnected(); });
    writer.join();
    ASSERT_TRUE(closed);

    // A notice for the bad header in every Tick that received data, and a last one when the
    // stream was given up.
    ASSERT_GE(handler.seen.size(), 2u);
    for (size_t i = 0; i + 1 < handler.seen.size(); ++i)
        ASSERT_EQ(handler.seen[i].header.param1, netClient::kFrameBadHeader) << i;
    EXPECT_EQ(handler.seen.back().header.param1, netClient::kFrameTooLarge);
    EXPECT_EQ(seenIds().back(), netClient::kFrameErrorMsgId);
    EXPECT_TRUE(peer.waitForClientClose());
}

} // namespace

// A server whose accept queue is full never answers the connection request: the connect gives
// up after its bound with the code of a failed connect, and leaves nothing open.
TEST(HostilePeerConnecting, ServerThatNeverAcceptsFailsTheConnectAfterItsBound) {
    nettest::FullListener server;
    netClient client;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Connect("127.0.0.1", server.port()), -3);
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(netClientSocket::kConnectTimeoutMs));
    // The system's own give-up comes after about two minutes of unanswered requests.
    EXPECT_LT(waited, std::chrono::seconds(60));
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(client.GetClientSocketError(), 0);
}
