#pragma once

#include <winsock2.h>

#include <cstdint>
#include <vector>

// One TCP connection to the game server. Connecting blocks, for kConnectTimeoutMs at most;
// afterwards the socket never does. Windows Sockets stays started while any wrapper lives.
class netClientSocket {
public:
    netClientSocket();
    ~netClientSocket();
    netClientSocket(const netClientSocket&) = delete;
    netClientSocket& operator=(const netClientSocket&) = delete;

    // A server whose accept queue is full never answers: its connect fails after this long.
    static constexpr int kConnectTimeoutMs = 10000;

    // 1; -1 already connected; -2 host not resolved; -3 connect failed or timed out; -4 no
    // socket.
    int32_t Connect(const char* host, uint16_t port);
    void Close();
    bool IsConnected() const { return sock != INVALID_SOCKET && connected; }

    // Bytes held back at most: a peer that stops reading cannot make the client hoard memory.
    static constexpr uint32_t kMaxUnsent = 4u << 20;

    // Sends count bytes after any bytes a full send buffer held back earlier. What the socket
    // cannot take now is kept and sent, in order, before anything else. Returns count once all
    // of it is sent or kept; 0, like a send that failed, when keeping it would pass kMaxUnsent
    // (nothing of it is sent or kept); fewer when the connection failed; -1 when not connected.
    int32_t Send(const char* bytes, uint32_t count);
    // Sends what was held back; false when the connection failed.
    bool SendUnsent();

    // Receive when the socket has nothing to read yet: the peer has neither closed nor reset
    // the connection, so there is nothing for the close probe to find.
    static constexpr int32_t kNothingYet = -2;

    // One non-blocking receive: the byte count, 0 on an orderly close, kNothingYet, or -1 when
    // the receive failed (or not connected).
    int32_t Receive(char* into, uint32_t capacity);

    // The close probe: -1 when the peer has closed the connection, else 0. Never waits.
    int32_t GetClientSocketError() const;

private:
    // Sends until done or until the socket takes no more; failed: an error other than a full
    // send buffer.
    uint32_t SendSome(const char* bytes, uint32_t count, bool* failed) const;
    void Abandon();
    // Waits, within kConnectTimeoutMs, for the connect under way to finish; true when it did.
    bool AwaitConnect() const;

    SOCKET sock = INVALID_SOCKET;
    bool connected = false;
    // The close probe's event, selected for FD_CLOSE once per connection rather than made anew
    // at every probe.
    WSAEVENT closeEvent = WSA_INVALID_EVENT;
    std::vector<char> unsent;

    static bool wsaStarted;
    static int32_t wsaUsers;
};
