/*
 * Wraps one non-blocking Windows TCP socket. Connect resolves the host, turns off Nagle's delay,
 * starts a non-blocking connect and waits for it within the time-out, then selects an event for
 * FD_CLOSE that the close probe reads. Send keeps what the socket cannot take now in the unsent
 * queue and flushes that queue ahead of any new bytes, so bytes reach the wire in call order. A
 * static count of live wrappers keeps Windows Sockets started.
 */
#include "netClientSocket.h"

#include <cstring>

// Shared by every wrapper: WSAStartup runs for the first wrapper constructed, and WSACleanup runs
// once the count falls to zero.
bool netClientSocket::wsaStarted = false;
int32_t netClientSocket::wsaUsers = 0;

netClientSocket::netClientSocket() {
    if (wsaStarted) {
        ++wsaUsers;
        return;
    }
    WSADATA data;
    // Version 1.1 is requested; on failure the wrapper is not counted and wsaStarted stays false,
    // so the next wrapper tries again.
    if (WSAStartup(MAKEWORD(1, 1), &data) == 0) {
        wsaStarted = true;
        ++wsaUsers;
    }
}

netClientSocket::~netClientSocket() {
    Close();
    --wsaUsers;
    if (wsaUsers <= 0) {
        wsaUsers = 0;
        WSACleanup();
        wsaStarted = false;
    }
}

// Used when Connect fails partway: no connection exists, so the socket is closed without a
// shutdown, and connected was never set.
void netClientSocket::Abandon() {
    closesocket(sock);
    sock = INVALID_SOCKET;
}

int32_t netClientSocket::Connect(const char* host, uint16_t port) {
    if (IsConnected())
        return -1;
    sock = socket(AF_INET, SOCK_STREAM, 0);
    if (sock == INVALID_SOCKET)
        return -4;
    // Only the first address in the resolved list is tried.
    const hostent* entry = gethostbyname(host);
    if (entry == nullptr || entry->h_addr_list[0] == nullptr) {
        Abandon();
        return -2;
    }
    const int noDelay = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
               sizeof noDelay);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    std::memcpy(&address.sin_addr, entry->h_addr_list[0], sizeof address.sin_addr);
    u_long nonBlocking = 1;
    // From here on the socket is non-blocking, so connect usually reports WSAEWOULDBLOCK and
    // AwaitConnect does the bounded wait.
    ioctlsocket(sock, FIONBIO, &nonBlocking);
    if (connect(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        !(WSAGetLastError() == WSAEWOULDBLOCK && AwaitConnect())) {
        Abandon();
        return -3;
    }
    closeEvent = WSACreateEvent();
    WSAEventSelect(sock, closeEvent, FD_CLOSE);
    connected = true;
    return 1;
}

bool netClientSocket::AwaitConnect() const {
    // POLLWRNORM becomes ready when the connect ends either way, so SO_ERROR then tells success
    // from refusal; a poll result of 0 is the time-out.
    WSAPOLLFD entry{sock, POLLWRNORM, 0};
    if (WSAPoll(&entry, 1, kConnectTimeoutMs) != 1)
        return false;
    int error = 0;
    socklen_t length = sizeof error;
    return getsockopt(sock, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 &&
           error == 0;
}

void netClientSocket::Close() {
    if (IsConnected()) {
        shutdown(sock, SD_BOTH);
        closesocket(sock);
        sock = INVALID_SOCKET;
    }
    if (closeEvent != WSA_INVALID_EVENT) {
        WSACloseEvent(closeEvent);
        closeEvent = WSA_INVALID_EVENT;
    }
    connected = false;
    // Held-back bytes belong to the closed connection and are dropped, so none reach the next one.
    unsent.clear();
}

uint32_t netClientSocket::SendSome(const char* bytes, uint32_t count, bool* failed) const {
    *failed = false;
    uint32_t sent = 0;
    while (sent < count) {
        const int result = send(sock, bytes + sent, static_cast<int>(count - sent), 0);
        if (result > 0) {
            sent += static_cast<uint32_t>(result);
            continue;
        }
        *failed = result < 0 && WSAGetLastError() != WSAEWOULDBLOCK;
        break;
    }
    return sent;
}

bool netClientSocket::SendUnsent() {
    if (unsent.empty())
        return true;
    bool failed = false;
    const uint32_t sent = SendSome(unsent.data(), static_cast<uint32_t>(unsent.size()), &failed);
    unsent.erase(unsent.begin(), unsent.begin() + sent);
    return !failed;
}

int32_t netClientSocket::Send(const char* bytes, uint32_t count) {
    if (!IsConnected())
        return -1;
    // Example: 100 bytes are held and the socket takes 30 of them; the other 70 stay held, the 50
    // new bytes are appended behind them (120 held), and Send returns 50.
    if (!SendUnsent())
        return 0;
    if (!unsent.empty()) {
        if (unsent.size() + count > kMaxUnsent)
            return 0;
        unsent.insert(unsent.end(), bytes, bytes + count);
        return static_cast<int32_t>(count);
    }
    bool failed = false;
    const uint32_t sent = SendSome(bytes, count, &failed);
    if (failed)
        return static_cast<int32_t>(sent);
    // A partial send without error keeps the remainder, which may be empty, and still reports
    // count.
    unsent.assign(bytes + sent, bytes + count);
    return static_cast<int32_t>(count);
}

int32_t netClientSocket::Receive(char* into, uint32_t capacity) {
    if (!IsConnected())
        return -1;
    const int received = recv(sock, into, static_cast<int>(capacity), 0);
    // WSAEWOULDBLOCK becomes kNothingYet, so callers can tell no data from a failure (-1) and from
    // an orderly close (0).
    if (received < 0 && WSAGetLastError() == WSAEWOULDBLOCK)
        return kNothingYet;
    return received;
}

int32_t netClientSocket::GetClientSocketError() const {
    if (!IsConnected())
        return 0;
    // The event from WSACreateEvent is manual-reset, so once FD_CLOSE signals it, every later
    // probe also returns -1.
    return WaitForSingleObject(closeEvent, 0) == WAIT_OBJECT_0 ? -1 : 0;
}
