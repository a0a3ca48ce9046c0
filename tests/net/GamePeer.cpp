/*
 * Implements the loopback peer and the full listener for the network tests with raw POSIX sockets.
 * A GamePeer opens its listener once and keeps at most one accepted connection in _connection;
 * accept replaces it and close resets it to -1. Every blocking read waits through poll with a 5 s
 * bound, so a silent client ends a wait instead of hanging the test. FullListener fills a
 * backlog-0 accept queue with nonblocking connects and keeps those sockets open until it is
 * destroyed.
 */
#include "GamePeer.h"

#include "LoopbackSockets.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace nettest {

namespace {

constexpr int kWaitMilliseconds = 5000;

// Port 0 in the zeroed address lets the kernel choose a free port, which getsockname reads back.
// The receive buffer is set on the listener before listen so that accepted connections start with
// it.
int listenOnLoopback(uint16_t* port, int receiveBuffer = 0, int backlog = 4) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int reuse = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (receiveBuffer > 0)
        ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, backlog) != 0)
        ADD_FAILURE() << "cannot listen on loopback";
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return listener;
}

// Returns false on a timeout or a poll error, as well as when nothing arrived.
bool waitReadable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, kWaitMilliseconds) > 0;
}

} // namespace

GamePeer::GamePeer(int receiveBuffer) : _listener(listenOnLoopback(&_port, receiveBuffer)) {}

GamePeer::~GamePeer() {
    close();
    ::close(_listener);
}

void GamePeer::accept() {
    close();
    if (!waitReadable(_listener)) {
        ADD_FAILURE() << "no client connected";
        return;
    }
    _connection = ::accept(_listener, nullptr, nullptr);
}

// After writing, reads SIOCOUTQ (the bytes still unacknowledged in the send queue) every 100
// microseconds until it reaches 0, the ioctl fails or 5 s pass.
void GamePeer::send(const std::string& bytes) {
    if (sendWhileOpen(bytes) < bytes.size()) {
        ADD_FAILURE() << "peer send failed";
        return;
    }
    // Everything is acknowledged once the client's kernel holds it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int unacknowledged = 1;
    while (::ioctl(_connection, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

size_t GamePeer::sendWhileOpen(const std::string& bytes) {
    return testsupport::sendAll(_connection, bytes);
}

std::string GamePeer::receive(size_t count) {
    std::string bytes;
    char chunk[65536];
    // Reads no more than the bytes still missing, so bytes beyond count stay queued for the next
    // read; a timeout, a close or an error returns what arrived so far.
    while (bytes.size() < count && waitReadable(_connection)) {
        const ssize_t result =
            ::recv(_connection, chunk, std::min(sizeof chunk, count - bytes.size()), 0);
        if (result <= 0)
            break;
        bytes.append(chunk, static_cast<size_t>(result));
    }
    return bytes;
}

std::string GamePeer::receiveAvailable() {
    std::string bytes;
    char chunk[65536];
    ssize_t result;
    // Nonblocking reads stop at the first empty or failed recv, so nothing pending gives an empty
    // string.
    while ((result = ::recv(_connection, chunk, sizeof chunk, MSG_DONTWAIT)) > 0)
        bytes.append(chunk, static_cast<size_t>(result));
    return bytes;
}

bool GamePeer::waitForClientClose() {
    char chunk[4096];
    while (waitReadable(_connection)) {
        // Data that is still arriving is discarded; only end of stream or a receive error counts
        // as closed.
        if (::recv(_connection, chunk, sizeof chunk, 0) <= 0)
            return true;
    }
    return false;
}

void GamePeer::close() {
    // The reset to -1 makes the destructor's close after an explicit one do nothing.
    if (_connection >= 0)
        ::close(_connection);
    _connection = -1;
}

uint16_t closedPort() {
    uint16_t port = 0;
    ::close(listenOnLoopback(&port));
    return port;
}

FullListener::FullListener() : _listener(listenOnLoopback(&_port, 0, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(_port);
    // Connections complete until the queue is full; the first that does not is left waiting.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int queued = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        _queued.push_back(queued);
        ::connect(queued, reinterpret_cast<sockaddr*>(&address), sizeof address);
        pollfd entry{queued, POLLOUT, 0};
        if (::poll(&entry, 1, 1000) == 0)
            return;
    }
    ADD_FAILURE() << "the accept queue does not fill";
}

FullListener::~FullListener() {
    for (int queued : _queued)
        ::close(queued);
    ::close(_listener);
}

} // namespace nettest
