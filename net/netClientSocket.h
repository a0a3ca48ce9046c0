#pragma once

#include <winsock2.h>

#include <cstdint>
#include <vector>

// One TCP connection to the game server. Connecting blocks; afterwards the socket never does.
// Windows Sockets stays started while any wrapper lives.
class netClientSocket {
public:
    netClientSocket();
    ~netClientSocket();
    netClientSocket(const netClientSocket&) = delete;
    netClientSocket& operator=(const netClientSocket&) = delete;

    // 1; -1 already connected; -2 host not resolved; -3 connect failed; -4 no socket.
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

    // One non-blocking receive: the byte count, 0 on an orderly close, negative when nothing
    // could be read (or not connected).
    int32_t Receive(char* into, uint32_t capacity);

    // The close probe: -1 when the peer has closed the connection, else 0. Never waits.
    int32_t GetClientSocketError() const;

private:
    // Sends until done or until the socket takes no more; failed: an error other than a full
    // send buffer.
    uint32_t SendSome(const char* bytes, uint32_t count, bool* failed) const;
    void Abandon();

    SOCKET sock = INVALID_SOCKET;
    bool connected = false;
    std::vector<char> unsent;

    static bool wsaStarted;
    static int32_t wsaUsers;
};
