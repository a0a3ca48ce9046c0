#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A small HTTP/1.1 server on 127.0.0.1 for download tests. It answers each connection on a thread
// of its own: registered paths with their bodies (at once, after a delay, or cut short), anything
// else with 404. It records every request target in arrival order.
class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // "http://127.0.0.1:<port>/"
    std::string root() const;

    // 200 with the body; routes match the path without its query.
    void serve(const std::string& path, const std::string& body);
    // The same, but nothing at all is sent before the delay (a stopping server sends nothing).
    void serveAfter(const std::string& path, const std::string& body,
                    std::chrono::milliseconds delay);
    // Announces the whole body but sends only its first bytes, then closes the connection.
    void serveCutShort(const std::string& path, const std::string& body, size_t sentBytes);
    // Announces a length (none when negative: the body runs until the connection closes), then
    // sends pieceBytes every interval for as long as the client reads and the server runs.
    void serveEndless(const std::string& path, int64_t announcedLength, size_t pieceBytes,
                      std::chrono::milliseconds interval);

    // Back to 404 for the path.
    void remove(const std::string& path);

    // Request targets (path and query) in arrival order.
    std::vector<std::string> requests() const;
    // Waits until that many connections were answered and closed.
    bool waitForAnswered(size_t count, std::chrono::milliseconds limit) const;
    // Waits until that many requests arrived.
    bool waitForRequests(size_t count, std::chrono::milliseconds limit) const;
    // The most requests that were waiting for their answers at one time.
    int maxConcurrent() const;

private:
    struct Route {
        std::string body;
        std::chrono::milliseconds delay{0};
        size_t sentBytes;
        // Endless routes only.
        bool endless = false;
        int64_t announcedLength = -1;
        std::chrono::milliseconds interval{0};
    };

    void acceptLoop();
    void answer(int connection);
    void sendEndless(int connection, const Route& route);
    bool readRequestTarget(int connection, std::string& target) const;

    int _listener = -1;
    int _port = 0;
    std::thread _acceptor;
    std::vector<std::thread> _connections;

    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    bool _stopping = false;
    std::map<std::string, Route> _routes;
    std::vector<std::string> _requests;
    size_t _answered = 0;
    int _active = 0;
    int _maxActive = 0;
};

} // namespace testsupport
