/*
 * Maps Windows Sockets onto POSIX: a counted start-up with a version check, errno translated to
 * Windows codes, non-blocking mode through fcntl, length-checked send and recv, and heap event
 * objects that WaitForSingleObject answers by polling their socket for a peer close.
 */
#include <winsock2.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// What WSAEventSelect tied to an event object.
struct SocketEvent {
    SOCKET socket = INVALID_SOCKET;
    long networkEvents = 0;
};

constexpr WORD kLowestVersion = MAKEWORD(1, 1);
constexpr WORD kHighestVersion = MAKEWORD(2, 2);

int s_startups = 0;

// Orders versions by major number, then minor, since MAKEWORD keeps the major number in the low
// byte: 2.2 (0x0202) gives 514, 1.1 gives 257 and MAKEWORD(3,0) gives 768.
int versionOrder(WORD version) {
    return (version & 0xFF) * 256 + (version >> 8);
}

// The peer has closed (and every byte it sent has been read) or reset the connection.
bool peerClosed(SOCKET s, int timeoutMilliseconds) {
    // POLLRDHUP can fire while unread bytes remain, so readiness alone does not settle the answer.
    pollfd entry{s, POLLIN | POLLRDHUP, 0};
    if (::poll(&entry, 1, timeoutMilliseconds) <= 0)
        return false;
    if ((entry.revents & (POLLERR | POLLHUP)) != 0)
        return true;
    char byte;
    // A non-blocking peek decides: 0 bytes is an orderly close with nothing unread, one byte means
    // data still waits, and a hard error such as ECONNRESET is a reset.
    const ssize_t peeked = ::recv(s, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return peeked == 0 || (peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

} // namespace

int WSAStartup(WORD versionRequested, LPWSADATA data) {
    // Versions below 1.1 are refused without counting a start-up.
    if (versionOrder(versionRequested) < versionOrder(kLowestVersion))
        return WSAVERNOTSUPPORTED;
    if (data != nullptr) {
        std::memset(data, 0, sizeof *data);
        // A request above 2.2, for example 3.0 at 768 against 514, is granted as 2.2.
        data->wVersion = versionOrder(versionRequested) > versionOrder(kHighestVersion)
                             ? kHighestVersion
                             : versionRequested;
        data->wHighVersion = kHighestVersion;
        std::strcpy(data->szDescription, "POSIX sockets");
        std::strcpy(data->szSystemStatus, "Running");
    }
    ++s_startups;
    return 0;
}

int WSACleanup() {
    // An unmatched cleanup fails, so the count never drops below zero.
    if (s_startups == 0)
        return SOCKET_ERROR;
    --s_startups;
    return 0;
}

int win32::wsaStartupCount() {
    return s_startups;
}

int WSAGetLastError() {
    switch (errno) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINPROGRESS: // a non-blocking connect under way, which Windows reports so
        return WSAEWOULDBLOCK;
    case EINTR:
        return WSAEINTR;
    case ECONNRESET:
    case EPIPE:
        return WSAECONNRESET;
    default:
        // Any other errno comes back offset by 10000: errno 22 gives 10022.
        return 10000 + errno;
    }
}

int closesocket(SOCKET s) {
    return ::close(s) == 0 ? 0 : SOCKET_ERROR;
}

int ioctlsocket(SOCKET s, long command, u_long* argp) {
    if (command != static_cast<long>(FIONBIO) || argp == nullptr) {
        errno = EINVAL;
        return SOCKET_ERROR;
    }
    const int flags = ::fcntl(s, F_GETFL, 0);
    if (flags < 0)
        return SOCKET_ERROR;
    // Only O_NONBLOCK changes; the other file-status flags read above are kept.
    const int wanted = *argp != 0 ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return ::fcntl(s, F_SETFL, wanted) == 0 ? 0 : SOCKET_ERROR;
}

int WSAPoll(WSAPOLLFD* sockets, unsigned long count, int timeoutMilliseconds) {
    const int ready = ::poll(sockets, static_cast<nfds_t>(count), timeoutMilliseconds);
    return ready < 0 ? SOCKET_ERROR : ready;
}

int send(SOCKET s, const char* buffer, int length, int flags) {
    // A negative length is refused before the cast to size_t would turn it into a huge count.
    if (length < 0) {
        errno = EINVAL;
        return SOCKET_ERROR;
    }
    const ssize_t sent = ::send(s, static_cast<const void*>(buffer), static_cast<size_t>(length),
                                flags | MSG_NOSIGNAL);
    return sent < 0 ? SOCKET_ERROR : static_cast<int>(sent);
}

int recv(SOCKET s, char* buffer, int length, int flags) {
    if (length < 0) {
        errno = EINVAL;
        return SOCKET_ERROR;
    }
    const ssize_t received =
        ::recv(s, static_cast<void*>(buffer), static_cast<size_t>(length), flags);
    return received < 0 ? SOCKET_ERROR : static_cast<int>(received);
}

WSAEVENT WSACreateEvent() {
    // The event starts without a socket, so waiting on it before WSAEventSelect gives WAIT_FAILED.
    return new SocketEvent();
}

int WSAEventSelect(SOCKET s, WSAEVENT event, long networkEvents) {
    auto* socketEvent = static_cast<SocketEvent*>(event);
    if (socketEvent == nullptr) {
        errno = EINVAL;
        return SOCKET_ERROR;
    }
    socketEvent->socket = s;
    socketEvent->networkEvents = networkEvents;
    return 0;
}

BOOL WSACloseEvent(WSAEVENT event) {
    delete static_cast<SocketEvent*>(event);
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    const auto* socketEvent = static_cast<const SocketEvent*>(handle);
    if (socketEvent == nullptr || socketEvent->socket == INVALID_SOCKET)
        return WAIT_FAILED;
    // When FD_CLOSE was not asked for there is nothing to wait on, so WAIT_TIMEOUT comes back at
    // once.
    if ((socketEvent->networkEvents & FD_CLOSE) == 0)
        return WAIT_TIMEOUT;
    const int timeout = milliseconds == INFINITE ? -1 : static_cast<int>(milliseconds);
    return peerClosed(socketEvent->socket, timeout) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}
