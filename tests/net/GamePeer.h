#pragma once

// A scriptable game server on loopback for the network tests: it accepts one client at a time,
// writes the bytes a test gives it (waiting until the client's side holds them), records what
// the client sends, and closes on request. Frames are built and read with the client's codec.
#include "netMessageHeader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nettest {

// A frame as the tests describe it; the body goes on the wire as given.
struct Frame {
    int32_t msgId = 0;
    int32_t param1 = 0;
    int32_t param2 = 0;
    int32_t param3 = 0;
    int32_t param4 = 0;
    int32_t recog = 0;
    int32_t compressFlag = 0;
    std::string body;
    int32_t seqNo = 0;
};

// A frame of msgId with its body as it goes on the wire, compressed or not.
Frame frame(int32_t msgId, std::string body = {}, int32_t compressFlag = 0);

// The 48 header characters and the body, with dataLen the body's length.
std::string encodeFrame(const Frame& frame);
// The same with any dataLen, for frames that announce more than they carry.
std::string encodeFrame(const Frame& frame, uint32_t dataLen);
std::string encode6Bit(const std::string& bytes);
std::string decode6Bit(const std::string& text);
std::string compress(const std::string& bytes);

// Splits a received stream into frames (header decoded, body as sent); a trailing partial
// frame is left out.
struct SentFrame {
    netMessageHeader header;
    std::string body;
};
std::vector<SentFrame> decodeFrames(const std::string& stream);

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

} // namespace nettest
