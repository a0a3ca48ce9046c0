/*
 * Runs a loopback HTTP server for download tests. An acceptor thread polls the listener and starts
 * a thread per connection. Each connection thread reads one request head, records its target and
 * answers from the route table. One mutex guards all shared state, and one condition variable both
 * wakes waiting tests and cuts delays and endless streams short once the destructor sets
 * _stopping.
 */
#include "LoopbackHttpServer.h"

#include "LoopbackSockets.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace testsupport {

namespace {

std::string response(const std::string& status, size_t length) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(length) +
           "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer() {
    uint16_t port = 0;
    _listener = listenOnLoopback(&port, 64);
    if (_listener < 0)
        throw std::runtime_error("cannot listen on loopback");
    _port = port;
    // The acceptor starts only after _listener and _port are set.
    _acceptor = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    // The notify wakes delayed and endless answers so they see _stopping. The acceptor is joined
    // first because only it adds to _connections.
    _changed.notify_all();
    _acceptor.join();
    for (std::thread& connection : _connections)
        connection.join();
    ::close(_listener);
}

std::string LoopbackHttpServer::root() const {
    return "http://127.0.0.1:" + std::to_string(_port) + "/";
}

void LoopbackHttpServer::serve(const std::string& path, const std::string& body) {
    serveAfter(path, body, std::chrono::milliseconds(0));
}

void LoopbackHttpServer::serveAfter(const std::string& path, const std::string& body,
                                    std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> lock(_mutex);
    _routes[path] = Route{body, delay, body.size()};
}

void LoopbackHttpServer::remove(const std::string& path) {
    std::lock_guard<std::mutex> lock(_mutex);
    _routes.erase(path);
}

void LoopbackHttpServer::serveCutShort(const std::string& path, const std::string& body,
                                       size_t sentBytes) {
    std::lock_guard<std::mutex> lock(_mutex);
    _routes[path] = Route{body, std::chrono::milliseconds(0), sentBytes};
}

void LoopbackHttpServer::serveEndless(const std::string& path, int64_t announcedLength,
                                      size_t pieceBytes, std::chrono::milliseconds interval) {
    std::lock_guard<std::mutex> lock(_mutex);
    Route route{std::string(pieceBytes, 'e'), std::chrono::milliseconds(0), pieceBytes};
    route.endless = true;
    route.announcedLength = announcedLength;
    route.interval = interval;
    _routes[path] = route;
}

std::vector<std::string> LoopbackHttpServer::requests() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _requests;
}

bool LoopbackHttpServer::waitForAnswered(size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(_mutex);
    // wait_for with a predicate returns the predicate's value, so false means the limit passed.
    return _changed.wait_for(lock, limit, [&] { return _answered >= count; });
}

bool LoopbackHttpServer::waitForRequests(size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(_mutex);
    return _changed.wait_for(lock, limit, [&] { return _requests.size() >= count; });
}

int LoopbackHttpServer::maxConcurrent() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _maxActive;
}

void LoopbackHttpServer::acceptLoop() {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_stopping)
                return;
        }
        pollfd waiting{_listener, POLLIN, 0};
        // Polling 20 ms at a time lets the loop notice _stopping without blocking in accept.
        if (::poll(&waiting, 1, 20) <= 0)
            continue;
        const int connection = ::accept(_listener, nullptr, nullptr);
        if (connection >= 0)
            _connections.emplace_back([this, connection] { answer(connection); });
    }
}

bool LoopbackHttpServer::readRequestTarget(int connection, std::string& target) const {
    std::string request;
    char buffer[4096];
    // Reads until the blank line ending the head or until 64 KiB have come. A closed or failed
    // read gives false.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        request.append(buffer, static_cast<size_t>(n));
    }
    // "GET <target> HTTP/1.1"
    const size_t start = request.find(' ');
    const size_t end = request.find(' ', start + 1);
    if (start == std::string::npos || end == std::string::npos)
        return false;
    // Example: GET /a?b=1 HTTP/1.1 gives /a?b=1.
    target = request.substr(start + 1, end - start - 1);
    return true;
}

void LoopbackHttpServer::answer(int connection) {
    std::string target;
    if (readRequestTarget(connection, target)) {
        std::unique_lock<std::mutex> lock(_mutex);
        _requests.push_back(target);
        _maxActive = std::max(_maxActive, ++_active);
        _changed.notify_all();
        std::string reply = response("404 Not Found", 9) + "not found";
        std::optional<Route> endless;
        // Routes match without the query. The route is copied so sending can happen after
        // unlocking.
        auto route = _routes.find(target.substr(0, target.find('?')));
        if (route != _routes.end() && route->second.endless) {
            endless = route->second;
        } else if (route != _routes.end()) {
            const Route found = route->second;
            // A stopping server wakes at once and sends nothing. A cut-short route announces the
            // full length but sends only sentBytes.
            const bool stopped = _changed.wait_for(lock, found.delay, [this] { return _stopping; });
            reply = stopped ? ""
                            : response("200 OK", found.body.size()) +
                                  found.body.substr(0, found.sentBytes);
        }
        // A request counts as active until its answer starts: the client may begin the next one
        // as soon as it has this answer.
        --_active;
        lock.unlock();
        if (endless)
            sendEndless(connection, *endless);
        else
            sendAll(connection, reply);
    }
    ::close(connection);
    // Counted after the close, including connections whose request could not be read.
    std::lock_guard<std::mutex> lock(_mutex);
    ++_answered;
    _changed.notify_all();
}

void LoopbackHttpServer::sendEndless(int connection, const Route& route) {
    std::string headers = "HTTP/1.1 200 OK\r\n";
    if (route.announcedLength >= 0)
        headers += "Content-Length: " + std::to_string(route.announcedLength) + "\r\n";
    headers += "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
    // A short send means the client has closed, which ends the stream.
    if (sendAll(connection, headers) < headers.size())
        return;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(_mutex);
            // Each piece waits one interval first, and stopping ends the stream before the next
            // piece.
            if (_changed.wait_for(lock, route.interval, [this] { return _stopping; }))
                return;
        }
        if (sendAll(connection, route.body) < route.body.size())
            return;
    }
}

} // namespace testsupport
