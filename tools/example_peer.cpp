// The example's game server: listens on a free loopback port, writes the port into a file and
// answers the example's messages in the client's framed protocol, one client at a time, until
// SIGINT or SIGTERM. Every frame in and out is logged on stdout.
// Usage: example_peer <port-file>
//
// The example's messages (bodies sent by the client are six-bit text made by its scripts):
//   1001 hello   client -> peer, body: the player's name
//   1002 welcome peer -> client, compressed body: the actors' names, comma separated
//   1003 hit     client -> peer, param1: the actor hit (1 and up)
//   1004 damage  peer -> client, param1: the actor, param2: the damage
//   1005 beat    peer -> client, acknowledges a heartbeat
//   60000        the client's heartbeat
#include "LoopbackSockets.h"
#include "PeerFrames.h"
#include "PeerProcess.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int32_t kHello = 1001;
constexpr int32_t kWelcome = 1002;
constexpr int32_t kHit = 1003;
constexpr int32_t kDamage = 1004;
constexpr int32_t kBeatHeard = 1005;
constexpr int32_t kHeartbeat = 60000;
const char* const kActorNames = "Ayla,Borin,Cato";

// Damage dealt to an actor: fixed per actor, so that a run can be checked.
int32_t damageOf(int32_t actor) {
    return 10 + (actor * 37) % 90;
}

class Session {
public:
    explicit Session(int connection) : _connection(connection) {
        const int on = 1;
        ::setsockopt(_connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    ~Session() { ::close(_connection); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    int fd() const { return _connection; }

    // Reads what arrived and answers every whole frame; false once the client has gone.
    bool receive() {
        char chunk[65536];
        const ssize_t received = ::recv(_connection, chunk, sizeof chunk, 0);
        if (received <= 0)
            return false;
        _pending.append(chunk, static_cast<size_t>(received));
        size_t consumed = 0;
        for (const testsupport::SentFrame& frame : testsupport::decodeFrames(_pending, &consumed))
            answer(frame);
        _pending.erase(0, consumed);
        return true;
    }

private:
    void answer(const testsupport::SentFrame& frame) {
        const netMessageHeader& header = frame.header;
        std::printf("peer: <- %d seq %d body %zu bytes\n", header.msgId, header.seqNo,
                    frame.body.size());
        if (header.msgId == kHello) {
            std::printf("peer: hello from %s\n", testsupport::decode6Bit(frame.body).c_str());
            send(testsupport::frame(
                kWelcome, testsupport::compress(testsupport::encode6Bit(kActorNames)), 1));
        } else if (header.msgId == kHit) {
            testsupport::Frame damage = testsupport::frame(kDamage);
            damage.param1 = header.param1;
            damage.param2 = damageOf(header.param1);
            send(damage);
        } else if (header.msgId == kHeartbeat) {
            std::printf("peer: heartbeat\n");
            send(testsupport::frame(kBeatHeard));
        }
        std::fflush(stdout);
    }

    void send(const testsupport::Frame& frame) {
        const std::string bytes = testsupport::encodeFrame(frame);
        if (testsupport::sendAll(_connection, bytes) < bytes.size())
            return;
        std::printf("peer: -> %d param1 %d param2 %d compressed %d body %zu bytes\n", frame.msgId,
                    frame.param1, frame.param2, frame.compressFlag, frame.body.size());
    }

    int _connection;
    std::string _pending;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: example_peer <port-file>\n");
        return 2;
    }
    examplepeers::blockStopSignals();
    uint16_t port = 0;
    const int listener = testsupport::listenOnLoopback(&port, 4);
    if (listener < 0 || !examplepeers::publish(argv[1], std::to_string(port))) {
        std::fprintf(stderr, "peer: cannot listen on loopback or write %s\n", argv[1]);
        return 1;
    }
    std::printf("peer: listening on 127.0.0.1:%u\n", port);
    std::fflush(stdout);
    std::unique_ptr<Session> session;
    while (!examplepeers::stopRequested(0)) {
        pollfd watched{session ? session->fd() : listener, POLLIN, 0};
        if (::poll(&watched, 1, 100) <= 0)
            continue;
        if (!session) {
            const int connection = ::accept(listener, nullptr, nullptr);
            if (connection >= 0) {
                session = std::make_unique<Session>(connection);
                std::printf("peer: client connected\n");
            }
        } else if (!session->receive()) {
            session.reset();
            std::printf("peer: client gone\n");
        }
        std::fflush(stdout);
    }
    session.reset();
    ::close(listener);
    return 0;
}
