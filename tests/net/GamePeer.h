#pragma once

// A scriptable game server on loopback for the network tests: it accepts one client at a time,
// writes the bytes a test gives it (waiting until the client's side holds them), records what
// the client sends, and closes on request. Frames are built and read with the client's codec.
#include "PeerFrames.h"

#include <cstdint>
#include <string>

namespace nettest {

// The frame codec is shared with the example's game peer.
using testsupport::compress;
using testsupport::decode6Bit;
using testsupport::decodeFrames;
using testsupport::encode6Bit;
using testsupport::encodeFrame;
using testsupport::Frame;
using testsupport::frame;
using testsupport::SentFrame;

class GamePeer {
public:
    // Listens on 127.0.0.1 at a free port; a receiveBuffer above 0 makes the kernel keep only
    // about that many unread bytes of the client.
    explicit GamePeer(int receiveBuffer = 0);
    ~GamePeer();
    GamePeer(const GamePeer&) = delete;
    GamePeer& operator=(const GamePeer&) = delete;

    uint16_t port() const { return _port; }
    // Takes the pending connection of a client that has connected.
    void accept();
    // Writes the bytes and waits until the client's side has received all of them.
    void send(const std::string& bytes);
    // Writes the bytes until all are written or the client has closed the connection; the
    // number written.
    size_t sendWhileOpen(const std::string& bytes);
    // Waits for exactly count bytes from the client.
    std::string receive(size_t count);
    // Whatever the client has sent so far.
    std::string receiveAvailable();
    // Waits until the client has closed its side; true when it did.
    bool waitForClientClose();
    // Closes the connection with the client.
    void close();

private:
    uint16_t _port = 0;
    int _listener = -1;
    int _connection = -1;
};

// A port on which nothing listens.
uint16_t closedPort();

// A server that never accepts, its accept queue filled: the kernel drops every further
// connection request, so a connect to it waits until the client gives up.
class FullListener {
public:
    FullListener();
    ~FullListener();
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;

    uint16_t port() const { return _port; }

private:
    uint16_t _port = 0;
    int _listener = -1;
    std::vector<int> _queued;
};

} // namespace nettest
